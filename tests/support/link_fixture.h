// What every test of the board link needs, with or without the windows:
// pumping the GUI thread's events while waiting for a state, and the serial
// settings as the settings file gives them by default.
#pragma once

#include <cstdint>

#include "K_Com.h"
#include "os/winbase.h"
#include "vcl/controls.h"

// The tool's names.
using namespace kvx5;

// Runs the GUI thread's events until the condition holds or ms have passed.
template <class Pred>
bool PumpUntil(Pred pred, int ms = 3000) {
    std::uint32_t start = os::GetTickCount();
    while (!pred()) {
        if (os::GetTickCount() - start > static_cast<std::uint32_t>(ms)) return false;
        Application->WaitMessages(5);
    }
    return true;
}

inline void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

// The settings file's defaults, on COM1.
inline void DefaultComPara() {
    ComPara.PortName = "COM1";
    ComPara.BaudRate = 57600;
    ComPara.ByteSize = 8;
    ComPara.StopBits = 1;
    ComPara.Parity = "NONE";
    ComPara.SendHead = "無し";
    ComPara.SendDlmt = "CRLF";
    ComPara.RecvDlmt = "CRLF";
    ComPara.RecvTout = 100;
}
