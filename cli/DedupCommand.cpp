#include "cli/DedupCommand.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "cli/ProgressMeter.h"
#include "cli/RemovalReport.h"
#include "files/TitleFileReader.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/Threshold.h"

namespace quenfold::cli {

namespace {

// A failure that ends the run, with its exit code and the one line that explains it.
struct RunFailure {
    int code;
    std::string message;
};

QString FileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Reads the titles of the input file or standard input by the title-file rules.
TitleList ReadInput(const CommandLine& line, QStringDecoder& decoder) {
    const std::string shownName = line.input ? *line.input : std::string("standard input");
    QFile file;
    if (line.input) {
        file.setFileName(FileName(*line.input));
        if (QFileInfo(file.fileName()).isDir()) {
            throw RunFailure{kIoFailure, "cannot read " + Quoted(shownName) + ": Is a directory"};
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw RunFailure{kIoFailure, "cannot read " + Quoted(shownName) + ": " + file.errorString().toStdString()};
        }
    } else if (!file.open(stdin, QIODevice::ReadOnly)) {
        throw RunFailure{kIoFailure, "cannot read standard input: " + file.errorString().toStdString()};
    }

    std::vector<std::size_t> invalidLines;
    TitleList titles;
    try {
        titles = ReadTitles(file, decoder, line.strict ? &invalidLines : nullptr);
    } catch (const TitleFileError& error) {
        throw RunFailure{kIoFailure, "cannot read " + (line.input ? Quoted(shownName) : shownName) + ": " + error.what()};
    }
    if (!invalidLines.empty()) {
        throw RunFailure{kIoFailure, (line.input ? Quoted(shownName) : shownName) + " line " +
                                         std::to_string(invalidLines.front()) + ": bytes not valid in " +
                                         decoder.name()};
    }
    return titles;
}

// Writes all bytes to standard output; throws when the stream fails (a closed pipe, a full disk).
void WriteStandardOutput(const QByteArray& bytes) {
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                                static_cast<std::size_t>(bytes.size())) {
        throw RunFailure{kIoFailure, std::string("cannot write standard output: ") + std::strerror(errno)};
    }
    if (std::fflush(stdout) != 0) {
        throw RunFailure{kIoFailure, std::string("cannot write standard output: ") + std::strerror(errno)};
    }
}

// Opens a file to be replaced as a whole on commit; nothing is visible under its name before.
std::unique_ptr<QSaveFile> OpenReplacement(const std::string& path) {
    auto file = std::make_unique<QSaveFile>(FileName(path));
    if (QFileInfo(file->fileName()).isDir()) {
        throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": Is a directory"};
    }
    if (!file->open(QIODevice::WriteOnly)) {
        throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + file->errorString().toStdString()};
    }
    return file;
}

void WriteAll(QSaveFile& file, const QByteArray& bytes, const std::string& path) {
    if (file.write(bytes) != bytes.size()) {
        throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + file.errorString().toStdString()};
    }
}

void Commit(QSaveFile& file, const std::string& path) {
    if (!file.commit()) {
        throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + file.errorString().toStdString()};
    }
}

QByteArray Encode(QStringEncoder& encoder, std::u16string_view text) {
    return encoder.encode(QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

bool ShowProgress(ProgressMode mode) {
    switch (mode) {
        case ProgressMode::Always: return true;
        case ProgressMode::Never: return false;
        case ProgressMode::Auto: break;
    }
    return isatty(fileno(stderr)) != 0;
}

void PrintStats(std::FILE* err, std::size_t read, const PassResult& result, double seconds) {
    const std::size_t kept = result.kept.size();
    std::fprintf(err,
                 "quenfold-dedup: %zu titles read, %zu kept, %zu removed\n"
                 "quenfold-dedup: %llu comparisons in %.3f s (%.0f titles/s, %.0f comparisons/s)\n",
                 read, kept, read - kept, static_cast<unsigned long long>(result.comparisons), seconds,
                 seconds > 0 ? static_cast<double>(read) / seconds : 0.0,
                 seconds > 0 ? static_cast<double>(result.comparisons) / seconds : 0.0);
}

int Run(const CommandLine& line, std::FILE* err) {
    QStringDecoder decoder = line.encoding ? QStringDecoder(line.encoding->c_str())
                                           : QStringDecoder(QStringConverter::System);
    QStringEncoder encoder = line.encoding ? QStringEncoder(line.encoding->c_str())
                                           : QStringEncoder(QStringConverter::System);
    if (!decoder.isValid() || !encoder.isValid()) {
        throw RunFailure{kUsageError, "unknown encoding '" + line.encoding.value_or("") +
                                          "': try UTF-8, GB18030, GBK, Big5, Shift_JIS or ISO-8859-1"};
    }

    const TitleList titles = ReadInput(line, decoder);

    // Open the outputs before the pass, so that a bad location fails at once, not after it.
    std::unique_ptr<QSaveFile> output = line.output ? OpenReplacement(*line.output) : nullptr;
    std::unique_ptr<QSaveFile> report = line.removedReport ? OpenReplacement(*line.removedReport) : nullptr;

    ProgressMeter meter(err, ShowProgress(line.progress));
    PassOptions options;
    options.threads = line.jobs != 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency());
    options.recordRemovals = report != nullptr;
    options.progress = [&meter](std::size_t settled, std::size_t total) { meter.Update(settled, total); };

    const auto start = std::chrono::steady_clock::now();
    const PassResult result = RunFixedThresholdPass(titles, ThresholdFromHundredths(line.thresholdHundredths), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    meter.Finish();

    const std::u16string_view lineEnd = line.lineEnding == LineEnding::Lf ? u"\n" : u"\r\n";
    std::u16string text;
    for (std::size_t index : result.kept) {
        text += titles[index];
        text += lineEnd;
    }
    const QByteArray bytes = Encode(encoder, text);
    if (report) {
        WriteAll(*report, Encode(encoder, FormatRemovalReport(titles, result.removals, lineEnd)), *line.removedReport);
    }
    if (output) {
        WriteAll(*output, bytes, *line.output);
        Commit(*output, *line.output);
    } else {
        WriteStandardOutput(bytes);
    }
    if (report) Commit(*report, *line.removedReport);

    if (line.stats) PrintStats(err, titles.size(), result, seconds);
    return kSuccess;
}

}  // namespace

int RunDedup(const CommandLine& line, std::FILE* err) {
    try {
        return Run(line, err);
    } catch (const RunFailure& failure) {
        std::fprintf(err, "quenfold-dedup: %s\n", failure.message.c_str());
        return failure.code;
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "quenfold-dedup: out of memory\n");
        return kIoFailure;
    }
}

}  // namespace quenfold::cli
