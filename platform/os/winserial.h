// Windows-style serial port services on termios.
//
// Port names: a name containing "/" is a device path. Otherwise a leading "\\.\"
// is dropped and the name is looked up as an entry of the folder named by the
// environment variable KVX5_PORT_DIR when it is set (case-insensitively, as
// Windows port names); when it is not set, "COMn" is the n-th device of the
// sorted /dev/ttyACM* followed by the sorted /dev/ttyUSB*.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os {

using HANDLE = std::intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Resolves a port name to a device path by the rule above; "" when it names nothing.
std::string ResolvePortName(const std::string& name);

// The board devices of devDir in COM order: ttyACM<n> then ttyUSB<n>, each by
// number (ttyACM2 before ttyACM10), as full paths. COMn is entry n-1.
std::vector<std::string> ListBoardDevices(const std::string& devDir = "/dev");

// Opens the port exclusively (O_NOCTTY, non-blocking, TIOCEXCL and flock), raw
// mode. Returns INVALID_HANDLE_VALUE when the name resolves to nothing, to a file
// that is not a terminal, or to a device that another program holds.
HANDLE CreateFileA(const std::string& name);
bool CloseHandle(HANDLE h);

// Queue sizes are advisory here; the call checks the handle.
bool SetupComm(HANDLE h, std::uint32_t inQueue, std::uint32_t outQueue);

inline constexpr std::uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2;
inline constexpr std::uint8_t ONESTOPBIT = 0, TWOSTOPBITS = 2;
inline constexpr std::uint32_t DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1;
inline constexpr std::uint32_t RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1;

struct DCB {
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = NOPARITY;
    std::uint8_t StopBits = ONESTOPBIT;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    std::uint32_t fDtrControl = DTR_CONTROL_DISABLE;
    std::uint32_t fRtsControl = RTS_CONTROL_DISABLE;
    bool fOutX = false;
    bool fInX = false;
    bool fAbortOnError = false;
};

// Reads the line settings from the driver.
bool GetCommState(HANDLE h, DCB& dcb);
// Applies the settings; any baud rate (56000 and 76800 included) is set through
// termios2 BOTHER. DTR and RTS follow fDtrControl / fRtsControl.
bool SetCommState(HANDLE h, const DCB& dcb);

struct COMSTAT {
    std::uint32_t cbInQue = 0;
    std::uint32_t cbOutQue = 0;
};

inline constexpr std::uint32_t CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004,
                               CE_FRAME = 0x0008, CE_BREAK = 0x0010, CE_IOE = 0x0400;

// errors: increase of the driver's error counters since the last call (frame,
// parity, overrun, break, buffer overrun) where the driver keeps them; a device
// that is gone (POLLHUP, POLLERR, EIO, ENXIO) gives CE_IOE. stat: FIONREAD.
// Returns false when the handle is not an open port.
bool ClearCommError(HANDLE h, std::uint32_t& errors, COMSTAT* stat);

// Synchronous read of at most len bytes of what is queued; never blocks.
bool ReadFile(HANDLE h, void* buffer, std::uint32_t len, std::uint32_t& read);
// Synchronous write: returns when the driver has taken the bytes (or failed).
bool WriteFile(HANDLE h, const void* buffer, std::uint32_t len, std::uint32_t& written);

inline constexpr int SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6;
bool EscapeCommFunction(HANDLE h, int func);

// Blocks until the port has input, the device is gone, or timeoutMs passed.
// Returns true when there is something to look at (input or a hang-up).
bool WaitCommInput(HANDLE h, int timeoutMs);

// Lets another thread cut a WaitCommInput short (a termination request).
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    void Signal();
    int Fd() const { return fd_; }

private:
    int fd_;
};

// As above, and also returns (false) when wake has been signalled.
bool WaitCommInput(HANDLE h, int timeoutMs, const WakeEvent& wake);

}  // namespace os
