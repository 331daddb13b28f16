#include "os/filebytes.h"
#include "os/paths.h"
#include "os/wholefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

// After a failed read the string may still hold the part that was read before the error.
bool ReadFileBytes(const std::string& path, std::string& data) {
    data.clear();
    // Not blocking, so that a pipe in the file's place cannot hold the caller.
    int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = err;
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any byte arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (got == 0) break;
        data.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

std::string ReadFailureReason(int err) { return err == EINVAL ? "Not a file" : SystemReason(err); }

}  // namespace os
