#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "ui/PassRecord.h"

class QPlainTextEdit;

namespace quenfold {

// Which removed titles of a pass the user has put back into the right editor, with the
// history of those choices for undo and redo. The right editor holds the kept titles and
// the restored ones, each a line, in list order (a restored title removes nothing). A
// restore or its undo edits just those lines, in one change, and leaves the caret at the
// start of the first line it touched. When the editor no longer holds what the pass and
// the restores left there (the user edited it), the confirmation is asked for first, and
// on yes the editor's whole text is replaced.
class RestoreLedger : public QObject {
    Q_OBJECT

public:
    // Works on the right editor after the record's pass. confirmReplace asks the user
    // whether to replace the editor's edited text; returns true for yes.
    RestoreLedger(std::shared_ptr<const PassRecord> record, QPlainTextEdit& editor,
                  std::function<bool()> confirmReplace);

    // Returns whether the removal (an index into the record's removals) is restored.
    bool IsRestored(std::size_t removal) const { return restored_[removal] != 0; }
    // Returns the number of restored removals.
    std::size_t RestoredCount() const { return restoredCount_; }

    // Restores the removals among those given that are not restored yet, as one step of the
    // history. Returns false when nothing changed (none to restore, or the user said no).
    bool Restore(const std::vector<std::uint32_t>& removals);
    // Takes the restored ones among the given removals out of the editor again, as one step.
    bool Unrestore(const std::vector<std::uint32_t>& removals);
    // Takes back the last step / does again the last step taken back. Return false when
    // there is none or the user said no.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < history_.size(); }

    // Returns the text the editor should hold now: the kept and restored titles, each
    // followed by CR LF, in list order.
    QString ExpectedEditorText() const;

signals:
    // The restored set changed.
    void restoredChanged();
    // The editor's text changed through a restore or an undo and the caret has moved.
    void editorChanged();

private:
    struct Step {
        std::vector<std::uint32_t> removals;  // ascending
        bool restore = true;
    };
    // Puts the step's removals into the editor (restore) or takes them out; false when the
    // user declined.
    bool Apply(const std::vector<std::uint32_t>& removals, bool restore);
    void Record(Step step);
    // Returns the titles at the lines, each followed by CR LF.
    QString TextOf(const std::vector<std::uint32_t>& lines) const;

    std::shared_ptr<const PassRecord> record_;
    QPlainTextEdit& editor_;
    std::function<bool()> confirmReplace_;
    std::vector<char> restored_;  // per removal
    std::size_t restoredCount_ = 0;
    std::vector<std::uint32_t> shown_;  // lines of the titles the editor holds, ascending
    std::vector<Step> history_;
    std::size_t done_ = 0;  // steps of history_ in force
};

}  // namespace quenfold
