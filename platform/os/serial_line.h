// Line settings through the kernel's termios2 interface. Kept apart from
// winserial.cpp because <asm/termbits.h> clashes with <termios.h>.
#pragma once

#include <cstdint>

namespace os::detail {

struct LineSetup {
    std::uint32_t baud = 0;      // bits per second, any value
    std::uint8_t dataBits = 8;   // 5..8
    std::uint8_t parity = 0;     // 0 none, 1 odd, 2 even
    bool twoStopBits = false;
    bool ctsFlow = false;        // CRTSCTS
    bool xonOutput = false;      // IXON
    bool xonInput = false;       // IXOFF
    bool checkParity = false;    // INPCK
};

// Raw 8-bit line without echo or translation, receiver on, modem lines
// ignored; a read waits for at least one byte (EAGAIN on a non-blocking fd).
bool MakeRawLine(int fd);

bool ReadLineSetup(int fd, LineSetup& setup);
// The rate goes out as BOTHER, so rates outside the B-constant table work.
bool WriteLineSetup(int fd, const LineSetup& setup);

}  // namespace os::detail
