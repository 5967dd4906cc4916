#pragma once
#include <string>

namespace jvtest {

// The renames and links of this test program pass through here (it defines the C library's own
// rename, renameat2 and link), so that a test can stand a process still just before it moves a
// file, as a scheduler may, and take away the moves a file system may not have. Only forked
// children arm it; otherwise every call goes straight to the system.
struct HeldMoves {
    // The first move of this path waits: it writes a byte to `reached`, then reads one from
    // `release` before it goes on.
    std::string source;
    int reached = -1;
    int release = -1;
    bool noRefusingRename = false;  // a rename that refuses to replace fails as unsupported
    bool noLinks = false;           // links fail as unsupported

    static HeldMoves& armed();
};

}  // namespace jvtest
