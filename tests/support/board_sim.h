// A K-VX5 board on a pseudo-terminal, for tests and for trying the tool
// without hardware.
//
// The simulator owns the master side and links the slave device as <dir>/<name>
// (for example $KVX5_PORT_DIR/COM3), so the tool opens it by port name. A
// reader thread records every byte the tool writes and answers by script;
// by default the board is silent.
//
// The simulator keeps a descriptor of the slave open for its whole life, so
// the tool may close and reopen the port as often as it likes. Bytes sent
// while the tool has the port closed wait in the line until it is opened again.
#pragma once

// <chrono> itself is left out: its C++20 part holds a character Shift-JIS lacks,
// and the tests compile their literals as Shift-JIS; <thread> brings durations.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A temporary folder for port links; KVX5_PORT_DIR points at it while the
// object lives, and gets its old value (or none) back afterwards.
class PortDir {
public:
    PortDir();
    ~PortDir();
    PortDir(const PortDir&) = delete;
    PortDir& operator=(const PortDir&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool hadOld_ = false;
    std::string old_;
};

class BoardSim {
public:
    using milliseconds = std::chrono::milliseconds;

    // What the line is set to, as the board would have to be set to talk.
    struct LineSettings {
        std::uint32_t baud = 0;
        int dataBits = 8;
        char parity = 'N';  // 'N', 'O' or 'E'
        int stopBits = 1;
        bool hardwareFlow = false;  // RTS/CTS
        bool softwareFlow = false;  // XON/XOFF in either direction

        bool operator==(const LineSettings&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const LineSettings& line);
    };

    // What "Version" and "Ver" get when SetAnswerVersion(true).
    static constexpr const char* kVersionReply = "K-VX5 Ver.1.00\r\n";

    // Opens the pty and links it as dir/name, replacing a stale link of that
    // name. Throws std::runtime_error when it cannot.
    BoardSim(const std::string& dir, const std::string& name);
    ~BoardSim();
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    const std::string& LinkPath() const { return link_; }
    const std::string& DevicePath() const { return device_; }

    // ---- what the tool wrote (all calls are thread-safe)

    std::string Received() const;
    // Request lines: the bytes between line ends (see SetLineEnd), the line
    // end removed and a leading STX (0x02) dropped.
    std::vector<std::string> Lines() const;
    // The record cut at each delimiter, delimiter removed; bytes after the
    // last delimiter are not a frame yet.
    std::vector<std::string> Frames(const std::string& delimiter) const;
    // Forgets the record, the lines and a partly received line.
    void ClearReceived();

    // Each waits until the condition holds or the time-out has passed, and
    // says whether it holds.
    bool WaitBytes(std::size_t count, milliseconds timeout) const;
    bool WaitFor(const std::string& text, milliseconds timeout) const;
    bool WaitLines(std::size_t count, milliseconds timeout) const;

    // ---- script; rules take effect for lines completed after the call

    // The bytes that end a request line; "\r\n" by default, "" for none.
    void SetLineEnd(const std::string& end);
    // Answers a request line equal to `request` with `reply`, after `delay`
    // (other traffic goes on meanwhile). A later rule for the same request
    // replaces the earlier one.
    void Reply(const std::string& request, const std::string& reply, milliseconds delay = milliseconds(0));
    void ClearRules();
    // Sends 0x06 for every request line, before any reply to it.
    void SetAckEachLine(bool on);
    // Answers "Version" and "Ver" with kVersionReply, unless a Reply rule
    // covers the request.
    void SetAnswerVersion(bool on);
    // Called on the reader thread with each request line, after its replies
    // have been queued and before the line shows in Lines().
    void OnLine(std::function<void(const std::string& line)> handler);

    // ---- the board's side of the line

    // Sends bytes to the tool; returns when the pty has taken them (false
    // after HangUp, or when they were not taken within 2 s).
    bool Send(const std::string& bytes);
    // Closes the master and removes the link, as a board that is unplugged:
    // the tool's open port reports a hang-up from then on, and the name no
    // longer opens. The record stays readable.
    void HangUp();
    bool HungUp() const;

    // The settings the tool gave the line. Speed, stop bits and flow control
    // are read from the kernel. A pty drops data bits and parity (it always
    // shows 8 bits without parity), so those two are the ones of the last
    // setting request made on this line with ioctl(); until there is one,
    // the kernel's.
    LineSettings Settings() const;
    // Puts the line into a terminal's usual state: echo, line editing, CR/LF
    // translation, signal keys, XON/XOFF and RTS/CTS flow. Opening the port
    // must undo all of it.
    void SetCookedLine();

private:
    using Clock = std::chrono::steady_clock;
    using OutKey = std::pair<Clock::time_point, std::uint64_t>;

    void Run();
    void Wake();
    void Stop();
    void TakeBytes(const char* bytes, std::size_t count);
    void Queue(std::string bytes, milliseconds delay);

    std::string link_;
    std::string device_;
    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    unsigned long long rdev_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::string partial_;
    std::vector<std::string> lines_;
    std::string lineEnd_ = "\r\n";
    std::map<std::string, std::pair<std::string, milliseconds>> rules_;
    bool ack_ = false;
    bool version_ = false;
    std::function<void(const std::string&)> onLine_;
    std::map<OutKey, std::string> outbox_;
    std::uint64_t nextSeq_ = 0;
    bool stop_ = false;
    bool hungUp_ = false;

    std::thread reader_;
};
