/*
 * Reads and changes the settings of an open serial descriptor through the termios2 ioctls. Each
 * function fetches the current settings first, and the two that write change only their own bits
 * and send the whole structure back. MakeRawLine clears parity and flow control, so it has to run
 * before WriteLineSetup, or it would undo them. The descriptor stays open and belongs to the
 * caller.
 */
#include "os/serial_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace os::detail {

namespace {

bool Get(int fd, termios2& t) {
    int r;
    do {
        r = ioctl(fd, TCGETS2, &t);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

bool Set(int fd, const termios2& t) {
    int r;
    do {
        r = ioctl(fd, TCSETS2, &t);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

}  // namespace

bool MakeRawLine(int fd) {
    termios2 t{};
    if (!Get(fd, t)) return false;
    // What cfmakeraw does, on the termios2 layout.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // With HUPCL cleared, closing the port does not drop the modem control lines.
    t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return Set(fd, t);
}

bool ReadLineSetup(int fd, LineSetup& setup) {
    termios2 t{};
    if (!Get(fd, t)) return false;
    // The kernel fills c_ospeed for B-constant rates too.
    setup.baud = t.c_ospeed;
    // CSIZE masks a small number, not independent flags, so the masked value is compared as a
    // whole.
    switch (t.c_cflag & CSIZE) {
        case CS5: setup.dataBits = 5; break;
        case CS6: setup.dataBits = 6; break;
        case CS7: setup.dataBits = 7; break;
        default: setup.dataBits = 8; break;
    }
    // PARODD counts only when PARENB is set; CS7 with PARENB alone reads back as 7 data bits,
    // parity 2.
    if (!(t.c_cflag & PARENB))
        setup.parity = 0;
    else
        setup.parity = (t.c_cflag & PARODD) ? 1 : 2;
    setup.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    setup.ctsFlow = (t.c_cflag & CRTSCTS) != 0;
    setup.xonOutput = (t.c_iflag & IXON) != 0;
    setup.xonInput = (t.c_iflag & IXOFF) != 0;
    setup.checkParity = (t.c_iflag & INPCK) != 0;
    return true;
}

bool WriteLineSetup(int fd, const LineSetup& setup) {
    // Refused before the line is touched; the range check also keeps the kSize index within 0 to
    // 3.
    if (setup.baud == 0 || setup.dataBits < 5 || setup.dataBits > 8 || setup.parity > 2) return false;
    termios2 t{};
    if (!Get(fd, t)) return false;
    // The input rate has its own copy of the rate field, IBSHIFT bits higher. Both become BOTHER,
    // so the kernel takes the plain numbers in c_ospeed and c_ispeed.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = setup.baud;
    t.c_ispeed = setup.baud;

    static constexpr tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
    // Cleared first because the lines below only add bits. A leftover CMSPAR would turn odd parity
    // into mark parity.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= kSize[setup.dataBits - 5] | CLOCAL | CREAD;
    if (setup.parity == 1) t.c_cflag |= PARENB | PARODD;
    if (setup.parity == 2) t.c_cflag |= PARENB;
    if (setup.twoStopBits) t.c_cflag |= CSTOPB;
    if (setup.ctsFlow) t.c_cflag |= CRTSCTS;

    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (setup.xonOutput) t.c_iflag |= IXON;
    if (setup.xonInput) t.c_iflag |= IXOFF;
    if (setup.checkParity) t.c_iflag |= INPCK;
    return Set(fd, t);
}

}  // namespace os::detail
