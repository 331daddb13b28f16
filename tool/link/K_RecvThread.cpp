// The receive thread: requests polls of the port on the GUI thread, cuts the
// bytes into lines and watches the link.
#include "K_Com.h"
#include "os/winbase.h"
#include "vcl/sysutils.h"

#include <algorithm>

namespace kvx5 {

namespace {

// Between polls the thread sleeps until input arrives, a termination request
// wakes it, or the pending line's time-out is due; with no pending line it
// still looks at the port now and then.
constexpr int kIdleWaitMs = 100;

}  // namespace

TRecvThread::TRecvThread() : TThread(true), handle_(PortHandle) {
    Priority = tpIdle;
    FreeOnTerminate = true;
    RecvCount = 0;
    DlmtMode = RecvDlmtIndex(ComPara.RecvDlmt);
    ComPara.PortError = false;
    ComPara.ThreadRunning = true;
    Resume();
}

void TRecvThread::Execute() {
    // Every wait is followed by a poll: a request that comes while the thread
    // waits finds, as when polls follow each other without a pause, one poll
    // still to run.
    if (!Terminated()) {
        for (;;) {
            Synchronize([this] { PollPort(); });
            if (ComPara.PortError) break;
            if (Terminated()) break;
            os::WaitCommInput(handle_, nextWaitMs_, wake_);
        }
    }
    if (ComPara.PortError) {
        Synchronize([this] { CloseOnError(); });
    } else {
        ComPara.ThreadRunning = false;
    }
    WakeMainThread();
}

void TRecvThread::PollPort() {
    std::uint32_t errors = 0;
    os::COMSTAT stat;
    // A port whose device has gone takes the same road as a line error.
    if (!os::ClearCommError(PortHandle, errors, &stat)) errors = os::CE_IOE;
    if (errors != 0) {
        ComPara.PortError = true;
        return;
    }
    std::uint32_t n = stat.cbInQue;
    if (n > 0) {
        // Exactly the bytes queued now, taken in one read and handled one by one.
        std::string chunk(n, '\0');
        std::uint32_t got = 0;
        if (!os::ReadFile(PortHandle, chunk.data(), n, got)) got = 0;
        for (std::uint32_t i = 0; i < got; ++i) {
            unsigned char b = static_cast<unsigned char>(chunk[i]);
            bool complete = false;
            if (b == 0x06) {
                RecvAck = true;
            } else {
                RecvBuf[RecvCount++] = b;
                if (RecvCount > 4096) complete = true;
                if (b == 0x00 && RecvCount > 10 && RecvBuf[RecvCount - 2] == 0 && RecvBuf[RecvCount - 3] == 0) {
                    ComPara.PortError = true;
                    return;
                }
                switch (DlmtMode) {
                    case 1: if (b == 0x03) complete = true; break;
                    case 2: if (b == 0x0D) complete = true; break;
                    case 3: if (b == 0x0A) complete = true; break;
                    case 4:
                        if (b == 0x0A && RecvCount >= 2 && RecvBuf[RecvCount - 2] == 0x0D) {
                            RecvCount -= 2;
                            if (RecvCount == 0) RecvBuf[RecvCount++] = ' ';
                            complete = true;
                        }
                        break;
                    default: break;
                }
            }
            if (complete) FlushLine();
            LastTick = os::GetTickCount();
        }
    }
    std::uint32_t silent = os::GetTickCount() - LastTick;
    if (RecvCount > 0 && silent > ComPara.RecvTout) FlushLine();
    int wait = kIdleWaitMs;
    if (RecvCount > 0) {
        // Due once the silence exceeds the time-out: one tick past it.
        std::uint64_t due = static_cast<std::uint64_t>(ComPara.RecvTout) + 1 - silent;
        wait = static_cast<int>(std::clamp<std::uint64_t>(due, 1, kIdleWaitMs));
    }
    nextWaitMs_ = wait;
}

std::string DisplayText(const unsigned char* bytes, int count) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count) + 16);
    bool afterControl = false;
    for (int i = 0; i < count; ++i) {
        unsigned char b = bytes[i];
        if (b < 0x20 || b == 0x7F) {
            text += ' ';
            text += hex[b >> 4];
            text += hex[b & 0x0F];
            text += 'h';
            afterControl = true;
        } else {
            if (afterControl) {
                text += ' ';
                afterControl = false;
            }
            text += static_cast<char>(b);
        }
    }
    return text;
}

void TRecvThread::FlushLine() {
    std::string text = DisplayText(RecvBuf, RecvCount);
    RecvCount = 0;
    if (text.find("K-VX5") != std::string::npos) RecvAck = true;
    if (LinkView) LinkView->ShowReceivedLine(text);
    if (text.find("Kr:") != std::string::npos) RecvAck = true;
}

void TRecvThread::CloseOnError() {
    // The thread frees itself right after this call: nobody may wake it later.
    if (RecvThread == this) RecvThread = nullptr;
    if (LinkView) LinkView->ShowPort(ComPara.PortName, true);
    ReleasePortHandle();
    ComPara.PortOpen = false;
    ComPara.ThreadRunning = false;
    ComPara.PortError = false;
    if (LinkView) LinkView->ShowPortLost(ComPara.PortName + " が閉じられました。\n通信設定をやり直して下さい。");
}

}  // namespace kvx5
