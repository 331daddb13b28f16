#include "K_Com.h"

#include "os/winbase.h"
#include "vcl/controls.h"
#include "vcl/inifiles.h"
#include "vcl/sysutils.h"

#include <algorithm>
#include <utility>

namespace kvx5 {

RS232C ComPara;
// While false, OpenPort shows neither the failure box nor the port name. ReadSettings turns it
// off.
bool PortNotify = true;
std::int32_t HRange = 0;
std::int32_t WRange = 0;
std::int32_t LTime = 500000;
// WaitAck only reads this flag. One left true from an earlier answer would end the next wait at
// once.
bool RecvAck = false;

// Not reset on closing, so test ComPara.PortOpen and not this value to learn whether the port is
// open.
os::HANDLE PortHandle = os::INVALID_HANDLE_VALUE;
TRecvThread* RecvThread = nullptr;

TLinkView* LinkView = nullptr;

// ---------------------------------------------------------------- settings file

std::string SettingsPath() { return ChangeFileExt(Application->ExeName, ".ini"); }

// Call it only with the port closed: it clears PortOpen, and ClosePort would then return at once
// without releasing the handle.
void ReadSettings() {
    TIniFile ini(SettingsPath());
    ComPara.PortName = ini.ReadString("COMPORT", "PortName", "COM1");
    ComPara.BaudRate = ini.ReadInteger("COMPORT", "BaudRate", 57600);
    ComPara.ByteSize = ini.ReadInteger("COMPORT", "ByteSize", 8);
    ComPara.StopBits = ini.ReadInteger("COMPORT", "StopBits", 1);
    ComPara.Parity = ini.ReadString("COMPORT", "Parity__", "NONE");
    ComPara.SendHead = ini.ReadString("COMPORT", "SendHead", "無し");
    ComPara.SendDlmt = ini.ReadString("COMPORT", "SendDlmt", "CRLF");
    ComPara.RecvDlmt = ini.ReadString("COMPORT", "RecvDlmt", "CRLF");
    ComPara.RecvTout = static_cast<std::uint32_t>(ini.ReadInteger("COMPORT", "RecvTout", 100));
    HRange = ini.ReadInteger("WAVE", "H_Range_", 20);
    WRange = ini.ReadInteger("WAVE", "W_Range_", 15);
    LTime = ini.ReadInteger("WAVE", "L_Time__", 500000);
    ComPara.PortOpen = false;
    ComPara.ThreadRunning = false;
    PortNotify = false;
    // A stored 0 is treated like a missing key, so neither range is ever 0 after reading.
    if (HRange == 0) HRange = 20;
    if (WRange == 0) WRange = 15;
}

void WriteSettings() {
    std::string path = SettingsPath();
    try {
        TIniFile ini(path);
        ini.WriteString("COMPORT", "PortName", ComPara.PortName);
        ini.WriteInteger("COMPORT", "BaudRate", ComPara.BaudRate);
        ini.WriteInteger("COMPORT", "ByteSize", ComPara.ByteSize);
        ini.WriteInteger("COMPORT", "StopBits", ComPara.StopBits);
        ini.WriteString("COMPORT", "Parity__", ComPara.Parity);
        ini.WriteString("COMPORT", "SendHead", ComPara.SendHead);
        ini.WriteString("COMPORT", "SendDlmt", ComPara.SendDlmt);
        ini.WriteString("COMPORT", "RecvDlmt", ComPara.RecvDlmt);
        ini.WriteInteger("COMPORT", "RecvTout", static_cast<std::int32_t>(ComPara.RecvTout));
        ini.WriteInteger("WAVE", "H_Range_", HRange);
        ini.WriteInteger("WAVE", "W_Range_", WRange);
        ini.WriteInteger("WAVE", "L_Time__", LTime);
    } catch (const Exception&) {
        if (LinkView) LinkView->ShowSettingsNotWritten(path);
    }
}

// ---------------------------------------------------------------- framing words

std::string GetSendHead() { return ComPara.SendHead == "STX" ? std::string("\x02") : std::string(); }

// An unknown word gives an empty delimiter, so the text goes out without an ending.
std::string GetSendDlmt() {
    const std::string& d = ComPara.SendDlmt;
    if (d == "ETX") return "\x03";
    if (d == "CR") return "\r";
    if (d == "LF") return "\n";
    if (d == "CRLF") return "\r\n";
    return {};
}

int SendHeadIndex(const std::string& word) { return word == "STX" ? 1 : 0; }

int SendDlmtIndex(const std::string& word) {
    if (word == "ETX") return 1;
    if (word == "CR") return 2;
    if (word == "LF") return 3;
    if (word == "CRLF") return 4;
    return 0;
}

int RecvDlmtIndex(const std::string& word) { return SendDlmtIndex(word); }

std::string CountText(std::int32_t n) { return IntToStr(n); }

// ---------------------------------------------------------------- port

namespace {

// A rate outside the list is replaced, not refused: 300 becomes 56000.
std::uint32_t DcbBaudRate(std::int32_t rate) {
    switch (rate) {
        case 1200: case 2400: case 4800: case 9600: case 19200: case 38400:
        case 56000: case 57600: case 76800: case 115200:
            return static_cast<std::uint32_t>(rate);
        default:
            return 56000;
    }
}

}  // namespace

bool OpenPort(bool startThread) {
    ClosePort();
    std::string device = ComPara.PortName.size() <= 4 ? ComPara.PortName : "\\\\.\\" + ComPara.PortName;
    PortHandle = os::CreateFileA(device);
    if (PortHandle == os::INVALID_HANDLE_VALUE) {
        if (PortNotify) Application->MessageBox("INVALID HANDLE", "Comm Open", MB_OK | MB_ICONEXCLAMATION);
        if (LinkView) LinkView->ShowPort(ComPara.PortName, true);
        ComPara.PortError = true;
        ComPara.PortOpen = false;
        ComPara.ThreadRunning = false;
        return false;
    }
    os::SetupComm(PortHandle, 8192, 8192);
    os::DCB dcb;
    os::GetCommState(PortHandle, dcb);
    dcb.BaudRate = DcbBaudRate(ComPara.BaudRate);
    dcb.ByteSize = ComPara.ByteSize == 8 ? 8 : 7;
    dcb.StopBits = ComPara.StopBits == 1 ? os::ONESTOPBIT : os::TWOSTOPBITS;
    dcb.Parity = ComPara.Parity == "ODD" ? os::ODDPARITY : ComPara.Parity == "EVEN" ? os::EVENPARITY : os::NOPARITY;
    dcb.fOutxCtsFlow = false;
    dcb.fOutxDsrFlow = false;
    dcb.fDtrControl = os::DTR_CONTROL_DISABLE;
    dcb.fRtsControl = os::RTS_CONTROL_DISABLE;
    dcb.fOutX = false;
    dcb.fInX = false;
    os::SetCommState(PortHandle, dcb);
    ComPara.PortOpen = true;
    if (startThread) RecvThread = new TRecvThread();
    if (PortNotify) ShowPortName();
    return true;
}

void ClosePort() {
    if (!ComPara.PortOpen) return;
    if (ComPara.ThreadRunning) {
        // Once asked to stop, the thread may end and free itself at any moment:
        // it is let go of and woken first, and the request is the last touch.
        // (A close nested in the wait below finds it let go of already.)
        if (TRecvThread* thread = std::exchange(RecvThread, nullptr)) {
            thread->WakeUp();
            thread->Terminate();
        }
        // The thread's pending poll runs here; the thread then sees the request.
        while (ComPara.ThreadRunning) Application->WaitMessages(5);
    }
    if (ComPara.PortOpen) ReleasePortHandle();
    ComPara.PortOpen = false;
    ComPara.ThreadRunning = false;
    ComPara.PortError = false;
}

void SendCommand(const std::string& text) {
    if (!ComPara.PortOpen) return;
    std::string frame = GetSendHead() + text + GetSendDlmt();
    std::uint32_t errors = 0;
    os::COMSTAT stat;
    if (!os::ClearCommError(PortHandle, errors, &stat)) errors = os::CE_IOE;
    if (errors != 0) {
        ShowMessage("Send ClearCommError dwErrorMask != 0");
        ComPara.PortError = true;
        // The receive thread closes the port after its next poll; let it poll
        // now. A thread already asked to stop is no longer held (ClosePort).
        if (RecvThread) RecvThread->WakeUp();
        return;
    }
    std::uint32_t written = 0;
    if (!os::WriteFile(PortHandle, frame.data(), static_cast<std::uint32_t>(frame.size()), written)) written = 0;
    if (written != frame.size()) {
        if (LinkView)
            LinkView->ShowNotice("sendLen:" + CountText(static_cast<std::int32_t>(frame.size())) +
                                 " ResultLen:" + CountText(static_cast<std::int32_t>(written)));
    }
}

bool WaitAck(std::uint32_t ms) {
    std::uint32_t start = os::GetTickCount();
    if (RecvAck) return true;
    Application->ProcessMessages();
    for (;;) {
        // A reply that any pump of the wait has handled counts, even when that
        // pump ran past the deadline: it came in time.
        if (RecvAck) return true;
        std::uint32_t elapsed = os::GetTickCount() - start;
        if (elapsed > ms) return false;
        // Sleep until an event (a receive poll included) or the deadline.
        Application->WaitMessages(static_cast<int>(std::min<std::uint32_t>(ms - elapsed + 1, 50)));
    }
}

// Leaves PortHandle and the ComPara flags as they are; the caller resets the flags, as ClosePort
// does.
void ReleasePortHandle() {
    os::EscapeCommFunction(PortHandle, os::CLRDTR);
    os::EscapeCommFunction(PortHandle, os::CLRRTS);
    os::CloseHandle(PortHandle);
}

void ShowPortName() {
    if (LinkView) LinkView->ShowPort(ComPara.PortName, false);
}

}  // namespace kvx5
