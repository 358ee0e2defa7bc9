#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "files/TitleQString.h"
#include "similarity/Title.h"
#include "support/RandomTitles.h"

namespace quenfold::testing_cli {

using lists::SmallAlphabetList;

// A temporary folder that a test's files live in, removed with everything in it.
class FixtureFolder {
public:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    const QString& Root() const { return root_; }

    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // Returns the names in the folder, hidden ones included, sorted.
    QStringList Entries() const {
        return QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir dir_;
    QString root_ = dir_.path();
};

// A list of five titles, two of them near an earlier one at the default threshold.
inline const QByteArray kList = "Breaking news today\r\nbreaking NEWS today\r\n北京欢迎你\r\n北京欢迎您\nweather\r\n";
// What quenfold-dedup keeps of kList at the default threshold.
inline const QByteArray kKept = "Breaking news today\r\n北京欢迎你\r\nweather\r\n";

inline QByteArray Utf8(const std::u16string& text) { return TitleQStringView(text).toUtf8(); }

}  // namespace quenfold::testing_cli
