/*
 * Turns quenfold-dedup's argument list into a CommandLine, or into the first UsageError found, and
 * supplies the help and version texts. ParseCommandLine walks the arguments once. Words that are
 * not options become the single input name, and "--" ends option parsing. "--name=value" and
 * attached short values such as "-t80" are split apart, and LongName maps short names to long
 * ones. TakesValue then sends each option either to Apply, which takes the next argument when no
 * value was attached, or to ApplyFlag. Apply sets reportFormatGiven so that the loop's final check
 * can see whether a report format was chosen.
 */
#include "cli/CommandLine.h"

#include <charconv>

#include "similarity/ThresholdText.h"

namespace quenfold::cli {

namespace {

// The options that take a value, in their long form.
const char* const kValueOptions[] = {"--threshold", "--output", "--eol",           "--encoding", "--jobs",
                                     "--removed",   "--counts", "--report-format", "--against",  "--fold"};

// Only these five short forms are mapped; any other short option such as "-x" comes back
// unchanged, misses kValueOptions, and is rejected by ApplyFlag as unknown.
std::string LongName(const std::string& arg) {
    if (arg == "-t") return "--threshold";
    if (arg == "-o") return "--output";
    if (arg == "-j") return "--jobs";
    if (arg == "-h") return "--help";
    if (arg == "-V") return "--version";
    return arg;
}

// Expects the long form, so LongName must run first; "-t" itself is never in the table.
bool TakesValue(const std::string& name) {
    for (const char* option : kValueOptions) {
        if (name == option) return true;
    }
    return false;
}

// The name is always one of kValueOptions, so the chain has no final else. Repeated options
// overwrite earlier values, except --against, which appends, and --fold, which ORs its folds in.
// reportFormatGiven is only ever set, never cleared, so the caller can check it after all
// arguments are read.
std::optional<UsageError> Apply(CommandLine& line, const std::string& name, const std::string& value,
                                bool& reportFormatGiven) {
    if (name == "--threshold") {
        const auto hundredths = ParseThresholdHundredths(value);
        if (!hundredths) {
            return UsageError{"invalid threshold '" + value +
                              "': give a percentage from 1 to 99 with at most two decimals, such as 80 or 80.5"};
        }
        line.thresholdHundredths = *hundredths;
    } else if (name == "--output") {
        if (value.empty()) return UsageError{"the output file name is empty"};
        line.output = value;
    } else if (name == "--eol") {
        if (value == "crlf") {
            line.lineEnding = LineEnding::CrLf;
        } else if (value == "lf") {
            line.lineEnding = LineEnding::Lf;
        } else {
            return UsageError{"invalid line ending '" + value + "': use crlf or lf"};
        }
    } else if (name == "--encoding") {
        if (value.empty()) return UsageError{"the encoding name is empty"};
        line.encoding = value;
    } else if (name == "--jobs") {
        unsigned jobs = 0;
        // All of the text must be digits: "2x" stops early at end, "-1" fails because unsigned
        // parsing takes no sign, and a number too large for unsigned sets error; "0" and "2000"
        // parse but fail the 1..1024 range.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 1024) {
            return UsageError{"invalid number of jobs '" + value + "': give a whole number from 1 to 1024"};
        }
        line.jobs = jobs;
    } else if (name == "--removed") {
        if (value.empty()) return UsageError{"the report file name is empty"};
        line.removedReport = value;
    } else if (name == "--counts") {
        if (value.empty()) return UsageError{"the counts file name is empty"};
        line.countsReport = value;
    } else if (name == "--report-format") {
        const auto format = ReportFormatFromName(value);
        if (!format) return UsageError{"invalid report format '" + value + "': use tsv, csv or jsonl"};
        line.reportFormat = *format;
        reportFormatGiven = true;
    } else if (name == "--against") {
        if (value.empty()) return UsageError{"the archive file name is empty"};
        // "-" is kept for the input alone, so an archive must be a real file name.
        if (value == "-") return UsageError{"--against needs a file: standard input can only be the input"};
        line.archives.push_back(value);
    } else if (name == "--fold") {
        const auto folds = ParseFoldList(value);
        if (!folds) {
            return UsageError{"invalid fold list '" + value + "': give one or more of " + std::string(kFoldNames) +
                              ", separated by commas"};
        }
        // ORed, so "--fold width --fold case" gives the same set as "--fold width,case".
        line.folds |= *folds;
    }
    return std::nullopt;
}

std::optional<UsageError> ApplyFlag(CommandLine& line, const std::string& name) {
    if (name == "--strict") {
        line.strict = true;
    } else if (name == "--stats") {
        line.stats = true;
    } else if (name == "--progress") {
        line.progress = ProgressMode::Always;
    } else if (name == "--no-progress") {
        line.progress = ProgressMode::Never;
    } else if (name == "--help") {
        line.help = true;
    } else if (name == "--version") {
        line.version = true;
    } else {
        return UsageError{"unknown option '" + name + "'"};
    }
    return std::nullopt;
}

}  // namespace

// Returns at the first error, so later arguments are never checked once one is bad.
std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    bool reportFormatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" has size 1 and so counts as an input name, not an option; after "--" every
        // word, even "-x", is taken as an input name.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (arg.empty()) return UsageError{"the input file name is empty"};
            // A second input name is an error even when it is identical to the first, or when it
            // is "-".
            if (!line.input.empty())
                return UsageError{"more than one input file given ('" + line.input + "', '" + arg + "')"};
            line.input = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        std::string name = arg;
        std::optional<std::string> value;
        // Only long options are split at '=', and the value may be empty: "--output=" gives an
        // empty value, which Apply then rejects.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (!arg.starts_with("--") && arg.size() > 2) {
            // A short option with its value attached, as in -t80 or -j2.
            name = arg.substr(0, 2);
            // Everything after the two characters is the value, so "-j2" gives "-j" with "2",
            // while "-hV" gives "-h" with "V" and is rejected below because --help takes no value.
            value = arg.substr(2);
        }
        name = LongName(name);

        if (TakesValue(name)) {
            if (!value) {
                // The next argument is taken as the value even when it begins with '-', so "-o -x"
                // writes to a file named "-x"; a value option given as the last argument is an
                // error.
                if (i + 1 >= args.size()) return UsageError{"option '" + arg + "' needs a value"};
                value = args[++i];
            }
            if (auto error = Apply(line, name, *value, reportFormatGiven)) return *error;
        } else {
            // The message uses the long name, so "-hV" is reported as '--help'.
            if (value) return UsageError{"option '" + name + "' takes no value"};
            if (auto error = ApplyFlag(line, name)) return *error;
        }
    }
    // Clearing "-" makes an input of "-" end up exactly like no input at all.
    if (line.input == "-") line.input.clear();
    // Checked after the loop, so --report-format may come before or after --removed or --counts.
    if (reportFormatGiven && line.removedReport.empty() && line.countsReport.empty()) {
        return UsageError{"--report-format applies to --removed and --counts; give one of them"};
    }
    return line;
}

std::string HelpText() {
    return R"(Usage: quenfold-dedup [OPTIONS] [INPUT]
Remove near-duplicate titles from a list with one title per line.

Walking the list from first to last, every title still present is kept and removes
each later title whose similarity to it reaches the threshold. Similarity is one minus
the edit distance (adjacent swaps count one edit; A-Z compared as a-z) divided by the
longer title's length. The kept titles are written in their original order.

INPUT is a title file; standard input when absent or '-'. Lines end at LF or CR LF,
a lone CR is dropped, and a byte 0x1A ends the file.

Options:
  -t, --threshold PERCENT  remove titles at least this similar, 1 to 99 with at most
                           two decimals (default 80)
  -o, --output FILE        write the kept titles to FILE (default: standard output);
                           a file is replaced only when the whole result is
                           written, and may be the input file itself; a device or
                           a FIFO is written into, never replaced
      --eol crlf|lf        line break after each kept title (default crlf)
      --encoding NAME      encoding of the input, archive, output and tsv report
                           files (default: the system's, usually UTF-8, and for
                           input that is not UTF-8 but Chinese text in GB18030,
                           GB18030); for example UTF-8, GB18030, GBK, GB2312,
                           Big5, Shift_JIS, EUC-KR, ISO-8859-1, windows-1252
      --strict             fail on bytes that are not valid in the encoding instead
                           of replacing them
  -j, --jobs N             worker threads (default: one per core); the result is the
                           same for every N
      --against FILE       titles already kept, such as an archive of what was
                           published: an input title is also removed when it is at
                           least as similar to one of them; read like INPUT, never
                           written; may be given several times (the files count in
                           the order given)
      --fold LIST          compare the titles folded by LIST, one or more of width,
                           space, punct, case and t2s separated by commas (see
                           below); the titles written out are never folded
      --removed FILE       write a report of every removed title: its line, the
                           title, the line of the kept title that removed it, that
                           title, the score, and with --against the archive file of
                           the kept title (empty for an input title); written only
                           together with the output, and never to the output,
                           input or an archive file
      --counts FILE        write each kept title that removed others: how many, its
                           line, the title, the lines it removed, and with --against
                           its archive file; the most first, then in list order
                           (archive files first); written like --removed
      --report-format tsv|csv|jsonl
                           format of --removed and --counts (default tsv):
                           tsv is tab-separated in the encoding of the output, with
                           tabs and backslashes in titles written as \t and \\;
                           csv is for spreadsheets (UTF-8 with a byte-order mark,
                           quoted as RFC 4180 says, CR LF rows); jsonl is one JSON
                           object per line in UTF-8
      --stats              print counts, comparisons, time and speed to standard error
      --progress           show progress on standard error
      --no-progress        do not show progress (default: shown when standard error
                           is a terminal)
  -h, --help               show this help and exit
  -V, --version            show the version and exit

Folding (--fold) applies to both titles of every comparison:
  width   full-width and half-width forms as their usual characters (a full-width
          A as A, the ideographic space as a space, half-width katakana as katakana)
  space   whitespace ignored
  punct   punctuation ignored, Chinese and Western; symbols such as $ + = ~ stay
  case    full Unicode case folding (the German sharp s as ss) instead of A-Z only
  t2s     Traditional Chinese as Simplified, phrase by phrase (OpenCC's t2s)
They apply in this order whatever the order given. The score is computed on the
folded titles, so their lengths are those of the folded titles.

Exit status: 0 when the whole result was written, 1 on a read or write failure,
2 on a usage error.
)";
}

// QUENFOLD_VERSION has to expand to a string literal or char pointer for this concatenation to
// compile.
std::string VersionText() { return std::string("quenfold-dedup ") + QUENFOLD_VERSION + "\n"; }

}  // namespace quenfold::cli
