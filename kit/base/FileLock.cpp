/*
 * Takes an exclusive, non-blocking flock on a file and reports any refusal as an Error in the
 * lock's own domain. acquire makes the folder and file, retries the lock when a signal interrupts
 * it, and on contention reads the holder's number from the file. Once it holds the lock it writes
 * its own number there, and the descriptor stays open inside the FileLock until the destructor
 * closes it.
 */
#include "kit/base/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kit {
namespace {

Error lockError(FileLock::Code code, std::string description) {
    return Error{FileLock::kErrorDomain, code, std::move(description)};
}

// The holder's number as it wrote it, when the file holds one.
std::string holderOf(int fd) {
    char text[32] = {};
    // Reads at most 31 bytes from the start of the file; an empty file or a failed read gives the
    // plain message.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return "held by another process";
    const std::string digits(text, static_cast<size_t>(n));
    const size_t end = digits.find_first_not_of("0123456789");
    // A file that does not begin with a digit names no process; "4242\n" gives "held by process
    // 4242".
    if (end == 0) return "held by another process";
    return "held by process " + digits.substr(0, end);
}

}  // namespace

Result<std::unique_ptr<FileLock>> FileLock::acquire(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return lockError(Unavailable, file.string() + " cannot be opened: " + std::strerror(errno));
    int taken;
    // A signal can interrupt flock before it answers, so only EINTR is tried again; any other
    // failure is final.
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        // errno is saved at once, because holderOf's pread and the close below may change it.
        const int error = errno;
        Error refused =
            error == EWOULDBLOCK
                ? lockError(HeldElsewhere, holderOf(fd))
                : lockError(Unavailable,
                            file.string() + " cannot be locked: " + std::strerror(error));
        ::close(fd);
        return refused;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Only a hint for the next one refused: the lock holds whether or not it is written.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return std::unique_ptr<FileLock>(new FileLock(file, fd));
}

FileLock::~FileLock() {
    ::close(fd_);
}

}  // namespace kit
