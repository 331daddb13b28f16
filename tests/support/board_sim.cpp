/*
 * Plays the far end of a serial line on a pseudo-terminal whose slave is linked under a port name.
 * One reader thread polls the master, cuts incoming bytes into request lines, looks up scripted
 * replies and writes them from an outbox ordered by due time. Test threads change the script, send
 * bytes or wait for the record; this shared state is guarded by mutex_, and changed_ announces
 * progress. An eventfd breaks the poll when Send or Stop needs the thread. The thread must have
 * ended before the descriptors are closed, which HangUp sees to.
 */
#include "board_sim.h"

#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace {

// The text is taken from errno, so it must still be that of the failed call when this is reached.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("board simulator: " + what + ": " + std::strerror(errno));
}

std::string LinkTarget(const std::string& link) {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. A missing name
    // or one that is not a link gives an empty string.
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- PortDir

PortDir::PortDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made in the root.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvx5-ports-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("mkdtemp");
    path_ = pattern;
    if (const char* old = std::getenv("KVX5_PORT_DIR")) {
        hadOld_ = true;
        old_ = old;
    }
    setenv("KVX5_PORT_DIR", path_.c_str(), 1);
}

PortDir::~PortDir() {
    if (hadOld_)
        setenv("KVX5_PORT_DIR", old_.c_str(), 1);
    else
        unsetenv("KVX5_PORT_DIR");
    // The form with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ---------------------------------------------------------------- BoardSim

std::ostream& operator<<(std::ostream& out, const BoardSim::LineSettings& line) {
    // Gives the usual short form, for example "9600 8N1 rts/cts".
    out << line.baud << " " << line.dataBits << line.parity << line.stopBits;
    if (line.hardwareFlow) out << " rts/cts";
    if (line.softwareFlow) out << " xon/xoff";
    return out;
}

BoardSim::BoardSim(const std::string& dir, const std::string& name) : link_(dir + "/" + name) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) Fail("posix_openpt");
    // A constructor that throws gets no destructor call, so every later failure closes the
    // descriptors through this. It keeps errno, because close may change it before Fail reads it.
    auto cleanup = [this] {
        int saved = errno;
        if (slave_ >= 0) close(slave_);
        if (wake_ >= 0) close(wake_);
        close(master_);
        errno = saved;
    };
    char name_buf[128];
    // The slave can be opened only after grantpt and unlockpt. The master is made non-blocking so
    // that the read loop in Run ends when the line is empty instead of hanging there.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name_buf, sizeof name_buf) != 0 ||
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
        cleanup();
        Fail("pty master");
    }
    device_ = name_buf;

    // Our own slave descriptor: without it the master reports a hang-up (and
    // reads fail with EIO) whenever the tool has the port closed.
    slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
        cleanup();
        Fail("pty slave " + device_);
    }
    // Without raw mode the line would echo replies back to the master, and the simulator would
    // record them as bytes from the tool.
    cfmakeraw(&t);
    struct stat st{};
    if (tcsetattr(slave_, TCSANOW, &t) != 0 || fstat(slave_, &st) != 0) {
        cleanup();
        Fail("pty slave " + device_);
    }
    // The device number is the key under which ptyline watches this line and reads its settings.
    rdev_ = st.st_rdev;

    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        cleanup();
        Fail("eventfd");
    }

    struct stat old{};
    // Only a symbolic link is replaced. Anything else of that name stays, and symlink then fails.
    if (lstat(link_.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) unlink(link_.c_str());
    if (symlink(device_.c_str(), link_.c_str()) != 0) {
        cleanup();
        Fail("symlink " + link_);
    }
    ptyline::Watch(rdev_);
    // The thread starts last because Run uses the descriptors opened above.
    reader_ = std::thread([this] { Run(); });
}

BoardSim::~BoardSim() {
    HangUp();
    ptyline::Unwatch(rdev_);
    // wake_ stays open until here because HangUp writes to it through Stop each time, also when
    // the line was already hung up.
    if (wake_ >= 0) close(wake_);
}

void BoardSim::Wake() {
    std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void BoardSim::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The flag is set before the wake-up, so Run finds it whether it was about to poll or already
    // waiting. The caller must not hold mutex_, as Run needs it to see the flag, and must not be
    // the reader thread, which cannot join itself.
    Wake();
    if (reader_.joinable()) reader_.join();
}

void BoardSim::HangUp() {
    Stop();
    std::lock_guard lock(mutex_);
    if (hungUp_) return;
    hungUp_ = true;
    // A link that outlives its pty could come to name the next pty of that number.
    if (LinkTarget(link_) == device_) unlink(link_.c_str());
    close(slave_);
    close(master_);
    // The value -1 makes Settings and SetCookedLine leave the closed line alone.
    slave_ = master_ = -1;
    // A Send still waiting sees its entry gone, wakes, and returns false because hungUp_ is set.
    outbox_.clear();
    changed_.notify_all();
}

bool BoardSim::HungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

// ---- reader thread

void BoardSim::Run() {
    char buf[4096];
    bool masterUsable = true;
    for (;;) {
        int timeout = -1;
        bool wantWrite = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (!outbox_.empty()) {
                auto due = outbox_.begin()->first.first;
                auto now = Clock::now();
                if (due <= now) {
                    wantWrite = true;
                } else {
                    // Rounded up, because 0.4 ms cut to 0 would make poll return at once, again
                    // and again, until the entry is due.
                    auto wait = std::chrono::ceil<milliseconds>(due - now).count();
                    timeout = static_cast<int>(std::min<long long>(wait, INT_MAX));
                }
            }
        }
        // poll skips a negative descriptor. POLLOUT is asked for only when something is due, since
        // a line with room is nearly always writable and the loop would never sleep.
        pollfd fds[2] = {{wake_, POLLIN, 0}, {masterUsable ? master_ : -1, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
        if (poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            // Reading sets the counter back to zero; otherwise the next poll would return at once.
            std::uint64_t count;
            (void)!read(wake_, &count, sizeof count);
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    TakeBytes(buf, static_cast<std::size_t>(n));
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                break;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while we hold the slave; never spin on it.
            masterUsable = false;
        }
        if (fds[1].revents & POLLOUT) {
            std::lock_guard lock(mutex_);
            while (!outbox_.empty() && outbox_.begin()->first.first <= Clock::now()) {
                std::string& bytes = outbox_.begin()->second;
                // An empty reply needs no write and counts as sent. If the line takes only part,
                // the rest keeps its key and so stays in front of later entries; if it takes
                // nothing, the entry waits for the next round.
                ssize_t n = bytes.empty() ? 0 : write(master_, bytes.data(), bytes.size());
                if (n < 0) break;
                bytes.erase(0, static_cast<std::size_t>(n));
                if (!bytes.empty()) break;
                outbox_.erase(outbox_.begin());
                changed_.notify_all();
            }
        }
    }
}

void BoardSim::Queue(std::string bytes, milliseconds delay) {
    // The caller holds mutex_. No wake-up is needed, because this runs on the reader thread, which
    // looks at the outbox again before it polls. The sequence number keeps entries with the same
    // due time in order and their keys distinct.
    outbox_.emplace(OutKey{Clock::now() + delay, nextSeq_++}, std::move(bytes));
}

void BoardSim::TakeBytes(const char* bytes, std::size_t count) {
    std::vector<std::string> done;
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        received_.append(bytes, count);
        for (std::size_t i = 0; i < count; ++i) {
            // partial_ outlives the call, so a line end split between two reads is still found:
            // "Ver\r" followed by "\nX" gives the line "Ver" and leaves "X". With an empty line
            // end no line is ever completed.
            partial_ += bytes[i];
            if (lineEnd_.empty() || partial_.size() < lineEnd_.size() ||
                partial_.compare(partial_.size() - lineEnd_.size(), lineEnd_.size(), lineEnd_) != 0)
                continue;
            std::string line = partial_.substr(0, partial_.size() - lineEnd_.size());
            partial_.clear();
            if (!line.empty() && line[0] == '\x02') line.erase(0, 1);

            // Queued before the reply, so with equal due times the lower sequence number sends it
            // first.
            if (ack_) Queue("\x06", milliseconds(0));
            auto rule = rules_.find(line);
            if (rule != rules_.end())
                Queue(rule->second.first, rule->second.second);
            else if (version_ && (line == "Version" || line == "Ver"))
                Queue(kVersionReply, milliseconds(0));
            done.push_back(std::move(line));
        }
        // Copied under the lock but called without it, so a handler may use Reply or Received
        // without a deadlock. Send is different: it would wait for the very thread the handler is
        // running on.
        handler = onLine_;
        changed_.notify_all();
    }
    if (done.empty()) return;
    // The handler runs before the lines count, so a test that waited for
    // them also sees what its handler did.
    if (handler)
        for (const std::string& line : done) handler(line);
    std::lock_guard lock(mutex_);
    lines_.insert(lines_.end(), done.begin(), done.end());
    changed_.notify_all();
}

// ---- record

std::string BoardSim::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> BoardSim::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> BoardSim::Frames(const std::string& delimiter) const {
    std::string all = Received();
    std::vector<std::string> frames;
    // An empty delimiter would match at every start without moving on, and the loop would not end.
    if (delimiter.empty()) return frames;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find(delimiter, start)) != std::string::npos; start = end + delimiter.size())
        frames.push_back(all.substr(start, end - start));
    return frames;
}

void BoardSim::ClearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
    partial_.clear();
    lines_.clear();
}

bool BoardSim::WaitBytes(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The count covers everything since the last ClearReceived, not just bytes that arrive during
    // the wait. If enough are there already, it returns at once.
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool BoardSim::WaitFor(const std::string& text, milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.find(text) != std::string::npos; });
}

bool BoardSim::WaitLines(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

// ---- script

void BoardSim::SetLineEnd(const std::string& end) {
    std::lock_guard lock(mutex_);
    lineEnd_ = end;
    // Bytes received under the old line end do not become the start of the next line.
    partial_.clear();
}

void BoardSim::Reply(const std::string& request, const std::string& reply, milliseconds delay) {
    std::lock_guard lock(mutex_);
    rules_[request] = {reply, delay};
}

void BoardSim::ClearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void BoardSim::SetAckEachLine(bool on) {
    std::lock_guard lock(mutex_);
    ack_ = on;
}

void BoardSim::SetAnswerVersion(bool on) {
    std::lock_guard lock(mutex_);
    version_ = on;
}

void BoardSim::OnLine(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    onLine_ = std::move(handler);
}

// ---- line

bool BoardSim::Send(const std::string& bytes) {
    std::unique_lock lock(mutex_);
    if (hungUp_ || stop_) return false;
    // The key is kept to recognise this entry in the outbox later. Being due now, it still goes
    // behind entries that were due earlier.
    OutKey key{Clock::now(), nextSeq_++};
    outbox_.emplace(key, bytes);
    lock.unlock();
    Wake();
    lock.lock();
    // The entry disappears when it is fully written, but also when HangUp clears the outbox, hence
    // the second test. After a time-out the entry stays queued and may still be sent.
    return changed_.wait_for(lock, std::chrono::seconds(2), [&] { return outbox_.count(key) == 0; }) && !hungUp_;
}

BoardSim::LineSettings BoardSim::Settings() const {
    std::lock_guard lock(mutex_);
    LineSettings line;
    // After HangUp nothing is read, and the defaults come back with a speed of 0.
    if (master_ >= 0) ptyline::Read(master_, rdev_, line);
    return line;
}

void BoardSim::SetCookedLine() {
    std::lock_guard lock(mutex_);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return;
    t.c_iflag = BRKINT | ICRNL | IXON | IXOFF;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    // Flags are added here rather than assigned, so the character size and speed already set are
    // kept.
    t.c_cflag |= CRTSCTS | HUPCL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &t);
}
