/*
 * Refuses a run where one written file would land on the same file as another role. It compares
 * FileKey values taken from paths and from the standard stream descriptors. The output is checked
 * against the archives only. The removed report is checked against the output (or standard
 * output), the input (or standard input) and the archives. The counts report is checked against
 * all of these and the removed report.
 */
#include "cli/FileRoles.h"

#include <optional>
#include <string>

#include "cli/RunFailure.h"
#include "cli/TargetFiles.h"

namespace quenfold::cli {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A file the run reads or writes, known by what it is.
struct Role {
    std::string description;  // "the output file", "where standard output goes", ...
    std::optional<FileKey> key;
};

// Fails when the file written as `what` (its option `option`) at `path` is one of `others`.
void CheckOwnFile(const std::string& what, const std::string& option, const std::string& path,
                  const std::vector<Role>& others) {
    // A path with no key is let through, as is a character device, which may take several roles.
    // Another role with no key never matches, because `key` is set here.
    const std::optional<FileKey> key = KeyOfPath(path);
    if (!key || key->characterDevice) return;
    for (const Role& other : others) {
        if (other.key == key) {
            throw RunFailure{UsageFailure{"the " + what + " file " + Quoted(path) + " is " + other.description +
                                          "; give " + option + " a file of its own"}};
        }
    }
}

}  // namespace

void CheckFileRoles(const CommandLine& line, const StandardStreams& streams) {
    std::vector<Role> archives;
    for (const std::string& archive : line.archives) {
        archives.push_back({"an archive file (--against " + Quoted(archive) + ")", KeyOfPath(archive)});
    }
    if (!line.output.empty()) CheckOwnFile("output", "-o", line.output, archives);

    // A standard stream is compared only when no path takes its place, so with -o the stream
    // standard output goes to is not checked.
    std::vector<Role> others = {
        line.output.empty() ? Role{"where standard output goes", KeyOfDescriptor(fileno(streams.out))}
                            : Role{"the output file", KeyOfPath(line.output)},
        line.input.empty() ? Role{"where standard input comes from", KeyOfDescriptor(fileno(streams.in))}
                           : Role{"the input file", KeyOfPath(line.input)},
    };
    others.insert(others.end(), archives.begin(), archives.end());
    if (!line.removedReport.empty()) {
        CheckOwnFile("report", "--removed", line.removedReport, others);
        // The removed report joins the list only after its own check, so --counts is also kept
        // apart from it.
        others.push_back({"the report file (--removed)", KeyOfPath(line.removedReport)});
    }
    if (!line.countsReport.empty()) CheckOwnFile("counts", "--counts", line.countsReport, others);
}

}  // namespace quenfold::cli
