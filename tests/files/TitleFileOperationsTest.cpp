/*
 * Drives ImportTitleFile and ExportTitleFile through Qt Test, using a ModalDriver script that
 * answers the file dialog and the message boxes they open, then checks the editor, the files on
 * disk and every box shown. Inspect and DialogSeen record how each dialog is set up. ExpectBox
 * checks the shape every box shares: the same caption, no parent, and Ok-only buttons unless the
 * box asks a question. FailedImportMessage catches the TitleFileError an import throws rather than
 * shows. FileSizeLimit makes writes fail partway, so a failed overwrite can be seen for any user.
 */
#include "FileBytes.h"
#include "files/TitleFileOperations.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "files/EditorText.h"
#include "files/TitleFileError.h"
#include "support/ModalDriver.h"

namespace quenfold {

namespace {

// Box texts for a chosen file that does not exist, for the overwrite question and for a successful
// export. The tests compare them exactly, so they must match the operations' strings character for
// character.
const QString kMissing = QStringLiteral("文件不存在，请重新选择！");
const QString kOverwrite = QStringLiteral("文件已存在，是否覆盖?");
const QString kExported = QStringLiteral("导出成功！");

// Builds the export failure box: the writer's error message between a fixed lead-in and a fixed
// closing, joined with CR LF pairs, as the export failure tests expect.
QString ExportFailure(const QString& message) {
    return QStringLiteral("导出失败！错误信息：") + message +
           QStringLiteral("\r\n\r\n请重试该功能，如果仍然出现该问题，请联系我们协助解决！");
}

using test::FileBytes;
using test::PutFile;

// Imports the file at path through the dialog and returns the message of the failure the
// import raises (empty when it raises none).
QString FailedImportMessage(QPlainTextEdit& editor, const QString& path) {
    // Stays empty when ImportTitleFile returns normally, so a caller comparing it against a
    // message also catches a missing exception.
    QString message;
    test::ModalDriver script;
    // Only the file choice is scripted; the failure is expected to come back as an exception, not
    // as a box.
    script.ChooseFile(path);
    script.Run([&] {
        try {
            ImportTitleFile(editor);
        } catch (const TitleFileError& e) {
            message = QString::fromUtf8(e.what());
        }
    });
    // Driver problems take precedence over the caught message, so an unexpected dialog fails the
    // comparison with a readable explanation instead of a bare mismatch.
    if (!script.Problems().isEmpty())
        return QStringLiteral("dialog problems: ") + script.Problems().join(QStringLiteral("; "));
    return message;
}

// What a test saw of a file dialog.
struct DialogSeen {
    // The defaults for hasParent, fileMode, selectedFilter and sizeGrip differ from what the tests
    // expect, so a dialog that never reaches Inspect fails those checks.
    bool hasParent = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    QFileDialog::Options options;
    QString defaultSuffix;
    QStringList shownFilters;
    int selectedFilter = -1;
    QStringList patterns;
    bool sizeGrip = false;
};

// Reads the dialog's settings while it is open. The filter labels and the selected filter come
// from the child combo box named fileTypeCombo, and the active patterns come from the child
// QFileSystemModel; when either child is absent, those fields keep their empty or -1 defaults.
DialogSeen Inspect(QFileDialog& dialog) {
    DialogSeen seen;
    seen.hasParent = dialog.parent() != nullptr;
    seen.mode = dialog.acceptMode();
    seen.fileMode = dialog.fileMode();
    seen.options = dialog.options();
    seen.defaultSuffix = dialog.defaultSuffix();
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < combo->count(); ++i) seen.shownFilters << combo->itemText(i);
        seen.selectedFilter = combo->currentIndex();
    }
    if (auto* model = dialog.findChild<QFileSystemModel*>()) seen.patterns = model->nameFilters();
    seen.sizeGrip = dialog.isSizeGripEnabled();
    return seen;
}

// Every box must carry the same fixed caption and have no parent; a Question box must offer
// exactly Yes and No, and every other icon exactly Ok.
void ExpectBox(const test::SeenBox& box, const QString& text, QMessageBox::Icon icon = QMessageBox::Information) {
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, icon == QMessageBox::Question ? QMessageBox::Yes | QMessageBox::No
                                                        : QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!box.hasParent);
}

// Makes writes beyond a few kilobytes fail while it lives, for root too.
class FileSizeLimit {
public:
    // Lowers only the soft limit to 4096 bytes and keeps the hard limit. SIGXFSZ is ignored, so a
    // write past the limit fails with File too large instead of ending the process. Root is bound
    // by this limit too, unlike permission bits.
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the saved limit and then the old handler, so the rest of the run writes without the
    // cap.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

class TitleFileOperationsTest : public QObject {
    Q_OBJECT

private slots:
    // Cancelling the open dialog must leave the editor untouched: the text stays and textChanged
    // never fires. The settings are recorded before reject(), so they reflect what the user would
    // have seen.
    void importDialogAndCancel() {
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("old\r\n"));
        QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);
        DialogSeen seen;
        test::ModalDriver script;
        script.OnFileDialog([&](QFileDialog& dialog) {
            seen = Inspect(dialog);
            dialog.reject();
        });
        script.Run([&] { ImportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        QVERIFY(!seen.hasParent);
        QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
        QCOMPARE(seen.fileMode, QFileDialog::AnyFile);  // the import checks existence itself
        // The import filter labels have no space before the pattern, and the second label has no
        // pattern at all, unlike the export labels checked below.
        QCOMPARE(seen.shownFilters, (QStringList{QStringLiteral("文本文档(*.txt)"), QStringLiteral("所有文件")}));
        QCOMPARE(seen.selectedFilter, 0);
        QCOMPARE(seen.patterns, QStringList{QStringLiteral("*.txt")});
        QVERIFY(seen.sizeGrip);
        QCOMPARE(EditorText(editor), QStringLiteral("old\r\n"));
        QCOMPARE(changes.count(), 0);
    }

    // The working folder is moved into a fresh temporary folder, so a file that a cancelled export
    // wrote under a relative name would show up in the entry list checked at the end.
    void exportDialogAndCancel() {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("text"));
        DialogSeen seen;
        test::ModalDriver script;
        script.OnFileDialog([&](QFileDialog& dialog) {
            seen = Inspect(dialog);
            dialog.reject();
        });
        script.Run([&] { ExportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        QVERIFY(!seen.hasParent);
        QCOMPARE(seen.mode, QFileDialog::AcceptSave);
        // Overwrite confirmation is left to the export's own question box (see exportNames), so
        // the dialog must not ask as well. No default suffix is set, because the export appends
        // .txt itself.
        QVERIFY(seen.options.testFlag(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(seen.defaultSuffix, QString());
        QCOMPARE(seen.shownFilters, (QStringList{QStringLiteral("文本文档 (*.txt)"), QStringLiteral("所有文件(*.*)")}));
        QCOMPARE(seen.selectedFilter, 0);
        QCOMPARE(seen.patterns, QStringList{QStringLiteral("*.txt")});
        QVERIFY(seen.sizeGrip);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Moves out of the temporary folder before it is removed at the end of the scope.
        QDir::setCurrent(QDir::tempPath());
    }

    // A chosen path that does not exist gets exactly one Information box with the missing-file
    // text, answered Ok, and the editor keeps its text.
    void importMissingFile() {
        QTemporaryDir dir;
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("keep"));
        test::ModalDriver script;
        script.ChooseFile(dir.filePath(QStringLiteral("gone.txt")));
        script.OnMessageBox(QMessageBox::Ok);
        script.Run([&] { ImportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        QCOMPARE(script.boxes().size(), std::size_t{1});
        ExpectBox(script.boxes()[0], kMissing);
        QCOMPARE(EditorText(editor), QStringLiteral("keep"));
    }

    // Each row gives the file bytes, the editor text expected afterwards and the expected count of
    // textChanged signals. The editor is read back with CR LF after every line, so LF-only input
    // gains a CR and a last line without a break gains one: a\nb\n plus a final character becomes
    // three lines, each ending in CR LF.
    void importReplacesTheText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");
        QTest::newRow("LF breaks") << QByteArray("a\nb\n\xe4\xb8\xad") << QStringLiteral(u"a\r\nb\r\n中\r\n") << 1;
        QTest::newRow("CR LF breaks") << QByteArray("a\r\nb\r\n\xe4\xb8\xad\r\n") << QStringLiteral(u"a\r\nb\r\n中\r\n")
                                      << 1;
        // The lines a and an empty line join back to exactly the same bytes.
        QTest::newRow("a CR LF CR LF") << QByteArray("a\r\n\r\n") << QStringLiteral("a\r\n\r\n") << 1;
        // An empty file, or one that starts with 0x1A, yields no lines and an empty editor. One
        // change is still counted, because the editor held text before.
        QTest::newRow("empty file") << QByteArray() << QString() << 1;
        QTest::newRow("0x1A first") << QByteArray("\x1a"
                                                  "abc")
                                    << QString() << 1;
        // The file's lines match the starting editor text exactly, so the import must not replace
        // the text and no signal fires; the cursor check is skipped for this row.
        QTest::newRow("same text: no change") << QByteArray("old\r\ntext\n") << QStringLiteral("old\r\ntext\r\n") << 0;
        // 北京欢迎你 / 今天天气很好，适合出门。 saved in GB18030 reads as its UTF-8 twin.
        QTest::newRow("Chinese in GB18030")
            << QByteArray("\xb1\xb1\xbe\xa9\xbb\xb6\xd3\xad\xc4\xe3\r\n\xbd\xf1\xcc\xec\xcc\xec\xc6\xf8\xba\xdc"
                          "\xba\xc3\xa3\xac\xca\xca\xba\xcf\xb3\xf6\xc3\xc5\xa1\xa3\r\n")
            << QStringLiteral(u"北京欢迎你\r\n今天天气很好，适合出门。\r\n") << 1;
        // A byte that is not valid UTF-8 becomes U+FFFD under the default reading.
        QTest::newRow("Latin-1 as before") << QByteArray("caf\xe9\r\n") << QStringLiteral(u"caf\ufffd\r\n") << 1;
    }
    void importReplacesTheText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, changes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.txt"));
        QVERIFY(PutFile(path, bytes));
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("old\r\ntext\r\n"));
        // Moving the cursor to the end first lets the position check tell that the import put it
        // back at the start.
        editor.moveCursor(QTextCursor::End);
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        test::ModalDriver script;
        script.ChooseFile(path);
        script.Run([&] { ImportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        QCOMPARE(EditorText(editor), text);
        QCOMPARE(spy.count(), changes);
        if (changes) QCOMPARE(editor.textCursor().position(), 0);
    }

    void importRefusesLinesTooLongForTheEditor() {
        // A line at the limit is taken; one unit more and nothing is, with a box that names
        // the file, the line and the limit.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        // Exactly kEditorLineLimit one-byte characters, so the line's length in characters equals
        // the limit.
        const QByteArray atLimit(kEditorLineLimit, 'a');
        QVERIFY(PutFile(path, "short\r\n" + atLimit + "\r\n"));
        QPlainTextEdit editor;
        test::ModalDriver taken;
        taken.ChooseFile(path);
        taken.Run([&] { ImportTitleFile(editor); });
        QCOMPARE(taken.Problems(), QStringList());
        // Three blocks: short, the long line, and the empty block after the final CR LF.
        QCOMPARE(editor.document()->blockCount(), 3);

        QVERIFY(PutFile(path, "short\r\n" + atLimit + "b\r\nnext\r\n"));
        ReplaceEditorText(editor, QStringLiteral("keep"));
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        test::ModalDriver refused;
        refused.ChooseFile(path);
        refused.OnMessageBox(QMessageBox::Ok);
        refused.Run([&] { ImportTitleFile(editor); });
        QCOMPARE(refused.Problems(), QStringList());
        QCOMPARE(refused.boxes().size(), std::size_t{1});
        // The box names the path, the 1-based line number, the actual length and the limit.
        ExpectBox(refused.boxes()[0],
                  QStringLiteral("文件“%1”的第 2 行有 1000001 个字符，超过编辑框每行 1000000 个字符的上限，未导入。")
                      .arg(path));
        QCOMPARE(EditorText(editor), QStringLiteral("keep"));
        QCOMPARE(spy.count(), 0);
    }

    void importFailureLeavesTheEditorAndNamesTheReason() {
        // A file that opens but whose first read fails, for root too.
        const QString path = QStringLiteral("/proc/self/mem");
        // On Linux, opening /proc/self/mem succeeds, but reading from offset 0 fails with an I/O
        // error because that address is not mapped; systems without the file skip the test.
        if (!QFileInfo(path).isFile()) QSKIP("no /proc/self/mem");
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("keep"));
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        // An exception is expected rather than a box: the import reports a read failure by
        // throwing TitleFileError.
        const QString message = FailedImportMessage(editor, path);
        QCOMPARE(message, QStringLiteral("Cannot read '/proc/self/mem': Input/output error"));
        QCOMPARE(EditorText(editor), QStringLiteral("keep"));
        QCOMPARE(spy.count(), 0);
    }

    void importOfAnUnreadableFileNamesTheReason() {
        if (geteuid() == 0) QSKIP("permission bits do not stop root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked.txt"));
        QVERIFY(PutFile(path, "a\r\n"));
        // With owner write only, opening for reading fails with Permission denied for every user
        // but root, hence the skip above.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QPlainTextEdit editor;
        const QString message = FailedImportMessage(editor, path);
        QCOMPARE(message, "Cannot open '" + path + "': Permission denied");
    }

    // The rows show how the chosen name becomes the written one. .txt is appended unless the name
    // already ends in txt in any case: LIST.TXT and mytxt are kept, while list.text and a.csv are
    // not. The question appears only when the final name exists, so an existing a.csv or list does
    // not trigger it. An empty written column means the answer No, and nothing is written.
    void exportNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing");  // a file there before, holding "old"
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::newRow("list") << "list"
                              << ""
                              << "list.txt" << false << false;
        QTest::newRow("list, list.txt exists, Yes") << "list"
                                                    << "list.txt"
                                                    << "list.txt" << true << true;
        QTest::newRow("list, list.txt exists, No") << "list"
                                                   << "list.txt"
                                                   << "" << true << false;
        QTest::newRow("list.txt, exists, Yes") << "list.txt"
                                               << "list.txt"
                                               << "list.txt" << true << true;
        QTest::newRow("LIST.TXT") << "LIST.TXT"
                                  << ""
                                  << "LIST.TXT" << false << false;
        QTest::newRow("mytxt, exists, Yes") << "mytxt"
                                            << "mytxt"
                                            << "mytxt" << true << true;
        QTest::newRow("list.text") << "list.text"
                                   << ""
                                   << "list.text.txt" << false << false;
        QTest::newRow("a.csv, a.csv exists") << "a.csv"
                                             << "a.csv"
                                             << "a.csv.txt" << false << false;
        QTest::newRow("list, only list exists") << "list"
                                                << "list"
                                                << "list.txt" << false << false;
    }
    void exportNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(QString, written);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QTemporaryDir dir;
        if (!existing.isEmpty()) QVERIFY(PutFile(dir.filePath(existing), "old"));
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral(u"第一\r\n第二"));
        test::ModalDriver script;
        script.ChooseFile(dir.filePath(chosen));
        // Answers are queued in the order the boxes appear: the overwrite question first, then Ok
        // for the success box.
        if (asked) script.OnMessageBox(yes ? QMessageBox::Yes : QMessageBox::No);
        if (!written.isEmpty()) script.OnMessageBox(QMessageBox::Ok);
        script.Run([&] { ExportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());

        // Walks the recorded boxes in the same order in which the answers were queued.
        std::size_t box = 0;
        if (asked) ExpectBox(script.boxes()[box++], kOverwrite, QMessageBox::Question);
        if (!written.isEmpty()) {
            ExpectBox(script.boxes()[box++], kExported);
            // The expected bytes keep the editor's CR LF as it stands and add no break after the
            // last line.
            QCOMPARE(FileBytes(dir.filePath(written)),
                     QByteArray("\xe7\xac\xac\xe4\xb8\x80\r\n\xe7\xac\xac\xe4\xba\x8c"));
        }
        // The folder must hold only the old file and the written one; when both have the same
        // name, it appears once.
        QStringList expectedFiles;
        if (!existing.isEmpty()) expectedFiles << existing;
        if (!written.isEmpty() && written != existing) expectedFiles << written;
        expectedFiles.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), expectedFiles);
        // A file whose name differs from the written one, such as list or a.csv, keeps its old
        // content.
        if (!existing.isEmpty() && existing != written) QCOMPARE(FileBytes(dir.filePath(existing)), QByteArray("old"));
        QCOMPARE(EditorText(editor), QStringLiteral(u"第一\r\n第二"));
    }

    // Three missing parent folders are created, and the empty editor yields a zero-byte list.txt;
    // success still shows the exported box.
    void exportCreatesMissingFoldersAndWritesEmptyText() {
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("a/b/c/list"));
        QPlainTextEdit editor;
        test::ModalDriver script;
        script.ChooseFile(chosen);
        script.OnMessageBox(QMessageBox::Ok);
        script.Run([&] { ExportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        ExpectBox(script.boxes().at(0), kExported);
        QVERIFY(QFileInfo(chosen + ".txt").isFile());
        QCOMPARE(QFileInfo(chosen + ".txt").size(), 0);
    }

    // Each row gives a chosen name that cannot be written, the name after .txt is appended, and
    // the system error text expected in the box.
    void exportFailures_data() {
        QTest::addColumn<QString>("chosen");  // relative to the test folder
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder where the file goes") << "folder"
                                                      << "folder.txt"
                                                      << "Is a directory";
        QTest::newRow("a path through a regular file") << "regular/sub/list"
                                                       << "regular/sub/list.txt"
                                                       << "Not a directory";
        // The dialog takes the name; the appended ".txt" makes it too long.
        QTest::newRow("a name too long") << QString(253, u'n') << QString(253, u'n') + ".txt"
                                         << "File name too long";
    }
    void exportFailures() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // folder.txt is a directory, so the chosen name folder collides with it once .txt is
        // appended.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder.txt"))));
        // regular is a plain file, so any path through regular/ fails with Not a directory, and
        // regular itself must stay unchanged.
        QVERIFY(PutFile(dir.filePath(QStringLiteral("regular")), "keep"));
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("text\r\n"));
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        test::ModalDriver script;
        script.ChooseFile(dir.filePath(chosen));
        script.OnMessageBox(QMessageBox::Ok);
        script.Run([&] { ExportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        QCOMPARE(script.boxes().size(), std::size_t{1});
        // The failure box wraps the writer's message, which names the full written path and the
        // reason.
        ExpectBox(script.boxes()[0], ExportFailure("Cannot write '" + dir.filePath(written) + "': " + reason));
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("regular"))), QByteArray("keep"));
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.sort();
        // Only the two entries made here may remain: no partial or temporary file is left beside
        // them.
        QCOMPARE(left, (QStringList{QStringLiteral("folder.txt"), QStringLiteral("regular")}));
        QCOMPARE(spy.count(), 0);
    }

    void failedOverwriteKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(PutFile(path, "old\r\n"));
        QPlainTextEdit editor;
        // 100,000 one-byte characters exceed the 4096-byte limit set below, so the write fails
        // after the overwrite has been confirmed.
        ReplaceEditorText(editor, QString(100'000, u'x'));
        test::ModalDriver script;
        script.ChooseFile(path);
        script.OnMessageBox(QMessageBox::Yes);
        script.OnMessageBox(QMessageBox::Ok);
        {
            // The limit covers only the export, not the file reads and checks the test makes
            // afterwards.
            FileSizeLimit limit;
            script.Run([&] { ExportTitleFile(editor); });
        }
        QCOMPARE(script.Problems(), QStringList());
        // The first box is the overwrite question answered Yes; the second is the failure.
        ExpectBox(script.boxes().at(1), ExportFailure("Cannot write '" + path + "': File too large"));
        QCOMPARE(FileBytes(path), QByteArray("old\r\n"));
        // Only list.txt remains, so the failed write leaves no stray file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.txt")});
    }

    void exportToReadOnlyFileFails() {
        if (geteuid() == 0) QSKIP("permission bits do not stop root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ro.txt"));
        QVERIFY(PutFile(path, "old"));
        // With owner read only, opening for writing is denied to everyone but root.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("new"));
        test::ModalDriver script;
        script.ChooseFile(path);
        script.OnMessageBox(QMessageBox::Yes);
        script.OnMessageBox(QMessageBox::Ok);
        script.Run([&] { ExportTitleFile(editor); });
        QCOMPARE(script.Problems(), QStringList());
        ExpectBox(script.boxes().at(1), ExportFailure("Cannot write '" + path + "': Permission denied"));
        QCOMPARE(FileBytes(path), QByteArray("old"));
    }
};

}  // namespace quenfold

// Creates the application object that the editor and the dialogs need, and runs each private slot
// as a test.
QTEST_MAIN(quenfold::TitleFileOperationsTest)
#include "TitleFileOperationsTest.moc"
