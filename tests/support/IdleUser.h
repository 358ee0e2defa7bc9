#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace quenfold::test {

// Returns a user id that no other process runs as, for a child process that gives up root's
// privileges so that permission bits and process limits bind. It is derived from the calling
// process's id, so children of tests that run at the same time (CTest runs several) never
// share one, and a limit on a user's processes counts the child's own alone.
inline uid_t IdleUserId() { return static_cast<uid_t>(1'900'000'000u + static_cast<unsigned>(getpid())); }

// Makes the calling process (a child) that idle user; returns whether it could.
inline bool BecomeIdleUser() {
    const uid_t user = IdleUserId();
    return setgid(user) == 0 && setuid(user) == 0;
}

}  // namespace quenfold::test
