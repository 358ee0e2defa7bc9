// Takes the README's picture of the review: the real main window runs the removal pass on a
// list, the review opens, shows the scores from 80 to 82, three titles are restored and the
// pair of a title that went with a swap (or else the fourth row) is explained; then the
// review window is grabbed from the display it runs on (an X server such as Xvfb).
// Usage: quenfold_review_screenshot <titles.txt (UTF-8)> <out.png>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include "app/ScreenshotWindow.h"
#include "similarity/TitleAlignment.h"
#include "ui/Main.h"
#include "ui/RemovalTableModel.h"
#include "ui/ReviewWindow.h"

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
    int exitCode = 1;
    quenfold::ScreenshotWindow opened =
        quenfold::OpenScreenshotWindow(application, argc, argv, "quenfold_review_screenshot", exitCode);
    if (!opened.window) return exitCode;
    quenfold::TMainFrm& window = *opened.window;
    const QString& output = opened.output;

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
