/*
 * Defines the C library's rename, renameat2 and link for this test program. Each one first passes
 * through holdIfArmed, which may stop the process, then honours the armed failure switches.
 * Finally it calls renameat, the raw renameat2 system call or linkat, none of which comes back
 * through these wrappers.
 */
#include "tests/app/storage/HeldMoves.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace jvtest {

HeldMoves& HeldMoves::armed() {
    static HeldMoves moves;
    return moves;
}

}  // namespace jvtest

namespace {

void holdIfArmed(const char* from) {
    auto& held = jvtest::HeldMoves::armed();
    // An empty source means nothing is armed; clearing it before waiting makes only the first move
    // of that path wait.
    if (held.source.empty() || held.source != from) return;
    held.source.clear();
    char byte = 1;
    (void)!::write(held.reached, &byte, 1);
    (void)!::read(held.release, &byte, 1);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    holdIfArmed(from);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned flags) noexcept {
    holdIfArmed(from);
    // Every renameat2 call fails here, whatever its flags, so code must fall back to plain rename
    // or link.
    if (jvtest::HeldMoves::armed().noRefusingRename) {
        errno = EINVAL;
        return -1;
    }
    // The raw system call is used because calling renameat2 by name would land in this same
    // function again.
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
    holdIfArmed(from);
    if (jvtest::HeldMoves::armed().noLinks) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
