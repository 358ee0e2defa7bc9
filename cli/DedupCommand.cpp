#include "cli/DedupCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

#include "cli/EncodingArgument.h"
#include "cli/ProgressMeter.h"
#include "cli/RemovalReport.h"
#include "cli/TargetFiles.h"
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

// Fails at once when a file could not be written at path (a folder, a missing or read-only
// folder, a name too long, ...), so that a long pass is not wasted; creates nothing.
void CheckWritable(const std::string& path) {
    if (const int reason = WhyNotWritable(path); reason != 0) {
        throw RunFailure{kIoFailure, "cannot write " + Quoted(path) + ": " + Reason(reason)};
    }
}

// Refuses a report that would take the place of the output or the input (or be taken by it),
// however the two are spelled: one would overwrite the other. Writing both to one character
// device (a terminal, /dev/null) loses nothing and is let through.
void CheckReportHasItsOwnFile(const CommandLine& line) {
    const std::optional<FileKey> report = KeyOfPath(line.removedReport);
    if (!report || report->characterDevice) return;
    const auto refuse = [&](const std::string& what) {
        throw RunFailure{kUsageError, "the report file " + Quoted(line.removedReport) + " is " + what +
                                          "; give --removed a file of its own"};
    };
    if (!line.output.empty() ? KeyOfPath(line.output) == report : KeyOfDescriptor(STDOUT_FILENO) == report) {
        refuse(line.output.empty() ? "where standard output goes" : "the output file");
    }
    if (!line.input.empty() ? KeyOfPath(line.input) == report : KeyOfDescriptor(STDIN_FILENO) == report) {
        refuse(line.input.empty() ? "where standard input comes from" : "the input file");
    }
}

// Returns whether the output file is the file standard output already goes to (as with
// -o /dev/stdout): it is then written through standard output, so that a file opened for
// appending is appended to and whatever else goes there stays.
bool OutputIsStandardOutput(const std::string& output) {
    const std::optional<FileKey> key = KeyOfPath(output);
    return key && key->newName.empty() && key == KeyOfDescriptor(STDOUT_FILENO);
}

// Returns what `step` returns; a title-file failure in it fails the run.
template <typename Step>
auto FileStep(Step&& step) {
    try {
        return step();
    } catch (const TitleFileError& error) {
        throw RunFailure{kIoFailure, Lowered(error.what())};
    }
}

// Opens a title file for writing (a staged copy, or the file itself when it cannot be staged).
std::unique_ptr<TitleFileOutput> OpenOutput(const std::string& path) {
    return FileStep([&] { return std::make_unique<TitleFileOutput>(FileName(path)); });
}

void Write(TitleFileOutput& file, std::u16string_view text, const TitleEncoding& encoding) {
    FileStep([&] { file.Write(QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding); });
}

void Commit(TitleFileOutput& file) {
    FileStep([&] { file.Commit(); });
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

// Writes the kept titles and the report so that a failure leaves neither a new output nor a
// new report, and older files of both names as they were: the staged copies are written in
// full first; then what cannot be taken back, the output before the report (files written in
// place, standard output), and last the staged copies replace their files, again the output
// first. Only a failure in that last step, or in a file written in place after another, can
// leave one file written without the other.
void WriteResult(const CommandLine& line, std::u16string_view text, std::u16string_view report,
                 const TitleEncoding& encoding) {
    const bool toStandardOutput = line.output.empty() || OutputIsStandardOutput(line.output);
    const std::unique_ptr<TitleFileOutput> outputFile = toStandardOutput ? nullptr : OpenOutput(line.output);
    const std::unique_ptr<TitleFileOutput> reportFile = line.removedReport.empty() ? nullptr : OpenOutput(line.removedReport);

    if (outputFile && !outputFile->WritesInPlace()) Write(*outputFile, text, encoding);
    if (reportFile && !reportFile->WritesInPlace()) Write(*reportFile, report, encoding);
    if (toStandardOutput) {
        WriteStandardOutput(text, encoding);
    } else if (outputFile->WritesInPlace()) {
        Write(*outputFile, text, encoding);
    }
    if (reportFile && reportFile->WritesInPlace()) Write(*reportFile, report, encoding);
    if (outputFile) Commit(*outputFile);
    if (reportFile) Commit(*reportFile);
}

int Run(const CommandLine& line, std::FILE* err) {
    TitleEncoding encoding;
    if (!line.encoding.empty()) {
        auto named = EncodingFromArgument(line.encoding);
        if (const auto* error = std::get_if<UsageError>(&named)) throw RunFailure{kUsageError, error->message};
        encoding = std::get<TitleEncoding>(named);
    }

    if (!line.removedReport.empty()) CheckReportHasItsOwnFile(line);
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
    const std::u16string report =
        line.removedReport.empty() ? std::u16string() : FormatRemovalReport(titles, result.removals, lineEnd);
    WriteResult(line, text, report, encoding);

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
