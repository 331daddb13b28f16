/*
 * Maps Windows-style serial calls onto a Linux terminal, with the file descriptor itself as the
 * handle. CreateFileA resolves the name, locks the line, makes it raw and enters it in a table;
 * the calls that take a handle look it up there and fail once CloseHandle has removed it. The
 * table also remembers what the driver can't give back, such as the error counters last seen.
 * Descriptors are non-blocking, so reading returns at once, and waiting is left to poll in
 * WriteFile and WaitInput.
 */
#include "os/winserial.h"

#include "os/serial_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace os {

namespace {

// What the driver does not keep for us, per open port.
struct Port {
    // Decided once, at open: when the driver refuses TIOCGICOUNT there, ClearCommError skips the
    // counters for this port.
    bool haveCounters = false;
    // The totals at open or at the last ClearCommError; only a difference from them is reported.
    serial_icounter_struct counters{};
    std::uint32_t dtrControl = DTR_CONTROL_ENABLE;  // the kernel raises both on open
    std::uint32_t rtsControl = RTS_CONTROL_ENABLE;
    // Kept so that GetCommState gives back what SetCommState was given; the reads and writes here
    // do not look at it.
    bool abortOnError = false;
};

// Guards gPorts. ClearCommError holds it through its ioctls as well, so two threads cannot both
// report the same counter increase.
std::mutex gPortsMutex;
std::map<HANDLE, Port> gPorts;

int Fd(HANDLE h) { return static_cast<int>(h); }

bool IsOpen(HANDLE h) {
    std::lock_guard lock(gPortsMutex);
    return gPorts.count(h) != 0;
}

// These mean that the device has vanished, unlike ENOTTY or EINVAL, which only say that the line
// lacks a feature.
bool Gone(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// A line without modem control (a pseudo-terminal) refuses these; that is no error.
bool ModemBits(int fd, unsigned long request, int bits) {
    // TIOCMBIS and TIOCMBIC change only the bits in the mask, so moving DTR leaves RTS as it was.
    if (Ioctl(fd, request, &bits) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

// On failure errno is still that of the ioctl; ClearCommError relies on this to tell a lost device
// from a refused request.
bool ReadCounters(int fd, serial_icounter_struct& c) {
    c = {};
    return Ioctl(fd, TIOCGICOUNT, &c) == 0;
}

// std::stoul alone would accept leading blanks, a sign or trailing text, so the digits are checked
// first.
bool IsNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> DevicesWithPrefix(const std::string& devDir, const std::string& prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    if (DIR* d = opendir(devDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            std::string number = name.substr(prefix.size());
            // Nine digits are at most 999999999, which fits an unsigned long of 32 bits, so stoul
            // cannot throw.
            if (!IsNumber(number) || number.size() > 9) continue;
            found.emplace_back(std::stoul(number), name);
        }
        closedir(d);
    }
    // Pairs sort by number first; the name only decides ties such as ttyACM1 and ttyACM01.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(devDir + "/" + f.second);
    return paths;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// With ttyACM0, ttyACM1 and ttyUSB0 present, ttyUSB0 is COM3; plugging in one more ttyACM device
// makes it COM4.
std::vector<std::string> ListBoardDevices(const std::string& devDir) {
    std::vector<std::string> all = DevicesWithPrefix(devDir, "ttyACM");
    std::vector<std::string> usb = DevicesWithPrefix(devDir, "ttyUSB");
    all.insert(all.end(), usb.begin(), usb.end());
    return all;
}

std::string ResolvePortName(const std::string& name) {
    // The tool puts the device prefix before every long name, paths included.
    std::string port = name;
    if (port.compare(0, 4, "\\\\.\\") == 0) port.erase(0, 4);
    if (port.find('/') != std::string::npos) return Exists(port) ? port : std::string();

    // What is left must be a plain entry name, so that joining it to the folder can yield neither
    // the folder itself nor its parent.
    if (port.empty() || port == "." || port == ".." || port.find('\\') != std::string::npos) return {};

    const char* dir = std::getenv("KVX5_PORT_DIR");
    if (dir && *dir) {
        // An exact spelling wins; the folder is searched without regard to case only when there is
        // none.
        std::string path = std::string(dir) + "/" + port;
        if (Exists(path)) return path;
        // Windows port names know no case: "com3" is COM3.
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d)) {
                if (strcasecmp(e->d_name, port.c_str()) == 0) {
                    path = std::string(dir) + "/" + e->d_name;
                    break;
                }
            }
            closedir(d);
        }
        // Once the variable names a folder, the COMn numbering below is not tried, even when the
        // entry is missing.
        return Exists(path) ? path : std::string();
    }

    if (port.size() < 4) return {};
    std::string prefix = port.substr(0, 3);
    std::string number = port.substr(3);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::toupper(c); });
    if (prefix != "COM" || !IsNumber(number) || number.size() > 9) return {};
    unsigned long n = std::stoul(number);
    std::vector<std::string> devices = ListBoardDevices("/dev");
    // COM numbers start at 1: "com2" gives n = 2 and devices[1]. Zero has to be refused, because n
    // - 1 would wrap to a huge index.
    if (n == 0 || n > devices.size()) return {};
    return devices[n - 1];
}

HANDLE CreateFileA(const std::string& name) {
    std::string path = ResolvePortName(name);
    if (path.empty()) return INVALID_HANDLE_VALUE;

    // O_NONBLOCK also keeps open() from waiting for a carrier signal, and O_CLOEXEC keeps the line
    // out of programs started while it is open.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    auto fail = [fd] {
        close(fd);
        return INVALID_HANDLE_VALUE;
    };
    if (!isatty(fd)) return fail();
    // The lock first: a second opener that fails must not touch the line.
    // flock also holds against root, which TIOCEXCL lets through.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail();
    if (Ioctl(fd, TIOCEXCL, nullptr) != 0) return fail();
    if (!detail::MakeRawLine(fd)) {
        // The exclusive flag belongs to the line and could outlive this descriptor if someone else
        // has the line open, so it is cleared before closing.
        Ioctl(fd, TIOCNXCL, nullptr);
        return fail();
    }

    Port port;
    // Takes the starting totals, so errors counted before this open are not reported as new.
    port.haveCounters = ReadCounters(fd, port.counters);
    std::lock_guard lock(gPortsMutex);
    gPorts[fd] = port;
    return fd;
}

bool CloseHandle(HANDLE h) {
    {
        std::lock_guard lock(gPortsMutex);
        // Removing the entry first makes a second close fail here, before it can touch a
        // descriptor number that the system may have given out again.
        if (gPorts.erase(h) == 0) return false;
    }
    int fd = Fd(h);
    // Exclusivity is a flag of the line, not of our descriptor: another holder
    // of the line (a simulator, a getty) would keep it set after our close.
    Ioctl(fd, TIOCNXCL, nullptr);
    // A flock belongs to the open file description, so a duplicate held by a forked child would
    // keep it after close(); unlocking releases it for all of them.
    flock(fd, LOCK_UN);
    return close(fd) == 0;
}

bool SetupComm(HANDLE h, std::uint32_t, std::uint32_t) { return IsOpen(h); }

bool GetCommState(HANDLE h, DCB& dcb) {
    Port port;
    {
        std::lock_guard lock(gPortsMutex);
        auto it = gPorts.find(h);
        if (it == gPorts.end()) return false;
        // Copied under the lock, so the driver is asked without holding up other ports.
        port = it->second;
    }
    int fd = Fd(h);
    detail::LineSetup line;
    if (!detail::ReadLineSetup(fd, line)) return false;
    dcb.BaudRate = line.baud;
    dcb.ByteSize = line.dataBits;
    // LineSetup uses 1 for odd and 2 for even, the same values as the DCB constants, which is why
    // SetCommState can assign Parity directly.
    dcb.Parity = line.parity == 1 ? ODDPARITY : line.parity == 2 ? EVENPARITY : NOPARITY;
    dcb.StopBits = line.twoStopBits ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fParity = line.checkParity;
    dcb.fOutxCtsFlow = line.ctsFlow;
    dcb.fOutxDsrFlow = false;
    dcb.fOutX = line.xonOutput;
    dcb.fInX = line.xonInput;
    dcb.fAbortOnError = port.abortOnError;
    int bits = 0;
    // The real line state is preferred, because EscapeCommFunction moves DTR and RTS without
    // updating the table. The stored modes answer only when the line has no modem control.
    if (Ioctl(fd, TIOCMGET, &bits) == 0) {
        dcb.fDtrControl = (bits & TIOCM_DTR) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        dcb.fRtsControl = (bits & TIOCM_RTS) ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    } else {
        dcb.fDtrControl = port.dtrControl;
        dcb.fRtsControl = port.rtsControl;
    }
    return true;
}

bool SetCommState(HANDLE h, const DCB& dcb) {
    if (!IsOpen(h)) return false;
    // Both checks come before any change, so a DCB refused here leaves the line as it was.
    if (dcb.StopBits != ONESTOPBIT && dcb.StopBits != TWOSTOPBITS) return false;
    if (dcb.Parity != NOPARITY && dcb.Parity != ODDPARITY && dcb.Parity != EVENPARITY) return false;
    int fd = Fd(h);
    detail::LineSetup line;
    line.baud = dcb.BaudRate;
    line.dataBits = dcb.ByteSize;
    line.parity = dcb.Parity;
    line.twoStopBits = dcb.StopBits == TWOSTOPBITS;
    line.ctsFlow = dcb.fOutxCtsFlow;
    line.xonOutput = dcb.fOutX;
    line.xonInput = dcb.fInX;
    line.checkParity = dcb.fParity;
    if (!detail::WriteLineSetup(fd, line)) return false;

    // Any value other than DISABLE raises the line. The result is ignored: the line settings are
    // already in force and are not rolled back.
    ModemBits(fd, dcb.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, TIOCM_DTR);
    ModemBits(fd, dcb.fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, TIOCM_RTS);
    std::lock_guard lock(gPortsMutex);
    auto it = gPorts.find(h);
    // The lock was not held during the driver calls, so the port may have been closed meanwhile
    // and is looked up again.
    if (it == gPorts.end()) return false;
    it->second.dtrControl = dcb.fDtrControl;
    it->second.rtsControl = dcb.fRtsControl;
    it->second.abortOnError = dcb.fAbortOnError;
    return true;
}

bool ClearCommError(HANDLE h, std::uint32_t& errors, COMSTAT* stat) {
    errors = 0;
    if (stat) *stat = COMSTAT{};
    std::lock_guard lock(gPortsMutex);
    auto it = gPorts.find(h);
    if (it == gPorts.end()) return false;
    Port& port = it->second;
    int fd = Fd(h);

    // A line that is gone (adapter pulled, other end of a pty closed) reports
    // a hang-up for as long as it stays open.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) errors |= CE_IOE;

    if (port.haveCounters) {
        serial_icounter_struct now;
        if (ReadCounters(fd, now)) {
            const serial_icounter_struct& was = port.counters;
            // Compared with != rather than >, so a counter that has wrapped around still counts as
            // changed.
            if (now.frame != was.frame) errors |= CE_FRAME;
            if (now.parity != was.parity) errors |= CE_RXPARITY;
            if (now.overrun != was.overrun) errors |= CE_OVERRUN;
            if (now.brk != was.brk) errors |= CE_BREAK;
            if (now.buf_overrun != was.buf_overrun) errors |= CE_RXOVER;
            // Moving the baseline reports an increase once: frame going from 3 to 5 gives CE_FRAME
            // now and nothing on the next call. After a failed reading the old baseline stays, so
            // nothing is lost.
            port.counters = now;
        } else if (Gone(errno)) {
            errors |= CE_IOE;
        }
    }

    int queued = 0;
    if (Ioctl(fd, FIONREAD, &queued) != 0) {
        if (Gone(errno)) errors |= CE_IOE;
        queued = 0;
    }
    int outQueued = 0;
    if (Ioctl(fd, TIOCOUTQ, &outQueued) != 0) outQueued = 0;
    if (stat) {
        stat->cbInQue = static_cast<std::uint32_t>(std::max(queued, 0));
        stat->cbOutQue = static_cast<std::uint32_t>(std::max(outQueued, 0));
    }
    return true;
}

bool ReadFile(HANDLE h, void* buffer, std::uint32_t len, std::uint32_t& read) {
    read = 0;
    if (!IsOpen(h)) return false;
    // read() with a length of 0 returns 0, which would be taken for a hang-up below.
    if (len == 0) return true;
    for (;;) {
        ssize_t n = ::read(Fd(h), buffer, len);
        if (n > 0) {
            read = static_cast<std::uint32_t>(n);
            return true;
        }
        // With VMIN 1 an empty line gives EAGAIN; 0 is the end of a hung-up line.
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // An empty queue is a success with read = 0; other errors fail.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// On failure written still tells how many bytes the driver had taken.
bool WriteFile(HANDLE h, const void* buffer, std::uint32_t len, std::uint32_t& written) {
    written = 0;
    if (!IsOpen(h)) return false;
    using Clock = std::chrono::steady_clock;
    // A driver that takes nothing for this long is stuck (flow stopped, device dead).
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    const char* bytes = static_cast<const char*>(buffer);
    int fd = Fd(h);
    while (written < len) {
        ssize_t n = ::write(fd, bytes + written, len - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The deadline is fixed at the start of the call and progress does not extend it, but it
        // is looked at only when the driver accepts nothing more for the moment.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
    }
    return true;
}

// Changes the line only, not the modes stored for the port. A line without modem control also
// gives true.
bool EscapeCommFunction(HANDLE h, int func) {
    if (!IsOpen(h)) return false;
    int fd = Fd(h);
    switch (func) {
        case SETDTR: return ModemBits(fd, TIOCMBIS, TIOCM_DTR);
        case CLRDTR: return ModemBits(fd, TIOCMBIC, TIOCM_DTR);
        case SETRTS: return ModemBits(fd, TIOCMBIS, TIOCM_RTS);
        case CLRRTS: return ModemBits(fd, TIOCMBIC, TIOCM_RTS);
        default: return false;
    }
}

namespace {

bool WaitInput(HANDLE h, int timeoutMs, int wakeFd) {
    if (!IsOpen(h)) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    pollfd p[2] = {{Fd(h), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        // Worked out anew on each pass, so a wait interrupted by signals does not grow longer than
        // timeoutMs.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        int r = poll(p, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(left, 0)));
        // The port comes first: when input and the wake event are both there, the result is true.
        // A wake alone gives false, just like a timeout.
        if (r > 0) return p[0].revents != 0;
        if (r == 0) return false;
        if (errno != EINTR) return true;  // let the caller look at the port
    }
}

}  // namespace

bool WaitCommInput(HANDLE h, int timeoutMs) { return WaitInput(h, timeoutMs, -1); }

bool WaitCommInput(HANDLE h, int timeoutMs, const WakeEvent& wake) { return WaitInput(h, timeoutMs, wake.Fd()); }

// If eventfd fails, fd_ is -1: Signal then does nothing, and WaitInput polls the port alone until
// its timeout.
WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
    if (fd_ >= 0) close(fd_);
}

// Stays signalled: the thread it wakes is about to end.
void WakeEvent::Signal() {
    // An eventfd takes an eight-byte integer and adds it to its counter. WaitInput polls without
    // reading it back, so later waits on the same event end at once too.
    std::uint64_t one = 1;
    if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}

}  // namespace os
