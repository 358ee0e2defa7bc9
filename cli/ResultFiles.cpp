#include "cli/ResultFiles.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "cli/FileName.h"
#include "cli/RunFailure.h"
#include "cli/TargetFiles.h"
#include "files/TitleFileWriter.h"
#include "files/TitleQString.h"

namespace quenfold::cli {

namespace {

FileFailure WriteFailure(const std::string& path, const std::string& reason) {
    return {FileFailure::Access::Write, path, reason};
}

// Returns whether path is the file standard output already goes to (as with -o /dev/stdout):
// it is then written through standard output, so that a file opened for appending is
// appended to and whatever else goes there stays.
bool IsStandardOutput(const std::string& path, std::FILE* standardOutput) {
    if (path.empty()) return true;
    const std::optional<FileKey> key = KeyOfPath(path);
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

// A text on its way out: through standard output, or a title file being written.
struct Target {
    const ResultText& result;
    std::unique_ptr<TitleFileOutput> file;  // null: standard output

    bool Staged() const { return file && !file->WritesInPlace(); }

    void Write(std::FILE* standardOutput) const {
        const QStringView text = TitleQStringView(result.text);
        if (file) {
            WriteStep(result.path, [&] { file->Write(text, result.encoding); });
            return;
        }
        const QByteArray bytes = EncodeTitleText(text, result.encoding);
        const auto size = static_cast<std::size_t>(bytes.size());
        if ((size != 0 && std::fwrite(bytes.constData(), 1, size, standardOutput) != size) ||
            std::fflush(standardOutput) != 0) {
            throw RunFailure{WriteFailure({}, Reason(errno))};
        }
    }
};

}  // namespace

void WriteResultTexts(const std::vector<ResultText>& texts, std::FILE* standardOutput) {
    std::vector<Target> targets;
    targets.reserve(texts.size());
    // Opened first, all of them: a staged copy that cannot be made fails before anything is written.
    for (const ResultText& text : texts) {
        std::unique_ptr<TitleFileOutput> file;
        if (!IsStandardOutput(text.path, standardOutput)) {
            file = WriteStep(text.path, [&] { return std::make_unique<TitleFileOutput>(FileName(text.path)); });
        }
        targets.push_back({text, std::move(file)});
    }
    for (const Target& target : targets) {
        if (target.Staged()) target.Write(standardOutput);
    }
    for (const Target& target : targets) {
        if (!target.Staged()) target.Write(standardOutput);
    }
    for (const Target& target : targets) {
        if (target.file) WriteStep(target.result.path, [&] { target.file->Commit(); });
    }
}

}  // namespace quenfold::cli
