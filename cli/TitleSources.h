#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/PassReports.h"
#include "files/TitleEncoding.h"
#include "similarity/Title.h"

namespace quenfold::cli {

// How title files are read: the encoding given with --encoding (none: UTF-8, or GB18030 for
// bytes that are Chinese text in it, judged file by file) and whether undecodable bytes fail.
struct ReadRules {
    std::optional<TitleEncoding> encoding;
    std::string encodingName;  // as given; empty when none was
    bool strict = false;
};

// Returns the titles of the file at path, or of `standardInput` when path is empty, by the
// title-file rules. Throws RunFailure naming the file: one that cannot be read (exit 1), or
// with --strict the first line holding bytes the encoding cannot decode.
TitleList ReadTitleSource(const std::string& path, const ReadRules& rules, std::FILE* standardInput);

// The titles of all archive files, one file after another in the order given.
struct Archive {
    TitleList titles;
    std::vector<ArchiveFile> files;
};

// Returns the titles of the archive files, each read by ReadTitleSource.
Archive ReadArchive(const std::vector<std::string>& paths, const ReadRules& rules);

}  // namespace quenfold::cli
