#include "cli/DedupCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "cli/ProgressMeter.h"
#include "cli/RemovalReport.h"
#include "files/TitleEncoding.h"
#include "files/TitleFileReader.h"
#include "files/TitleFileWriter.h"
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

std::string Reason(int errorNumber) { return SystemReason(errorNumber).toStdString(); }

// Returns a file failure's message as a sentence inside ours ("Cannot write 'x': ..." reads
// "cannot write 'x': ...").
std::string Lowered(const char* message) {
    std::string text(message);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Reads the titles of the input file or standard input by the title-file rules.
TitleList ReadInput(const CommandLine& line, const TitleEncoding& encoding) {
    const std::string shownName = !line.input.empty() ? Quoted(line.input) : std::string("standard input");
    QFile file;
    if (!line.input.empty()) {
        file.setFileName(FileName(line.input));
        if (QFileInfo(file.fileName()).isDir()) {
            throw RunFailure{kIoFailure, "cannot read " + shownName + ": " + Reason(EISDIR)};
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw RunFailure{kIoFailure, "cannot read " + shownName + ": " + file.errorString().toStdString()};
        }
    } else if (!file.open(stdin, QIODevice::ReadOnly)) {
        throw RunFailure{kIoFailure, "cannot read standard input: " + file.errorString().toStdString()};
    }

    std::vector<std::size_t> undecodable;
    TitleList titles;
    TitleEncoding used;
    try {
        // Without --encoding: UTF-8, or GB18030 when the bytes are Chinese text in it.
        const auto given = line.encoding.empty() ? std::nullopt : std::optional<TitleEncoding>(encoding);
        titles = ReadTitles(file, given, line.strict ? &undecodable : nullptr, &used);
    } catch (const TitleFileError&) {
        throw RunFailure{kIoFailure, "cannot read " + shownName + ": " + file.errorString().toStdString()};
    }
    if (!undecodable.empty()) {
        const std::string encodingName = !line.encoding.empty()              ? line.encoding
                                         : used.Name() == QStringLiteral("system") ? std::string("the system's encoding")
                                                                                   : used.Name().toStdString();
        throw RunFailure{kIoFailure, shownName + " line " + std::to_string(undecodable.front()) +
                                         ": bytes that are not valid in " + encodingName};
    }
    return titles;
}

// Fails at once when a file could not be written there, so that a long pass is not wasted:
// the name is a folder, or its folder does not exist.
void CheckWritable(const std::string& path) {
    const QFileInfo info(FileName(path));
    if (info.isDir()) throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + Reason(EISDIR)};
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists()) throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + Reason(ENOENT)};
    if (!folder.isDir()) throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + Reason(ENOTDIR)};
}

// Writes the text to the file, replacing it only once everything is written.
void WriteFile(const std::string& path, std::u16string_view text, const TitleEncoding& encoding) {
    try {
        WriteTitleFile(FileName(path), QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding);
    } catch (const TitleFileError& error) {
        throw RunFailure{kIoFailure, Lowered(error.what())};
    }
}

// Writes the text to standard output; fails when the stream does (a closed pipe, a full disk).
void WriteStandardOutput(std::u16string_view text, const TitleEncoding& encoding) {
    const QByteArray bytes = EncodeTitleText(QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding);
    const auto size = static_cast<std::size_t>(bytes.size());
    if ((size != 0 && std::fwrite(bytes.constData(), 1, size, stdout) != size) || std::fflush(stdout) != 0) {
        throw RunFailure{kIoFailure, "cannot write standard output: " + Reason(errno)};
    }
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
    TitleEncoding encoding;
    if (!line.encoding.empty()) {
        const auto named = TitleEncoding::FromName(QString::fromStdString(line.encoding));
        if (!named) {
            throw RunFailure{kUsageError, "unknown encoding '" + line.encoding +
                                              "': try UTF-8, GB18030, GBK, Big5, Shift_JIS or ISO-8859-1"};
        }
        encoding = *named;
    }

    if (!line.output.empty()) CheckWritable(line.output);
    if (!line.removedReport.empty()) CheckWritable(line.removedReport);
    const TitleList titles = ReadInput(line, encoding);

    ProgressMeter meter(err, ShowProgress(line.progress));
    PassOptions options;
    options.threads = line.jobs != 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency());
    options.recordRemovals = !line.removedReport.empty();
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
    if (!line.removedReport.empty()) {
        WriteFile(line.removedReport, FormatRemovalReport(titles, result.removals, lineEnd), encoding);
    }
    if (!line.output.empty()) {
        WriteFile(line.output, text, encoding);
    } else {
        WriteStandardOutput(text, encoding);
    }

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
