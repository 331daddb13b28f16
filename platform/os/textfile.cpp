#include "os/textfile.h"
#include "os/paths.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

bool TextFile::OpenRegular(const std::string& path, int flags, const char* mode) {
    Close();
    if (path.empty()) return false;
    std::string native = NativePath(path);
    // Only regular files: a device is not even opened (that could move its
    // modem lines), and a FIFO cannot hold the GUI thread in open().
    struct stat before;
    if (::stat(native.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return false;
    int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f_ = fdopen(fd, mode);
    if (!f_) ::close(fd);
    return f_ != nullptr;
}

bool TextFile::Create(const std::string& path) { return OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, "wb"); }

bool TextFile::Open(const std::string& path) { return OpenRegular(path, O_RDONLY, "rb"); }

bool TextFile::Close() {
    if (!f_) return true;
    bool ok = !std::ferror(f_);
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    return ok;
}

void TextFile::Write(const std::string& text) {
    if (!f_) return;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        std::fwrite(text.data() + from, 1, i - from, f_);
        std::fwrite("\r\n", 1, 2, f_);
        from = i + 1;
    }
    std::fwrite(text.data() + from, 1, text.size() - from, f_);
}

bool TextFile::ReadLine(std::string& line, int size) {
    line.clear();
    if (!f_) return false;
    while (static_cast<int>(line.size()) < size - 1) {
        int c = std::getc(f_);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::getc(f_);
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
    int c = line.back() == '\n' ? '\n' : 0;
    while (c != '\n' && c != EOF) c = std::getc(f_);
    return true;
}

}  // namespace os
