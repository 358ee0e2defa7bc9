#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quenfold::cli {

// Where a path leads, to tell whether two paths or descriptors name the same file however
// they are spelled (symbolic links, hard links, "." and ".."): an existing file by its device
// and inode, a name not taken yet by its folder's device and inode and its last part.
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName;           // empty for an existing file
    bool characterDevice = false;  // a terminal, /dev/null, ...: written to, never replaced

    bool operator==(const FileKey& other) const {
        return device == other.device && inode == other.inode && newName == other.newName;
    }
};

// Returns where path leads, or nothing when that cannot be told (its folder is missing, ...).
std::optional<FileKey> KeyOfPath(const std::string& path);

// Returns the file an open descriptor refers to, or nothing when it is closed.
std::optional<FileKey> KeyOfDescriptor(int descriptor);

// Returns 0 when a file could be written at path as far as the system tells without anything
// being created, otherwise the errno value that says why not (EISDIR, ENOENT, EACCES, EROFS,
// ENAMETOOLONG, ...). A file the user may write in a folder the user may not is writable: it
// is written in place.
int WhyNotWritable(const std::string& path);

}  // namespace quenfold::cli
