#include "pty_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace ptyline {
namespace {

struct Requests {
    std::mutex mutex;
    std::map<unsigned long long, std::optional<tcflag_t>> cflag;  // watched devices
};

Requests& Noted() {
    static Requests requests;
    return requests;
}

bool IsSetRequest(unsigned long request) {
    switch (request) {
        case TCSETS: case TCSETSW: case TCSETSF:
        case TCSETS2: case TCSETSW2: case TCSETSF2:
            return true;
        default:
            return false;
    }
}

// Both kernel layouts begin with c_iflag, c_oflag, c_cflag.
void Note(int fd, const void* arg) {
    Requests& r = Noted();
    std::lock_guard lock(r.mutex);
    if (r.cflag.empty() || !arg) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return;
    auto it = r.cflag.find(st.st_rdev);
    if (it == r.cflag.end()) return;
    tcflag_t head[3];
    std::memcpy(head, arg, sizeof head);
    it->second = head[2];
}

}  // namespace

void Watch(unsigned long long rdev) {
    std::lock_guard lock(Noted().mutex);
    Noted().cflag[rdev].reset();
}

void Unwatch(unsigned long long rdev) {
    std::lock_guard lock(Noted().mutex);
    Noted().cflag.erase(rdev);
}

bool Read(int masterFd, unsigned long long rdev, BoardSim::LineSettings& line) {
    termios2 t{};
    // On the master, TCGETS2 reports the slave's settings.
    if (syscall(SYS_ioctl, masterFd, TCGETS2, &t) != 0) return false;
    tcflag_t sizeParity = t.c_cflag;
    {
        std::lock_guard lock(Noted().mutex);
        auto it = Noted().cflag.find(rdev);
        if (it != Noted().cflag.end() && it->second) sizeParity = *it->second;
    }
    line.baud = t.c_ospeed;
    switch (sizeParity & CSIZE) {
        case CS5: line.dataBits = 5; break;
        case CS6: line.dataBits = 6; break;
        case CS7: line.dataBits = 7; break;
        default: line.dataBits = 8; break;
    }
    line.parity = !(sizeParity & PARENB) ? 'N' : (sizeParity & PARODD) ? 'O' : 'E';
    line.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    line.hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
    line.softwareFlow = (t.c_iflag & (IXON | IXOFF)) != 0;
    return true;
}

}  // namespace ptyline

// The pty driver forces CS8 and clears PARENB whatever it is asked, so data
// bits and parity never show in its settings. This process-wide ioctl()
// notes what the tool asks for on watched lines and passes every call on
// unchanged.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (ptyline::IsSetRequest(request)) ptyline::Note(fd, arg);
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}
