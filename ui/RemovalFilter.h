#pragma once

#include <QString>
#include <QStringView>

#include "files/TitleQString.h"
#include "ui/PassRecord.h"

namespace quenfold {

// Which removed titles the review shows: a score range, both ends included and compared
// exactly, and a text that the removed or the kept title must contain (letters of any case;
// an empty text is in every title).
struct RemovalFilter {
    double minScore = 0.0;
    double maxScore = 100.0;
    QString text;

    // Returns whether the review shows the removal of the record.
    bool Accepts(const PassRecord& record, const RecordedRemoval& removal) const {
        if (removal.score < minScore || removal.score > maxScore) return false;
        if (text.isEmpty()) return true;
        return TitleQStringView(record.TitleAt(removal.removed)).contains(text, Qt::CaseInsensitive) ||
               TitleQStringView(record.TitleAt(removal.keptBy)).contains(text, Qt::CaseInsensitive);
    }

    friend bool operator==(const RemovalFilter&, const RemovalFilter&) = default;
};

}  // namespace quenfold
