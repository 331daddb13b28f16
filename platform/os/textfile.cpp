#include "os/textfile.h"
#include "os/paths.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

std::string TextModeBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool TextFile::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string native = NativePath(path);
    auto notAFile = [](const struct stat& st) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    };
    // Only regular files: a device is not even opened (that could move its
    // modem lines), and a FIFO cannot hold the GUI thread in open().
    struct stat before;
    if (::stat(native.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return notAFile(before);
    int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) ? (errno = err, false) : notAFile(st);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f_ = fdopen(fd, "rb");
    if (!f_) ::close(fd);
    return f_ != nullptr;
}

void TextFile::Close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool TextFile::ReadLine(std::string& line, int size) {
    line.clear();
    if (!f_) return false;
    // The size counts a terminator as fgets does: 80 allows 79 characters, line feed included. A
    // blank line yields "\n", so an empty result means the end of the file.
    while (static_cast<int>(line.size()) < size - 1) {
        int c = std::getc(f_);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::getc(f_);
            // A CR without LF stays a CR, and the character after it is read again next.
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, f_);
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

bool TextFile::ReadWholeLine(std::string& line) { return ReadLine(line, INT_MAX); }

bool TextFile::ReadLineDropRest(std::string& line, int size) {
    if (!ReadLine(line, size)) return false;
    // ReadLine succeeded, so the line has a last character to test.
    int c = line.back() == '\n' ? '\n' : 0;
    while (c != '\n' && c != EOF) c = std::getc(f_);
    return true;
}

}  // namespace os
