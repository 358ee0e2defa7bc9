/*
 * Drives one run of the tool. RunDedupTool parses the arguments and prints the help, the version
 * or the usage error, or else hands the command line to RunDedup. RunDedup turns any RunFailure or
 * out-of-memory into one message on the error stream and an exit code. Run checks all it can
 * before reading a title: the encoding name, that no two files overwrite each other, that every
 * output path can be written, and that folding data loads. Only then does it read the archives and
 * the input, run the pass and write the kept titles and any reports.
 */
#include "cli/DedupCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "cli/EncodingArgument.h"
#include "cli/FileName.h"
#include "cli/FileRoles.h"
#include "cli/PassReports.h"
#include "cli/ProgressMeter.h"
#include "cli/ResultFiles.h"
#include "cli/TargetFiles.h"
#include "cli/TitleSources.h"
#include "files/TitleEncoding.h"
#include "files/TitleQString.h"
#include "folding/TitleFolding.h"
#include "similarity/ArchivePass.h"
#include "similarity/Lines.h"
#include "similarity/Threshold.h"

namespace quenfold::cli {

namespace {

// Fails at once when a file could not be written at path (a folder, a missing or read-only
// folder, a name too long, ...), so that a long pass is not wasted; creates nothing.
void CheckWritable(const std::string& path) {
    // WhyNotWritable gives 0 when the path can be written; any other value is an errno number that
    // Reason turns into the system's text.
    if (const int reason = WhyNotWritable(path); reason != 0) {
        throw RunFailure{FileFailure{FileFailure::Access::Write, path, Reason(reason)}};
    }
}

// Auto shows the meter only when the error stream is a terminal, so a redirected standard error
// gets no carriage-return redraws.
bool ShowProgress(ProgressMode mode, std::FILE* err) {
    switch (mode) {
        case ProgressMode::Always: return true;
        case ProgressMode::Never: return false;
        case ProgressMode::Auto: break;
    }
    return isatty(fileno(err)) != 0;
}

void PrintStats(std::FILE* err, std::size_t read, std::size_t archived, const ArchivePassResult& result,
                double seconds) {
    const std::size_t kept = result.kept.size();
    // The removed count is derived. For example, 1000 read and 940 kept prints 60 removed, which
    // includes the titles that archive titles removed; the next line counts those again.
    std::fprintf(err, "quenfold-dedup: %zu titles read, %zu kept, %zu removed\n", read, kept, read - kept);
    if (archived != 0) {
        std::fprintf(err, "quenfold-dedup: %zu archive titles read, %zu titles removed by them\n", archived,
                     result.byArchive.size());
    }
    // Rates divide by the pass time only; a zero duration prints 0 rather than dividing by zero.
    // The titles-per-second rate counts archive and input titles together.
    std::fprintf(err, "quenfold-dedup: %llu comparisons in %.3f s (%.0f titles/s, %.0f comparisons/s)\n",
                 static_cast<unsigned long long>(result.comparisons), seconds,
                 seconds > 0 ? static_cast<double>(read + archived) / seconds : 0.0,
                 seconds > 0 ? static_cast<double>(result.comparisons) / seconds : 0.0);
}

// Prepares folding, failing before anything is read when its data cannot be loaded.
void CheckFolding(FoldSet folds) {
    // With no folds asked for, no folding data is needed, so there is nothing to check.
    if (folds == 0) return;
    try {
        // The folder is built only as a probe that loads its data, and it is thrown away at once.
        TitleFolder check(folds);
    } catch (const FoldUnavailable& unavailable) {
        // A load failure is shown as a failure to read t2s.json, with the loader's message as the
        // reason.
        throw RunFailure{FileFailure{FileFailure::Access::Read, "t2s.json", unavailable.what()}};
    }
}

int Run(const CommandLine& line, const StandardStreams& streams) {
    ReadRules rules;
    rules.strict = line.strict;
    TitleEncoding encoding;
    // Without --encoding, the default TitleEncoding and ReadRules are used both for reading and
    // for writing.
    if (!line.encoding.empty()) {
        auto named = EncodingFromArgument(line.encoding);
        // An unusable name becomes a usage failure here, before any file is opened.
        if (const auto* error = std::get_if<UsageError>(&named)) throw RunFailure{UsageFailure{error->message}};
        encoding = std::get<TitleEncoding>(named);
        // The same encoding is kept in `encoding` so the output is written the way the titles were
        // read.
        rules.encoding = encoding;
        rules.encodingName = line.encoding;
    }

    CheckFileRoles(line, streams);
    // All three output paths are checked up front, so a bad one fails at once rather than after
    // the pass.
    for (const std::string* path : {&line.output, &line.removedReport, &line.countsReport}) {
        if (!path->empty()) CheckWritable(*path);
    }
    CheckFolding(line.folds);
    // The archive files first: a missing one fails before standard input is read.
    const Archive archive = ReadArchive(line.archives, rules);
    const TitleList titles = ReadTitleSource(line.input, rules, streams.in);

    PassOptions options;
    // hardware_concurrency may return 0 when the count is unknown; max keeps at least one thread.
    options.threads = line.jobs != 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Removals are recorded only when a report will need them.
    options.recordRemovals = !line.removedReport.empty() || !line.countsReport.empty();
    ProgressMeter meter(streams.err, ShowProgress(line.progress, streams.err));
    // The lambda holds the meter by reference. This works because both the meter and the pass live
    // within this function.
    options.progress = [&meter](std::size_t settled, std::size_t total) { meter.Update(settled, total); };

    // The timing covers folding and the pass, but not the reading.
    const auto start = std::chrono::steady_clock::now();
    const Threshold threshold = ThresholdFromHundredths(line.thresholdHundredths);
    ArchivePassResult result;
    // The pass sees folded copies, but its indices still point into `titles` and `archive.titles`,
    // which stay unfolded.
    if (line.folds != 0) {
        // Compared folded, written as they are: the pass runs on folded copies.
        result = RunPassAgainstArchive(FoldTitles(archive.titles, line.folds, options.threads),
                                       FoldTitles(titles, line.folds, options.threads), threshold, options);
    } else {
        result = RunPassAgainstArchive(archive.titles, titles, threshold, options);
    }
    // The time is taken before Finish, so ending the progress line is not counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    meter.Finish();

    // CrLf is the default; only Lf gives a bare line feed.
    const std::u16string_view lineEnd = line.lineEnding == LineEnding::Lf ? u"\n" : u"\r\n";
    std::vector<ResultText> texts;
    // The output text comes first. The kept indices pick lines from the unfolded `titles`, so
    // titles are written as they were read.
    texts.push_back({line.output, JoinLines(titles, result.kept, lineEnd), encoding});
    const PassTitles passTitles{titles, archive.titles, archive.files};
    const ReportStyle style{line.reportFormat, !line.archives.empty(), lineEnd};
    // Reports may be written in another encoding than the output, chosen by the report format.
    const TitleEncoding reportEncoding = ReportEncoding(line.reportFormat, encoding);
    if (!line.removedReport.empty()) {
        texts.push_back({line.removedReport, FormatRemovalReport(passTitles, result, style), reportEncoding});
    }
    if (!line.countsReport.empty()) {
        texts.push_back({line.countsReport, FormatCountsReport(passTitles, result, style), reportEncoding});
    }
    // Nothing is written until the pass has ended and every report text is formatted.
    WriteResultTexts(texts, streams.out);

    if (line.stats) PrintStats(streams.err, titles.size(), archive.titles.size(), result, seconds);
    return kSuccess;
}

// Writes text to a standard stream; returns kSuccess, or kIoFailure when it cannot be written.
int Print(std::FILE* stream, const std::string& text) {
    // The flush is tried even when fputs failed, and both must succeed. An error may only show up
    // at the flush, for example a full disk.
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
        // The usage error goes to the error stream with a pointer to --help, and nothing runs.
        std::fprintf(streams.err, "quenfold-dedup: %s\nTry 'quenfold-dedup --help' for more information.\n",
                     error->message.c_str());
        return kUsageError;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    // When both --help and --version are given, the help is printed.
    if (line.help) return Print(streams.out, HelpText());
    if (line.version) return Print(streams.out, VersionText());
    return RunDedup(line, streams);
}

}  // namespace quenfold::cli
