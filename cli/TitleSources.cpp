/*
 * Reads title files into TitleLists. ReadTitleSource opens a path, or the given standard-input
 * stream for an empty path, hands it to ReadTitles and turns each failure into a RunFailure naming
 * that path. ReadArchive reads several paths in turn, joins their titles and records where each
 * file's titles start.
 */
#include "cli/TitleSources.h"

#include <QFileInfo>

#include <cerrno>
#include <iterator>

#include "cli/FileName.h"
#include "cli/RunFailure.h"
#include "files/TitleFileReader.h"
#include "files/TitleQString.h"

namespace quenfold::cli {

TitleList ReadTitleSource(const std::string& path, const ReadRules& rules, std::FILE* standardInput) {
    const auto failure = [&](const std::string& reason) {
        return RunFailure{FileFailure{FileFailure::Access::Read, path, reason}};
    };
    QFile file;
    if (!path.empty()) {
        file.setFileName(FileName(path));
        // A folder is turned away here, before open is tried, with the system's reason for EISDIR.
        if (QFileInfo(file.fileName()).isDir()) throw failure(Reason(EISDIR));
        if (!file.open(QIODevice::ReadOnly)) throw failure(file.errorString().toStdString());
    } else if (!file.open(standardInput, QIODevice::ReadOnly)) {
        throw failure(file.errorString().toStdString());
    }

    std::vector<std::size_t> undecodable;
    TitleList titles;
    TitleEncoding used;
    try {
        // Only with --strict is undecodable passed, so only then are the numbers of undecodable
        // lines collected; used receives the encoding ReadTitles settled on.
        titles = ReadTitles(file, rules.encoding, rules.strict ? &undecodable : nullptr, &used);
    } catch (const TitleFileError& error) {
        throw failure(error.reason().toStdString());
    }
    if (!undecodable.empty()) {
        // The message uses the encoding as given with --encoding, else the one used, with "system"
        // spelt out.
        const std::string encodingName = !rules.encodingName.empty() ? rules.encodingName
                                         : used.Name() == QStringLiteral("system")
                                             ? std::string("the system's encoding")
                                             : used.Name().toStdString();
        throw RunFailure{LineFailure{path, undecodable.front(), "bytes that are not valid in " + encodingName}};
    }
    return titles;
}

Archive ReadArchive(const std::vector<std::string>& paths, const ReadRules& rules) {
    Archive archive;
    for (const std::string& path : paths) {
        TitleList titles = ReadTitleSource(path, rules, nullptr);
        // A file's start is the number of titles before it: files of 3 and 5 titles start at 0 and
        // 3.
        archive.files.push_back({TitleFromQString(FileName(path)), archive.titles.size()});
        if (archive.titles.empty()) {
            archive.titles = std::move(titles);
        } else {
            archive.titles.insert(archive.titles.end(), std::make_move_iterator(titles.begin()),
                                  std::make_move_iterator(titles.end()));
        }
    }
    return archive;
}

}  // namespace quenfold::cli
