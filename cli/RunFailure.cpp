/*
 * Turns a RunFailure into an exit code and a one-line message. std::visit picks the Describe
 * overload that matches the variant's alternative, so an added alternative fails to compile until
 * Describe handles it.
 */
#include "cli/RunFailure.h"

namespace quenfold::cli {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct Describe {
    std::string operator()(const UsageFailure& failure) const { return failure.message; }
    std::string operator()(const FileFailure& failure) const {
        const bool reading = failure.access == FileFailure::Access::Read;
        // An empty path stands for the stream the access used, so a write failure with no path
        // reads "cannot write standard output: ...".
        const std::string file = !failure.path.empty() ? Quoted(failure.path)
                                 : reading             ? std::string("standard input")
                                                       : std::string("standard output");
        return std::string(reading ? "cannot read " : "cannot write ") + file + ": " + failure.reason;
    }
    std::string operator()(const LineFailure& failure) const {
        const std::string file = !failure.path.empty() ? Quoted(failure.path) : std::string("standard input");
        return file + " line " + std::to_string(failure.line) + ": " + failure.problem;
    }
};

}  // namespace

int ExitCodeOf(const RunFailure& failure) {
    // Only a usage failure gives kUsageError; file and line failures both give kIoFailure.
    return std::holds_alternative<UsageFailure>(failure) ? kUsageError : kIoFailure;
}

std::string MessageOf(const RunFailure& failure) { return std::visit(Describe{}, failure); }

}  // namespace quenfold::cli
