#pragma once
#include <filesystem>
#include <memory>

#include "kit/base/Result.h"

namespace kit {

// An exclusive lock on a file: how a program makes sure it is the only one of its kind working
// on a folder. The lock is the kernel's (flock on the file's own open description, opened
// close-on-exec), held for as long as this object lives and never past the process: however the
// process ends, a crash or a kill included, the kernel lets go of it, and a program this one
// starts does not inherit it.
//
// Being on an open description rather than on the process, a second take of the same file is
// refused within this process too: the lock has one holder, which whoever needs it shares. (A
// POSIX record lock would instead be granted again to the same process and be lost when any
// descriptor of the file closes.)
class FileLock {
public:
    static constexpr const char* kErrorDomain = "kit.lock";
    enum Code : int64_t {
        HeldElsewhere = 1,  // another holder has it; the description names its process when known
        Unavailable = 2,    // the file cannot be made or locked; the description says why
    };

    // Takes the lock on file (made, with its folder, when missing) without waiting, and writes
    // this process's number into it for whoever is refused next.
    static Result<std::unique_ptr<FileLock>> acquire(const std::filesystem::path& file);
    ~FileLock();  // lets go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    FileLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    std::filesystem::path file_;
    int fd_;
};

}  // namespace kit
