// The review of a pass on a generated list (default 100,000 Chinese titles at 80 %):
// 1. what recording the removals costs the window's pass: the pass without and with the
//    record, in alternating rounds, medians and their ratio;
// 2. the review window on that record, on the real main window with the kept titles in its
//    right editor: opening it, sorting and filtering, scrolling, the grouped view, the "why"
//    of a row, restores and their undo, each timed up to the repaint that shows it; and the
//    memory the review takes.
// Run it offscreen: QT_QPA_PLATFORM=offscreen review_bench [COUNT [ROUNDS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeView>

#include "files/EditorText.h"
#include "files/TitleQString.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/Lines.h"
#include "support/ListGenerator.h"
#include "ui/Main.h"
#include "ui/PassRecord.h"
#include "ui/RemovalGroupModel.h"
#include "ui/RemovalTableModel.h"
#include "ui/RestoreLedger.h"
#include "ui/ReviewWindow.h"
#include "ui/SongFont.h"

using namespace quenfold;

namespace {

// Wall-clock seconds of one call.
double Seconds(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the processor time the calling thread has used, in seconds: on a machine shared
// with other work it varies far less than the time on the clock.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sorts a copy. An even count averages the two middle values: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns the resident memory of the process now, in MiB.
double ResidentMiB() {
    // Reads the kernel's status file of this process. VmRSS is in kB, so 204800 gives 200 MiB.
    // Returns 0 when the line or the file is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // atof skips the spaces after the six-character prefix and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// Processes events until the windows have repainted what changed.
void Settle() {
    QCoreApplication::processEvents();
    // A second pass handles events that were posted while the first one ran.
    QCoreApplication::processEvents();
}

// Times an action together with the repaint it causes, in milliseconds.
double Ms(const std::function<void()>& action) {
    return 1000.0 * Seconds([&] {
               action();
               Settle();
           });
}

// Times the pass without an observer and with a PassRecord observing, in the same order each
// round, by clock and by thread processor time. It then times the record's own parts separately.
void RecordingCost(const TitleList& titles, int rounds) {
    std::printf("1. Recording the removals: the window's pass at 80 %% (threshold asked before every comparison),\n"
                "   without and with the record (its copy of the titles, the observer, the final sort), alternating\n");
    std::vector<double> plain;
    std::vector<double> recorded;
    std::vector<double> plainCpu;
    std::vector<double> recordedCpu;
    std::size_t removed = 0;
    for (int round = 0; round < rounds; ++round) {
        double cpu = ThreadSeconds();
        const double a = Seconds([&] { DropNearDuplicates(titles, [] { return Threshold{80.0}; }, {}); });
        plainCpu.push_back(ThreadSeconds() - cpu);
        cpu = ThreadSeconds();
        const double b = Seconds([&] {
            PassRecord record(titles);
            DropNearDuplicates(
                titles, [] { return Threshold{80.0}; }, {}, record.Observer());
            record.Finish();
            // Taken from the last round's record.
            removed = record.Removals().size();
        });
        recordedCpu.push_back(ThreadSeconds() - cpu);
        plain.push_back(a);
        recorded.push_back(b);
        std::printf("   round %d: without %.3f s (processor %.3f s), with %.3f s (processor %.3f s)\n", round + 1, a,
                    plainCpu.back(), b, recordedCpu.back());
    }
    std::printf("   medians: clock x%.3f (%.3f s -> %.3f s), processor x%.3f (%.3f s -> %.3f s); %zu removed\n",
                Median(recorded) / Median(plain), Median(plain), Median(recorded),
                Median(recordedCpu) / Median(plainCpu), Median(plainCpu), Median(recordedCpu), removed);

    // The recording's own work, apart from the pass: the copy, the observer calls, the sort.
    PassRecord record(titles);
    std::vector<Removal> heard;
    // A separate pass with a collecting observer gathers the removals, so the replay below times
    // only the observer calls and not a pass.
    DropNearDuplicates(
        titles, [] { return Threshold{80.0}; }, {}, [&](const Removal& r, const Threshold&) { heard.push_back(r); });
    // A fresh record is built and discarded to time the copy on its own.
    const double copy = Seconds([&] { PassRecord copied(titles); });
    const RemovalObserver observer = record.Observer();
    const double calls = Seconds([&] {
        // The replay fills record, so the sort below has the pass's removals to sort.
        for (const Removal& r : heard) observer(r, Threshold{80.0});
    });
    const double sort = Seconds([&] { record.Finish(); });
    std::printf(
        "   the record's own work: copying the titles %.1f ms, %zu observer calls %.1f ms, the sort %.1f ms\n\n",
        copy * 1000, heard.size(), calls * 1000, sort * 1000);
}

void ReviewTimes(const TitleList& titles) {
    std::printf("2. The review window (times include the repaint)\n");
    // Held by a shared pointer and handed to the review window through PassEnded.
    auto record = std::make_shared<PassRecord>(titles);
    const TitleList kept = DropNearDuplicates(
        titles, [] { return Threshold{80.0}; }, {}, record->Observer());
    record->Finish();
    const std::size_t removed = record->Removals().size();
    std::printf("   %zu titles, %zu kept, %zu removed\n", titles.size(), kept.size(), removed);

    TMainFrm frame;
    frame.show();
    // The right editor is found by object name and given the kept titles joined into lines, as
    // after a real pass; the restores below write into it.
    auto& right = *frame.findChild<QPlainTextEdit*>(QStringLiteral("mmo3"));
    ReplaceEditorText(right, TitleToQString(JoinLines(kept)));
    Settle();

    // The resident memory before and after opening gives the memory the review adds.
    const double before = ResidentMiB();
    ReviewWindow* review = nullptr;
    const double open = Ms([&] {
        review = new ReviewWindow(&frame, right);  // owned by the frame
        review->PassEnded(record);
        review->show();
    });
    const double after = ResidentMiB();
    std::printf("   open after the pass:                 %8.1f ms\n", open);
    std::size_t units = 0;
    // Counts the units of every recorded title for the size estimate.
    for (std::size_t t = 0; t < record->TitleCount(); ++t) units += record->TitleAt(t).size();
    // An estimate: two bytes per unit, one size_t per title plus one, and one RecordedRemoval per
    // removal. With 100,000 titles the size_t part alone is 800,008 bytes.
    const double recordMiB =
        static_cast<double>(units * sizeof(char16_t) + (record->TitleCount() + 1) * sizeof(std::size_t) +
                            removed * sizeof(RecordedRemoval)) /
        1048576.0;
    std::printf("   the pass's record:                   %8.1f MiB (the list's titles once, %zu bytes per removal)\n",
                recordMiB, sizeof(RecordedRemoval));
    // Per removed title: for example, 30 MiB over 20,000 removals is about 1,573 bytes.
    std::printf("   memory the open review adds:         %8.1f MiB (%.0f bytes per removed title)\n", after - before,
                (after - before) * 1048576.0 / static_cast<double>(removed));

    // These widgets are found by object name and dereferenced, so each name must exist in the
    // review window.
    auto& table = *review->findChild<QTableView*>(QStringLiteral("RemovalTable"));
    auto& tree = *review->findChild<QTreeView*>(QStringLiteral("GroupTree"));
    auto& views = *review->findChild<QTabWidget*>(QStringLiteral("Views"));
    auto& minScore = *review->findChild<QDoubleSpinBox*>(QStringLiteral("MinScore"));
    auto& maxScore = *review->findChild<QDoubleSpinBox*>(QStringLiteral("MaxScore"));
    auto& text = *review->findChild<QLineEdit*>(QStringLiteral("FilterText"));

    const struct {
        const char* name;
        int column;
        Qt::SortOrder order;
    } sorts[] = {{"score, highest first", RemovalTableModel::Score, Qt::DescendingOrder},
                 {"removed title", RemovalTableModel::Title, Qt::AscendingOrder},
                 {"kept title", RemovalTableModel::KeptTitle, Qt::AscendingOrder},
                 {"kept line", RemovalTableModel::KeptLine, Qt::AscendingOrder},
                 {"line", RemovalTableModel::Line, Qt::AscendingOrder}};
    // Each sort is timed together with its repaint, one after another on the same table.
    for (const auto& sort : sorts) {
        std::printf("   sort by %-28s %8.1f ms\n", sort.name, Ms([&] { table.sortByColumn(sort.column, sort.order); }));
    }
    // Each step is timed first and printed after, with the rows it left.
    const auto step = [&](const char* name, const std::function<void()>& action, const QAbstractItemModel& model) {
        // Timing comes first and rowCount is read afterwards, so the count shows what the step
        // left and the printing is not timed.
        const double ms = Ms(action);
        std::printf("   %-37s %8.1f ms (%d rows)\n", name, ms, model.rowCount());
    };
    step(
        "filter to scores 80-82:",
        [&] {
            // Both bounds are set inside one timed step.
            minScore.setValue(80.0);
            maxScore.setValue(82.0);
        },
        review->TableModel());
    // Two characters of a title shown, so the text filter finds something.
    const QString part = review->TableModel()
                             .data(review->TableModel().index(0, RemovalTableModel::KeptTitle), Qt::DisplayRole)
                             .toString()
                             .mid(2, 2);
    step(
        "then by text in a title too:", [&] { text.setText(part); }, review->TableModel());
    step(
        "clear the filters:",
        [&] {
            text.clear();
            // Widening the range to 0 through 100 brings back every row.
            minScore.setValue(0.0);
            maxScore.setValue(100.0);
        },
        review->TableModel());

    QScrollBar& bar = *table.verticalScrollBar();
    std::vector<double> pages;
    // Twenty page steps down from the top; their median is less swayed by one slow repaint.
    for (int page = 0; page < 20; ++page) {
        pages.push_back(Ms([&] { bar.setValue(bar.value() + bar.pageStep()); }));
    }
    std::printf("   scroll a page (median of 20):        %8.1f ms\n", Median(pages));
    std::printf("   scroll to the end:                   %8.1f ms\n", Ms([&] { table.scrollToBottom(); }));
    // Selects the middle row, whose repaint includes showing why it matched.
    std::printf("   select a row, show why it matched:   %8.1f ms\n",
                Ms([&] { table.selectRow(table.model()->rowCount() / 2); }));

    // Switches to the tree tab; the next steps count the group model's rows.
    step(
        "show the grouped view:", [&] { views.setCurrentWidget(&tree); }, review->GroupModel());
    step(
        "sort the groups by count:", [&] { tree.sortByColumn(RemovalGroupModel::Count, Qt::DescendingOrder); },
        review->GroupModel());
    step(
        "sort the groups by kept title:", [&] { tree.sortByColumn(RemovalGroupModel::Title, Qt::AscendingOrder); },
        review->GroupModel());
    step(
        "expand the first group:", [&] { tree.expand(tree.model()->index(0, 0)); }, review->GroupModel());
    step(
        "filter the groups to scores 80-82:",
        [&] {
            minScore.setValue(80.0);
            maxScore.setValue(82.0);
        },
        review->GroupModel());
    // Returns to the table and settles, so the tab switch is not counted in the first restore's
    // time.
    views.setCurrentWidget(&table);
    Settle();

    // Restores into the right editor, which holds the kept titles.
    RestoreLedger& ledger = *review->Ledger();
    std::vector<std::uint32_t> three;
    // Removal indices at a quarter, a half and three quarters of the count: 20,000 removals give
    // 5,000, 10,000 and 15,000.
    for (std::uint32_t r = 0; r < 3; ++r) three.push_back(static_cast<std::uint32_t>(removed / 4 * (r + 1)));
    std::printf("   restore 3 titles:                    %8.1f ms\n", Ms([&] { ledger.Restore(three); }));
    std::printf("   undo that:                           %8.1f ms\n", Ms([&] { ledger.Undo(); }));
    // Every removal index from 0 to removed - 1, restored in one call.
    std::vector<std::uint32_t> all(removed);
    for (std::uint32_t r = 0; r < removed; ++r) all[r] = r;
    std::printf("   restore all %zu:                  %8.1f ms\n", removed, Ms([&] { ledger.Restore(all); }));
    std::printf("   undo that:                           %8.1f ms\n", Ms([&] { ledger.Undo(); }));
    // After both undos the editor must match the text the ledger expects.
    const bool same = EditorText(right) == ledger.ExpectedEditorText();
    std::printf("   right editor holds the kept titles again: %s\n", same ? "yes" : "NO");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    MapSongFontFamilies();
    lists::ListRecipe recipe;
    // Defaults to 100,000 titles and 7 rounds; the recipe's other fields keep their defaults.
    recipe.count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
    // One generated list feeds both parts.
    const TitleList titles = lists::GenerateTitleList(recipe);
    RecordingCost(titles, rounds);
    ReviewTimes(titles);
    return 0;
}
