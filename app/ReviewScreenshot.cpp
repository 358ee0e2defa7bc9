// Takes the README's picture of the review: the real main window runs the removal pass on a
// list, the review opens, shows the scores from 80 to 82, three titles are restored and the
// pair of a title that went with a swap (or else the fourth row) is explained; then the
// review window is grabbed from the display it runs on (an X server such as Xvfb).
// Usage: quenfold_review_screenshot <titles.txt (UTF-8)> <out.png>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include "files/EditorText.h"
#include "similarity/TitleAlignment.h"
#include "ui/Main.h"
#include "ui/RemovalTableModel.h"
#include "ui/ReviewWindow.h"
#include "ui/StartUp.h"

namespace {

// Returns the first row from `from` on whose pair went with a swap, or `from` when none did.
int RowWithASwap(const quenfold::RemovalTableModel& model, const quenfold::PassRecord& record, int from) {
    for (int row = from; row < model.rowCount(); ++row) {
        const quenfold::RecordedRemoval& removal = record.Removals()[model.RemovalAt(row)];
        for (const auto& span :
             quenfold::AlignTitles(record.TitleAt(removal.keptBy), record.TitleAt(removal.removed)).spans) {
            if (span.kind == quenfold::EditKind::Swapped) return row;
        }
    }
    return from;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quenfold_review_screenshot <titles.txt> <out.png>\n");
        return 2;
    }
    QFile titles(QString::fromLocal8Bit(argv[1]));
    if (!titles.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(titles.readAll());
    const QString output = QString::fromLocal8Bit(argv[2]);

    quenfold::PrepareApplication(application);
    quenfold::TMainFrm window;
    window.move(0, 0);
    window.show();
    quenfold::ReplaceEditorText(*window.findChild<QPlainTextEdit*>(QStringLiteral("mmo1")), text);

    int exitCode = 1;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        answer.stop();
        box->accept();
        QTimer::singleShot(300, [&] {
            window.findChild<QAction*>(QStringLiteral("ReviewAction"))->trigger();
            auto& review = *window.findChild<quenfold::ReviewWindow*>(QStringLiteral("ReviewWindow"));
            review.move(40, 30);
            review.findChild<QDoubleSpinBox*>(QStringLiteral("MinScore"))->setValue(80.0);
            review.findChild<QDoubleSpinBox*>(QStringLiteral("MaxScore"))->setValue(82.0);
            auto& table = *review.findChild<QTableView*>(QStringLiteral("RemovalTable"));
            table.setFocus();
            for (int row = 0; row < 3; ++row) {
                table.selectionModel()->select(table.model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            review.findChild<QPushButton*>(QStringLiteral("RestoreButton"))->click();
            const int explained = RowWithASwap(review.TableModel(), *review.Record(), 3);
            table.selectRow(explained);
            table.scrollTo(table.model()->index(explained, 0));
            QTimer::singleShot(500, [&] {
                const QPixmap picture = review.screen()->grabWindow(review.winId());
                exitCode = picture.save(output) ? 0 : 1;
                QApplication::quit();
            });
        });
    });
    QTimer::singleShot(300, [&] {
        answer.start(20);
        window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    application.exec();
    return exitCode;
}
