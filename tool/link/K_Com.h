// Board link: serial settings, the settings file, the port, framing, the reply
// wait, the receive thread and the settings dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "os/winserial.h"
#include "vcl/thread.h"

namespace kvx5 {

// A flag that both threads read and write; copying takes its current value, so
// the settings record can be copied whole.
class AtomicFlag {
public:
    AtomicFlag(bool v = false) : v_(v) {}
    AtomicFlag(const AtomicFlag& o) : v_(o.v_.load()) {}
    AtomicFlag& operator=(const AtomicFlag& o) {
        v_ = o.v_.load();
        return *this;
    }
    AtomicFlag& operator=(bool v) {
        v_ = v;
        return *this;
    }
    operator bool() const { return v_.load(); }

private:
    std::atomic<bool> v_;
};

struct RS232C {
    std::string PortName;
    std::int32_t BaudRate = 0;
    std::int32_t ByteSize = 0;
    std::int32_t StopBits = 0;
    std::string Parity;
    std::string SendHead;
    std::string SendDlmt;
    std::string RecvDlmt;
    std::uint32_t RecvTout = 0;
    AtomicFlag PortOpen;
    AtomicFlag ThreadRunning;
    AtomicFlag PortError;
};

extern RS232C ComPara;
extern bool PortNotify;
extern std::int32_t HRange;
extern std::int32_t WRange;
extern std::int32_t LTime;
extern bool RecvAck;

void ReadSettings();
void WriteSettings();
std::string SettingsPath();

// What the board link shows the operator, and where: the main window
// implements it. While none is set the link shows none of this.
class TLinkView {
public:
    // The port's name; closed: the port did not open or was lost.
    virtual void ShowPort(const std::string& name, bool closed) = 0;
    // A note about a send (a short write).
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void ShowSettingsNotWritten(const std::string& path) = 0;
    // A finished line from the board, its control bytes made visible.
    virtual void ShowReceivedLine(const std::string& text) = 0;
    // Tells the operator, and returns when the operator has taken note.
    virtual void ShowPortLost(const std::string& message) = 0;

protected:
    ~TLinkView() = default;
};

extern TLinkView* LinkView;

class TRecvThread;

extern os::HANDLE PortHandle;
// The running receive thread; null once it has been asked to stop or has
// failed, since from then on it may free itself at any moment.
extern TRecvThread* RecvThread;

bool OpenPort(bool startThread);
void ClosePort();
void SendCommand(const std::string& text);
bool WaitAck(std::uint32_t ms);
void ShowPortName();
std::string GetSendHead();
std::string GetSendDlmt();
int SendHeadIndex(const std::string& word);
int SendDlmtIndex(const std::string& word);
int RecvDlmtIndex(const std::string& word);
std::string CountText(std::int32_t n);
// Lowers DTR and RTS and closes PortHandle; the results do not matter.
void ReleasePortHandle();

class TRecvThread : public TThread {
public:
    TRecvThread();

    unsigned char RecvBuf[4097] = {};
    int RecvCount = 0;
    int DlmtMode = 0;
    std::uint32_t LastTick = 0;

    void PollPort();
    void FlushLine();
    void CloseOnError();
    // Cuts the wait between polls short, so a termination request is seen at once.
    void WakeUp() { wake_.Signal(); }

protected:
    void Execute() override;

private:
    // The worker's own copy: PortHandle itself belongs to the GUI thread.
    os::HANDLE handle_;
    os::WakeEvent wake_;
    // How long the worker may wait before the next poll: set by each poll on
    // the GUI thread from the pending line's time-out.
    std::atomic<int> nextWaitMs_{0};
};

// The display text of a received line: control bytes as " XXh".
std::string DisplayText(const unsigned char* bytes, int count);

}  // namespace kvx5
