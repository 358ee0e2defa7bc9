#include "cli/TargetFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quenfold::cli {

namespace {

// Splits path into its folder ("." when it names none) and its last part.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

FileKey KeyOfStatus(const struct stat& status) {
    return FileKey{status.st_dev, status.st_ino, {}, S_ISCHR(status.st_mode)};
}

}  // namespace

std::optional<FileKey> KeyOfPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return KeyOfStatus(status);
    if (errno != ENOENT) return std::nullopt;
    const auto [folder, name] = FolderAndName(path);
    if (name.empty() || name == "." || name == ".." || ::stat(folder.c_str(), &status) != 0) return std::nullopt;
    FileKey key = KeyOfStatus(status);
    key.newName = name;
    return key;
}

std::optional<FileKey> KeyOfDescriptor(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return KeyOfStatus(status);
}

int WhyNotWritable(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return EISDIR;
        return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;  // ENOTDIR, ENAMETOOLONG, ELOOP, EACCES on the way
    const auto [folder, name] = FolderAndName(path);
    if (name.empty()) return ENOENT;
    if (::stat(folder.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    // A new file needs a folder that takes one (not read-only, not shut to the user).
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
    const long longestName = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longestName > 0 && name.size() > static_cast<std::size_t>(longestName)) return ENAMETOOLONG;
    return 0;
}

}  // namespace quenfold::cli
