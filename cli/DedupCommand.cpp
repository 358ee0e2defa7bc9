#include "cli/DedupCommand.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

QString FileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Reason(int errorNumber) { return SystemReason(errorNumber).toStdString(); }

FileFailure ReadFailure(const std::string& path, const std::string& reason) {
    return {FileFailure::Access::Read, path, reason};
}

FileFailure WriteFailure(const std::string& path, const std::string& reason) {
    return {FileFailure::Access::Write, path, reason};
}

// Reads the titles of the input file or standard input by the title-file rules.
TitleList ReadInput(const CommandLine& line, const TitleEncoding& encoding, std::FILE* standardInput) {
    QFile file;
    if (!line.input.empty()) {
        file.setFileName(FileName(line.input));
        if (QFileInfo(file.fileName()).isDir()) throw RunFailure{ReadFailure(line.input, Reason(EISDIR))};
        if (!file.open(QIODevice::ReadOnly)) throw RunFailure{ReadFailure(line.input, file.errorString().toStdString())};
    } else if (!file.open(standardInput, QIODevice::ReadOnly)) {
        throw RunFailure{ReadFailure({}, file.errorString().toStdString())};
    }

    std::vector<std::size_t> undecodable;
    TitleList titles;
    TitleEncoding used;
    try {
        // Without --encoding: UTF-8, or GB18030 when the bytes are Chinese text in it.
        const auto given = line.encoding.empty() ? std::nullopt : std::optional<TitleEncoding>(encoding);
        titles = ReadTitles(file, given, line.strict ? &undecodable : nullptr, &used);
    } catch (const TitleFileError& error) {
        throw RunFailure{ReadFailure(line.input, error.reason().toStdString())};
    }
    if (!undecodable.empty()) {
        const std::string encodingName = !line.encoding.empty()                    ? line.encoding
                                         : used.Name() == QStringLiteral("system") ? std::string("the system's encoding")
                                                                                   : used.Name().toStdString();
        throw RunFailure{LineFailure{line.input, undecodable.front(), "bytes that are not valid in " + encodingName}};
    }
    return titles;
}

// Fails at once when a file could not be written at path (a folder, a missing or read-only
// folder, a name too long, ...), so that a long pass is not wasted; creates nothing.
void CheckWritable(const std::string& path) {
    if (const int reason = WhyNotWritable(path); reason != 0) {
        throw RunFailure{WriteFailure(path, Reason(reason))};
    }
}

// Refuses a report that would take the place of the output or the input (or be taken by it),
// however the two are spelled: one would overwrite the other. Writing both to one character
// device (a terminal, /dev/null) loses nothing and is let through.
void CheckReportHasItsOwnFile(const CommandLine& line, const StandardStreams& streams) {
    const std::optional<FileKey> report = KeyOfPath(line.removedReport);
    if (!report || report->characterDevice) return;
    const auto refuse = [&](const std::string& what) {
        throw RunFailure{UsageFailure{"the report file " + Quoted(line.removedReport) + " is " + what +
                                      "; give --removed a file of its own"}};
    };
    if (!line.output.empty() ? KeyOfPath(line.output) == report : KeyOfDescriptor(fileno(streams.out)) == report) {
        refuse(line.output.empty() ? "where standard output goes" : "the output file");
    }
    if (!line.input.empty() ? KeyOfPath(line.input) == report : KeyOfDescriptor(fileno(streams.in)) == report) {
        refuse(line.input.empty() ? "where standard input comes from" : "the input file");
    }
}

// Returns whether the output file is the file standard output already goes to (as with
// -o /dev/stdout): it is then written through standard output, so that a file opened for
// appending is appended to and whatever else goes there stays.
bool OutputIsStandardOutput(const std::string& output, std::FILE* standardOutput) {
    const std::optional<FileKey> key = KeyOfPath(output);
    return key && key->newName.empty() && key == KeyOfDescriptor(fileno(standardOutput));
}

// Returns what `step` returns; a title-file failure in it fails the run as a failure to
// write the file at path.
template <typename Step>
auto WriteStep(const std::string& path, Step&& step) {
    try {
        return step();
    } catch (const TitleFileError& error) {
        throw RunFailure{WriteFailure(path, error.reason().toStdString())};
    }
}

// A title file being written, with the path it was given as.
struct OutputFile {
    explicit OutputFile(const std::string& given) : path(given), file(FileName(given)) {}

    std::string path;
    TitleFileOutput file;
};

// Opens a title file for writing (a staged copy, or the file itself when it cannot be staged).
std::unique_ptr<OutputFile> OpenOutput(const std::string& path) {
    return WriteStep(path, [&] { return std::make_unique<OutputFile>(path); });
}

void Write(OutputFile& output, std::u16string_view text, const TitleEncoding& encoding) {
    WriteStep(output.path, [&] {
        output.file.Write(QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding);
    });
}

void Commit(OutputFile& output) {
    WriteStep(output.path, [&] { output.file.Commit(); });
}

// Writes the text to standard output; fails when the stream does (a closed pipe, a full disk).
void WriteStandardOutput(std::FILE* out, std::u16string_view text, const TitleEncoding& encoding) {
    const QByteArray bytes = EncodeTitleText(QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding);
    const auto size = static_cast<std::size_t>(bytes.size());
    if ((size != 0 && std::fwrite(bytes.constData(), 1, size, out) != size) || std::fflush(out) != 0) {
        throw RunFailure{WriteFailure({}, Reason(errno))};
    }
}

bool ShowProgress(ProgressMode mode, std::FILE* err) {
    switch (mode) {
        case ProgressMode::Always: return true;
        case ProgressMode::Never: return false;
        case ProgressMode::Auto: break;
    }
    return isatty(fileno(err)) != 0;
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
                 const TitleEncoding& encoding, std::FILE* standardOutput) {
    const bool toStandardOutput = line.output.empty() || OutputIsStandardOutput(line.output, standardOutput);
    const std::unique_ptr<OutputFile> outputFile = toStandardOutput ? nullptr : OpenOutput(line.output);
    const std::unique_ptr<OutputFile> reportFile = line.removedReport.empty() ? nullptr : OpenOutput(line.removedReport);

    if (outputFile && !outputFile->file.WritesInPlace()) Write(*outputFile, text, encoding);
    if (reportFile && !reportFile->file.WritesInPlace()) Write(*reportFile, report, encoding);
    if (toStandardOutput) {
        WriteStandardOutput(standardOutput, text, encoding);
    } else if (outputFile->file.WritesInPlace()) {
        Write(*outputFile, text, encoding);
    }
    if (reportFile && reportFile->file.WritesInPlace()) Write(*reportFile, report, encoding);
    if (outputFile) Commit(*outputFile);
    if (reportFile) Commit(*reportFile);
}

int Run(const CommandLine& line, const StandardStreams& streams) {
    TitleEncoding encoding;
    if (!line.encoding.empty()) {
        auto named = EncodingFromArgument(line.encoding);
        if (const auto* error = std::get_if<UsageError>(&named)) throw RunFailure{UsageFailure{error->message}};
        encoding = std::get<TitleEncoding>(named);
    }

    if (!line.removedReport.empty()) CheckReportHasItsOwnFile(line, streams);
    if (!line.output.empty()) CheckWritable(line.output);
    if (!line.removedReport.empty()) CheckWritable(line.removedReport);
    const TitleList titles = ReadInput(line, encoding, streams.in);

    ProgressMeter meter(streams.err, ShowProgress(line.progress, streams.err));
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
    WriteResult(line, text, report, encoding, streams.out);

    if (line.stats) PrintStats(streams.err, titles.size(), result, seconds);
    return kSuccess;
}

// Writes text to a standard stream; returns kSuccess, or kIoFailure when it cannot be written.
int Print(std::FILE* stream, const std::string& text) {
    const bool written = std::fputs(text.c_str(), stream) >= 0;
    return std::fflush(stream) == 0 && written ? kSuccess : kIoFailure;
}

}  // namespace

int RunDedup(const CommandLine& line, const StandardStreams& streams) {
    try {
        return Run(line, streams);
    } catch (const RunFailure& failure) {
        std::fprintf(streams.err, "quenfold-dedup: %s\n", MessageOf(failure).c_str());
        return ExitCodeOf(failure);
    } catch (const std::bad_alloc&) {
        std::fprintf(streams.err, "quenfold-dedup: out of memory\n");
        return kIoFailure;
    }
}

int RunDedupTool(const std::vector<std::string>& args, const StandardStreams& streams) {
    const auto parsed = ParseCommandLine(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(streams.err, "quenfold-dedup: %s\nTry 'quenfold-dedup --help' for more information.\n",
                     error->message.c_str());
        return kUsageError;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.help) return Print(streams.out, HelpText());
    if (line.version) return Print(streams.out, VersionText());
    return RunDedup(line, streams);
}

}  // namespace quenfold::cli
