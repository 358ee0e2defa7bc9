// The window's removal pass end to end against the command-line tool on the same list.
//
// Each round runs, one after the other and each in a fresh process: the real window (a
// TMainFrm shown on the platform Qt runs on, the list in its left editor) timed from the
// click on "去除相似度>=" to the appearance of the completion box; and quenfold-dedup -j 1
// on the same file, timed as a whole process. The rounds alternate, so both see the machine
// in the same state; the medians and the median of the per-round ratios are printed, of wall
// time and of processor time (which a busy machine disturbs less).
// The window's run also reports the longest stretch during the pass in which no events
// were processed, and the memory the right editor holds after the pass (heap in use after
// the pass minus heap in use before the click).
//
// Usage: window_pass_bench [--n TITLES] [--rounds R] [--threshold T] [--seed S]
//        window_pass_bench --window-run LIST THRESHOLD RESULT   (one window run; internal)
// Run it offscreen (QT_QPA_PLATFORM=offscreen) and on an X display (xvfb-run).
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "files/EditorText.h"
#include "files/TitleFileReader.h"
#include "files/TitleQString.h"
#include "similarity/Lines.h"
#include "support/ListGenerator.h"
#include "ui/Main.h"
#include "ui/StartUp.h"
#include "ui/ThresholdEdit.h"

#ifndef QUENFOLD_DEDUP_PATH
#error "QUENFOLD_DEDUP_PATH must name the quenfold-dedup executable"
#endif

namespace {

// Returns the bytes of heap memory in use.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Returns the processor time the process has used, in seconds.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Watches a removal pass from the click to its completion box: the time, the longest gap
// between two rounds of event processing, and answers the box.
class PassWatch : public QObject {
public:
    explicit PassWatch(QApplication& application) {
        application.installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] {
            if (!running_) return;
            const qint64 now = clock_.nsecsElapsed();
            longestGapNs_ = std::max(longestGapNs_, now - lastRoundNs_);
            lastRoundNs_ = now;
        });
    }

    void Start() {
        running_ = true;
        clock_.start();
        cpuStart_ = CpuSeconds();
        lastRoundNs_ = 0;
    }
    bool Done() const { return !running_ && seconds_ > 0; }
    double Seconds() const { return seconds_; }
    double CpuSecondsUsed() const { return cpuSeconds_; }
    double LongestGapMs() const { return double(longestGapNs_) / 1e6; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (running_ && box != nullptr && event->type() == QEvent::Show) {
            seconds_ = double(clock_.nsecsElapsed()) / 1e9;
            cpuSeconds_ = CpuSeconds() - cpuStart_;
            longestGapNs_ = std::max(longestGapNs_, clock_.nsecsElapsed() - lastRoundNs_);
            running_ = false;
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        return false;
    }

private:
    QElapsedTimer clock_;
    bool running_ = false;
    qint64 lastRoundNs_ = 0;
    qint64 longestGapNs_ = 0;
    double seconds_ = 0;
    double cpuStart_ = 0;
    double cpuSeconds_ = 0;
};

// One window run: prints "seconds longest-gap-ms kept-lines editor-bytes processor-seconds"
// and writes the
// right editor's text to `resultPath` (UTF-8) for the caller to compare.
int WindowRun(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quenfold::PrepareApplication(application);
    const QString listPath = QString::fromLocal8Bit(argv[2]);
    const QString threshold = QString::fromLocal8Bit(argv[3]);
    const QString resultPath = QString::fromLocal8Bit(argv[4]);

    quenfold::TMainFrm window;
    window.move(0, 0);
    window.show();
    auto& left = *window.findChild<QPlainTextEdit*>(QStringLiteral("mmo1"));
    auto& right = *window.findChild<QPlainTextEdit*>(QStringLiteral("mmo3"));
    auto& start = *window.findChild<QPushButton*>(QStringLiteral("Button1"));
    window.findChild<quenfold::ThresholdEdit*>()->findChild<QLineEdit*>()->setText(threshold);
    quenfold::ReplaceEditorText(left, quenfold::ReadTitleFileText(listPath));

    PassWatch watch(application);
    double heapBefore = 0;
    // Lets the window show and settle before the click, as a user would see it.
    QTimer::singleShot(500, [&] {
        heapBefore = HeapInUse();
        watch.Start();
        start.click();  // returns once the pass and its box are done
        QApplication::quit();
    });
    application.exec();
    if (!watch.Done()) {
        std::fprintf(stderr, "the completion box never showed\n");
        return 1;
    }
    const double editorBytes = HeapInUse() - heapBefore;
    QFile result(resultPath);
    if (!result.open(QIODevice::WriteOnly) || result.write(quenfold::EditorText(right).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(resultPath));
        return 1;
    }
    std::printf("%.6f %.3f %d %.0f %.6f\n", watch.Seconds(), watch.LongestGapMs(), right.document()->blockCount() - 1,
                editorBytes, watch.CpuSecondsUsed());
    return 0;
}

struct Settings {
    std::size_t count = 100000;
    int rounds = 5;
    std::string threshold = "80";
    std::uint64_t seed = 1;
};

// A finished process: its wall time from start to exit and the processor time it used.
struct ProcessTimes {
    double seconds = 0;
    double processorSeconds = 0;
};

// Returns the processor time used by the children waited for so far, in seconds.
double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

ProcessTimes RunProcess(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    const double processorBefore = ChildrenProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Its messages are shown only when it fails (Qt's platform plugins talk a lot).
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), process.readAllStandardError().constData());
        std::exit(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (output != nullptr) *output = process.readAllStandardOutput();
    return {seconds, ChildrenProcessorSeconds() - processorBefore};
}

// Prints the median of the values with their range.
void PrintMedian(const char* what, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.3f%s (%.3f .. %.3f)\n", what, values[values.size() / 2], unit, values.front(),
                values.back());
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Compare(int argc, char* argv[], const Settings& settings) {
    QCoreApplication application(argc, argv);
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("list.txt"));
    {
        quenfold::lists::ListRecipe recipe;
        recipe.count = settings.count;
        recipe.seed = settings.seed;
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(
                quenfold::TitleToQString(quenfold::JoinLines(quenfold::lists::GenerateTitleList(recipe))).toUtf8()) <
                0) {
            std::fprintf(stderr, "cannot write the list\n");
            return 1;
        }
    }
    const QString dedupOut = work.filePath(QStringLiteral("dedup.txt"));
    const QString windowOut = work.filePath(QStringLiteral("window.txt"));
    const QString threshold = QString::fromStdString(settings.threshold);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("%zu generated Chinese titles (%.1f MB UTF-8), threshold %s, platform %s, %d rounds\n", settings.count,
                double(QFileInfo(list).size()) / 1e6, settings.threshold.c_str(),
                platform != nullptr ? platform : "(default)", settings.rounds);

    std::vector<double> window, windowProcessor, dedup, dedupProcessor, ratios, processorRatios, gaps, editorMiB;
    int kept = 0;
    for (int round = 1; round <= settings.rounds; ++round) {
        QByteArray line;
        const ProcessTimes windowProcess =
            RunProcess(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--window-run"), list, threshold, windowOut}, &line);
        const ProcessTimes dedupProcess =
            RunProcess(QStringLiteral(QUENFOLD_DEDUP_PATH),
                       {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-t"), threshold,
                        QStringLiteral("--no-progress"), QStringLiteral("-o"), dedupOut, list},
                       nullptr);
        double seconds = 0, gap = 0, bytes = 0, processor = 0;
        if (std::sscanf(line.constData(), "%lf %lf %d %lf %lf", &seconds, &gap, &kept, &bytes, &processor) != 5) {
            std::fprintf(stderr, "unexpected window run output: %s\n", line.constData());
            return 1;
        }
        if (FileBytes(windowOut) != FileBytes(dedupOut)) {
            std::fprintf(stderr, "round %d: the window kept other titles than quenfold-dedup\n", round);
            return 1;
        }
        window.push_back(seconds);
        windowProcessor.push_back(processor);
        dedup.push_back(dedupProcess.seconds);
        dedupProcessor.push_back(dedupProcess.processorSeconds);
        ratios.push_back(seconds / dedupProcess.seconds);
        processorRatios.push_back(processor / dedupProcess.processorSeconds);
        gaps.push_back(gap);
        editorMiB.push_back(bytes / 1048576.0);
        std::printf("  round %d: window %.3f s (processor %.3f s; its whole process %.2f s), quenfold-dedup -j 1 "
                    "%.3f s (processor %.3f s), ratio %.2f, longest time without event processing %.1f ms\n",
                    round, seconds, processor, windowProcess.seconds, dedupProcess.seconds,
                    dedupProcess.processorSeconds, seconds / dedupProcess.seconds, gap);
        std::fflush(stdout);
    }
    std::printf("kept %d titles, identical to quenfold-dedup in every round\n", kept);
    PrintMedian("window, click to completion box", window, " s");
    PrintMedian("quenfold-dedup -j 1, whole process", dedup, " s");
    PrintMedian("ratio window / quenfold-dedup", ratios, "");
    PrintMedian("processor time of the same, window", windowProcessor, " s");
    PrintMedian("processor time of the same, quenfold-dedup -j 1", dedupProcessor, " s");
    PrintMedian("ratio of processor times", processorRatios, "");
    PrintMedian("longest time without event processing during the pass", gaps, " ms");
    std::printf("right editor after the pass: %.1f MiB of heap for %.1f MB of kept titles (UTF-8), %.1f MB of the "
                "list\n",
                editorMiB[editorMiB.size() / 2], double(FileBytes(dedupOut).size()) / 1e6,
                double(QFileInfo(list).size()) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::string(argv[1]) == "--window-run") return WindowRun(argc, argv);
    Settings settings;
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string arg = argv[a];
        if (arg == "--n") {
            settings.count = std::strtoull(argv[a + 1], nullptr, 10);
        } else if (arg == "--rounds") {
            settings.rounds = std::atoi(argv[a + 1]);
        } else if (arg == "--threshold") {
            settings.threshold = argv[a + 1];
        } else if (arg == "--seed") {
            settings.seed = std::strtoull(argv[a + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--n TITLES] [--rounds R] [--threshold T] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    if (argc % 2 == 0 || settings.rounds < 1 || settings.count == 0) {
        std::fprintf(stderr, "usage: %s [--n TITLES] [--rounds R] [--threshold T] [--seed S]\n", argv[0]);
        return 2;
    }
    return Compare(argc, argv, settings);
}
