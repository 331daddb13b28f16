// The serial port services against a board simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board_sim.h"
#include "os/winbase.h"
#include "os/winserial.h"

namespace {

using namespace std::chrono_literals;

// Checks the port calls from end to end: names, opening, line settings, bytes, waiting and
// hang-up. The simulator stands in a port folder as COM3 and holds the other end of the line, so a
// test acts on one side and looks at the other: what is written to the handle shows in the
// simulator's record, and what the simulator sends is read from the handle. Bytes cross at some
// later moment, so tests wait with WaitFor, WaitBytes or WaitCommInput before they compare.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// The temporary stream creates or empties the file and closes it at the end of the statement, so
// the text can be read as soon as Touch returns.
void Touch(const std::string& path, const std::string& text = "") { std::ofstream(path) << text; }

// Reads until count bytes came or ms passed, waiting on the port between reads.
std::string ReadFor(os::HANDLE h, std::size_t count, std::uint32_t ms = 2000) {
    std::string got;
    std::uint32_t start = os::GetTickCount();
    // An answer may come in pieces, so the loop goes on until the count is reached. A time-out, a
    // failed read or an empty read ends it with what came so far, and the caller's comparison then
    // shows what is lacking.
    while (got.size() < count) {
        std::uint32_t spent = os::GetTickCount() - start;
        if (spent >= ms || !os::WaitCommInput(h, static_cast<int>(ms - spent))) break;
        char buf[512];
        std::uint32_t n = 0;
        if (!os::ReadFile(h, buf, sizeof buf, n) || n == 0) break;
        got.append(buf, n);
    }
    return got;
}

// A short write counts as a failure too: the call must succeed and also report the full length.
bool Write(os::HANDLE h, const std::string& bytes) {
    std::uint32_t written = 0;
    return os::WriteFile(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written) &&
           written == bytes.size();
}

// The defaults give 8 data bits, no parity and one stop bit, so a test names only what it varies.
// Fields not set here, the handshake among them, keep the values a new DCB has.
os::DCB Dcb(std::uint32_t baud, std::uint8_t bits = 8, std::uint8_t parity = os::NOPARITY,
            std::uint8_t stop = os::ONESTOPBIT) {
    os::DCB dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = bits;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    return dcb;
}

class SerialTest : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so the ports are closed while the simulator
    // and its folder still exist.
    void TearDown() override {
        for (os::HANDLE h : opened_) os::CloseHandle(h);
    }

    // Opens a port that the test closes at its end (closing twice is harmless).
    os::HANDLE Open(const std::string& name = "COM3") {
        os::HANDLE h = os::CreateFileA(name);
        if (h != os::INVALID_HANDLE_VALUE) opened_.push_back(h);
        return h;
    }

    // The folder must come first: the simulator is built with its path and is destroyed before it.
    PortDir ports;
    BoardSim sim{ports.Path(), "COM3"};

private:
    std::vector<os::HANDLE> opened_;
};

// ---------------------------------------------------------------- names

TEST_F(SerialTest, NamesResolveInThePortFolder) {
    Touch(ports.Path() + "/COM4");
    struct Case {
        std::string name, path;
    } cases[] = {
        {"COM3", ports.Path() + "/COM3"},
        {"\\\\.\\COM3", ports.Path() + "/COM3"},
        {"COM4", ports.Path() + "/COM4"},  // resolving does not judge the entry
        {"COM9", ""},
        {"com3", ports.Path() + "/COM3"},
        {"\\\\.\\com12", ""},
        {"", ""},
        {"\\\\.\\", ""},
        {"..", ""},
        {sim.DevicePath(), sim.DevicePath()},
        {ports.Path() + "/COM3", ports.Path() + "/COM3"},
        {"/dev/no-such-port", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The device prefix is dropped and case is ignored, so com3 finds the entry COM3. An empty
        // result means no such port, and the name .. gives it too, although every folder has that
        // entry.
        EXPECT_EQ(os::ResolvePortName(c.name), c.path);
    }
}

TEST_F(SerialTest, WithoutAPortFolderComNCountsTheBoardDevices) {
    std::string dev = ports.Path() + "/dev";
    std::filesystem::create_directory(dev);
    // The names are made out of order and include some that must not count: ttyS0 is of another
    // kind, and ttyACM, ttyACMx and ttyUSB have no number.
    for (const char* name : {"ttyUSB1", "ttyACM10", "ttyS0", "ttyUSB0", "ttyACM2", "ttyACM", "ttyACMx", "ttyUSB"})
        Touch(dev + "/" + name);
    // ACM devices come before USB ones, and within a kind the number decides, not the text: as
    // text ttyACM10 would come before ttyACM2.
    EXPECT_EQ(os::ListBoardDevices(dev),
              (std::vector<std::string>{dev + "/ttyACM2", dev + "/ttyACM10", dev + "/ttyUSB0", dev + "/ttyUSB1"}));
    EXPECT_TRUE(os::ListBoardDevices(ports.Path() + "/missing").empty());

    unsetenv("KVX5_PORT_DIR");  // PortDir puts back its own value
    // What is plugged into the machine is not known, so the expected names come from the same
    // listing. COM1 is its first entry and COM3 its third; COM0 and numbers past the end resolve
    // to nothing.
    std::vector<std::string> boards = os::ListBoardDevices();
    EXPECT_EQ(os::ResolvePortName("COM1"), boards.empty() ? "" : boards[0]);
    EXPECT_EQ(os::ResolvePortName("COM0"), "");
    EXPECT_EQ(os::ResolvePortName("COM3"), boards.size() < 3 ? "" : boards[2]);
    EXPECT_EQ(os::ResolvePortName("LPT1"), "");
}

// ---------------------------------------------------------------- opening

TEST_F(SerialTest, OpensByNameAndWithTheDevicePrefix) {
    BoardSim com12(ports.Path(), "COM12");
    os::HANDLE h = Open("\\\\.\\COM12");
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "Ver\r\n"));
    EXPECT_TRUE(com12.WaitFor("Ver\r\n", 2000ms));
    // The empty record on COM3 shows that the bytes went to the port that was named and not to the
    // folder's other entry.
    EXPECT_EQ(sim.Received(), "");
}

TEST_F(SerialTest, WhatCannotBeOpened) {
    Touch(ports.Path() + "/COM4", "not a terminal");
    // The three entries fail for different reasons: COM4 is a plain file, COM5 leads to a device
    // that is no terminal, and COM6 leads nowhere.
    std::filesystem::create_symlink("/dev/null", ports.Path() + "/COM5");
    std::filesystem::create_symlink(ports.Path() + "/gone", ports.Path() + "/COM6");
    // This handle stays open during the loop, so the COM3 in the list is a second open of a port
    // already in use, which has to be refused.
    os::HANDLE held = Open("COM3");
    ASSERT_NE(held, os::INVALID_HANDLE_VALUE);
    for (const char* name : {"COM7", "COM4", "COM5", "COM6", "COM3", "", "/dev/null"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Open(name), os::INVALID_HANDLE_VALUE);
    }
    // The refused second open left the holder's line alone.
    ASSERT_TRUE(Write(held, "still mine"));
    EXPECT_TRUE(sim.WaitFor("still mine", 2000ms));

    EXPECT_TRUE(os::CloseHandle(held));
    EXPECT_NE(Open("COM3"), os::INVALID_HANDLE_VALUE) << "closing releases the port";
}

TEST_F(SerialTest, ThePortWorksAgainAfterReopening) {
    for (const std::string word : {"one", "two", "three"}) {
        SCOPED_TRACE(word);
        os::HANDLE h = Open();
        ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
        ASSERT_TRUE(Write(h, word));
        ASSERT_TRUE(sim.WaitFor(word, 2000ms));
        ASSERT_TRUE(sim.Send("<" + word + ">"));
        EXPECT_EQ(ReadFor(h, word.size() + 2), "<" + word + ">");
        // The port has one holder at a time, so without this close the next round could not open
        // it.
        EXPECT_TRUE(os::CloseHandle(h));
    }
    // The simulator's record runs on across the three openings: closing the port neither ends the
    // simulator nor empties what it received.
    EXPECT_EQ(sim.Received(), "onetwothree");
}

TEST_F(SerialTest, EveryCallRefusesAHandleThatIsNotOpen) {
    os::HANDLE closed = Open();
    ASSERT_NE(closed, os::INVALID_HANDLE_VALUE);
    ASSERT_TRUE(os::CloseHandle(closed));
    // The handles are the invalid value, one that was open and has been closed, zero, and a number
    // that no open in this test returned.
    for (os::HANDLE h : {os::INVALID_HANDLE_VALUE, closed, os::HANDLE(0), os::HANDLE(123456)}) {
        SCOPED_TRACE(h);
        os::DCB dcb;
        // Starting at 99, n shows that a refused read sets the count to zero instead of leaving it
        // alone.
        std::uint32_t errors = 99, n = 99;
        os::COMSTAT stat;
        char buf[4] = {};
        EXPECT_FALSE(os::CloseHandle(h));
        EXPECT_FALSE(os::SetupComm(h, 8192, 8192));
        EXPECT_FALSE(os::GetCommState(h, dcb));
        EXPECT_FALSE(os::SetCommState(h, Dcb(9600)));
        EXPECT_FALSE(os::ClearCommError(h, errors, &stat));
        EXPECT_FALSE(os::ReadFile(h, buf, 4, n));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(os::WriteFile(h, buf, 4, n));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(os::EscapeCommFunction(h, os::CLRDTR));
        EXPECT_FALSE(os::WaitCommInput(h, 0));
    }
}

// ---------------------------------------------------------------- line settings

TEST_F(SerialTest, EveryRateReachesTheLine) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    // The list includes 56000 and 76800, which the usual termios speed constants do not cover.
    // They have to arrive as exact figures, not as the nearest common rate.
    for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 56000u, 57600u, 76800u, 115200u}) {
        SCOPED_TRACE(baud);
        ASSERT_TRUE(os::SetCommState(h, Dcb(baud)));
        EXPECT_EQ(sim.Settings(), (BoardSim::LineSettings{baud, 8, 'N', 1}));
        os::DCB read;
        ASSERT_TRUE(os::GetCommState(h, read));
        EXPECT_EQ(read.BaudRate, baud);
    }
}

TEST_F(SerialTest, FrameFormatReachesTheLine) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    struct Case {
        std::uint8_t bits, parity, stop;
        BoardSim::LineSettings shown;
    } cases[] = {
        {8, os::NOPARITY, os::ONESTOPBIT, {9600, 8, 'N', 1}},
        {7, os::NOPARITY, os::ONESTOPBIT, {9600, 7, 'N', 1}},
        {8, os::ODDPARITY, os::ONESTOPBIT, {9600, 8, 'O', 1}},
        {8, os::EVENPARITY, os::ONESTOPBIT, {9600, 8, 'E', 1}},
        {7, os::EVENPARITY, os::TWOSTOPBITS, {9600, 7, 'E', 2}},
        {7, os::ODDPARITY, os::TWOSTOPBITS, {9600, 7, 'O', 2}},
        {8, os::NOPARITY, os::TWOSTOPBITS, {9600, 8, 'N', 2}},
        {5, os::NOPARITY, os::ONESTOPBIT, {9600, 5, 'N', 1}},
        {6, os::NOPARITY, os::ONESTOPBIT, {9600, 6, 'N', 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Parity and stop bits are passed as codes, not as counts: ONESTOPBIT shows as 1 on the
        // line, while the plain value 1 is refused as a stop setting by the test below.
        ASSERT_TRUE(os::SetCommState(h, Dcb(9600, c.bits, c.parity, c.stop)));
        EXPECT_EQ(sim.Settings(), c.shown);
        os::DCB read;
        ASSERT_TRUE(os::GetCommState(h, read));
        EXPECT_EQ(read.StopBits, c.stop);  // a pty keeps only this one of the three
    }
}

TEST_F(SerialTest, SettingsTheLineCannotTakeAreRefused) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    // The line is first set to values that differ from those in the refused settings, so a setting
    // applied in part would show.
    ASSERT_TRUE(os::SetCommState(h, Dcb(19200, 7, os::EVENPARITY, os::TWOSTOPBITS)));
    const BoardSim::LineSettings before = sim.Settings();
    // Each entry spoils one field of a 9600 8N1 setting that would be accepted: the rate, the data
    // bits (too few, then too many), the parity code and the stop code.
    const os::DCB bad[] = {Dcb(0), Dcb(9600, 4), Dcb(9600, 9), Dcb(9600, 8, 3), Dcb(9600, 8, os::NOPARITY, 1)};
    for (const os::DCB& dcb : bad) {
        SCOPED_TRACE(testing::Message() << dcb.BaudRate << " " << int(dcb.ByteSize) << " " << int(dcb.Parity)
                                        << " " << int(dcb.StopBits));
        EXPECT_FALSE(os::SetCommState(h, dcb));
        EXPECT_EQ(sim.Settings(), before);
    }
}

TEST_F(SerialTest, OpeningLeavesNoHandshakeAndTheToolsSettingsAddNone) {
    // Both kinds of flow control are switched on first and confirmed, so that their absence
    // afterwards must be the work of the open.
    sim.SetCookedLine();
    ASSERT_TRUE(sim.Settings().hardwareFlow && sim.Settings().softwareFlow);
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(sim.Settings().hardwareFlow);
    EXPECT_FALSE(sim.Settings().softwareFlow);

    // As the tool does it: read, change the named fields, write back.
    os::DCB dcb;
    ASSERT_TRUE(os::GetCommState(h, dcb));
    EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutX || dcb.fInX);
    dcb.BaudRate = 57600;
    dcb.fDtrControl = os::DTR_CONTROL_DISABLE;
    dcb.fRtsControl = os::RTS_CONTROL_DISABLE;
    ASSERT_TRUE(os::SetCommState(h, dcb));
    EXPECT_EQ(sim.Settings(), (BoardSim::LineSettings{57600, 8, 'N', 1}));
    ASSERT_TRUE(os::GetCommState(h, dcb));
    EXPECT_EQ(dcb.fDtrControl, os::DTR_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fRtsControl, os::RTS_CONTROL_DISABLE);
    for (int f : {os::CLRDTR, os::CLRRTS, os::SETDTR, os::SETRTS})
        EXPECT_TRUE(os::EscapeCommFunction(h, f)) << "a pty has no modem lines; that is no failure";
    // An unknown function code is refused, although the four known ones succeed without a line to
    // act on.
    EXPECT_FALSE(os::EscapeCommFunction(h, 99));
}

// ---------------------------------------------------------------- bytes

TEST_F(SerialTest, EveryByteValuePassesBothWaysUnchanged) {
    // A line left cooked would turn CR into LF, add CR before LF, take 0x03
    // as an interrupt, 0x11/0x13 as flow control and echo what it receives.
    sim.SetCookedLine();
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    const std::string all = AllBytes();

    ASSERT_TRUE(Write(h, all));
    ASSERT_TRUE(sim.WaitBytes(all.size(), 2000ms));
    EXPECT_EQ(sim.Received(), all);

    ASSERT_TRUE(sim.Send(all));
    EXPECT_EQ(ReadFor(h, all.size()), all);
    // The record already holds the 256 bytes written above, so a wait for 257 ends with a time-out
    // unless something sent to the port came back.
    EXPECT_FALSE(sim.WaitBytes(all.size() + 1, 100ms)) << "nothing echoed";
}

TEST_F(SerialTest, ALargeWriteWaitsForTheLineToTakeIt) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    std::string big;
    // 300000 bytes are far more than a pseudo-terminal holds at once, so the write can finish only
    // while the simulator empties the other end. A write that gave up on a full line would report
    // a smaller count.
    for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
    std::uint32_t written = 0;
    ASSERT_TRUE(os::WriteFile(h, big.data(), static_cast<std::uint32_t>(big.size()), written));
    EXPECT_EQ(written, big.size());
    ASSERT_TRUE(sim.WaitBytes(big.size(), 5000ms));
    EXPECT_EQ(sim.Received(), big);
}

TEST_F(SerialTest, ReadTakesOnlyWhatIsQueued) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    char buf[16];
    std::uint32_t n = 99;
    EXPECT_TRUE(os::ReadFile(h, buf, sizeof buf, n)) << "an empty line is no failure";
    EXPECT_EQ(n, 0u);

    std::uint32_t errors = 99;
    os::COMSTAT stat;
    ASSERT_TRUE(os::ClearCommError(h, errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 0u);

    ASSERT_TRUE(sim.Send("hello"));
    ASSERT_TRUE(os::WaitCommInput(h, 2000));
    ASSERT_TRUE(os::ClearCommError(h, errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 5u);
    // The status is optional: with a null pointer the call still succeeds and reports the errors
    // alone.
    ASSERT_TRUE(os::ClearCommError(h, errors, nullptr));

    // Two of the five bytes are taken, so three stay queued. The last read has room for 16 but
    // returns with those three instead of waiting for more.
    ASSERT_TRUE(os::ReadFile(h, buf, 2, n));
    EXPECT_EQ(std::string(buf, n), "he");
    ASSERT_TRUE(os::ClearCommError(h, errors, &stat));
    EXPECT_EQ(stat.cbInQue, 3u);
    ASSERT_TRUE(os::ReadFile(h, buf, sizeof buf, n));
    EXPECT_EQ(std::string(buf, n), "llo");
}

// ---------------------------------------------------------------- waiting and hang-up

TEST_F(SerialTest, WaitCommInputTimesOutOnASilentLine) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    std::uint32_t start = os::GetTickCount();
    EXPECT_FALSE(os::WaitCommInput(h, 150));
    EXPECT_GE(os::GetTickCount() - start, 145u);
    // A time-out of zero asks only whether something is there now.
    EXPECT_FALSE(os::WaitCommInput(h, 0));
}

TEST_F(SerialTest, WaitCommInputWakesWhenTheBoardAnswers) {
    sim.Reply("ping", "pong", 200ms);
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(h, "ping\r\n"));
    // The clock starts after the write, when part of the 200 ms delay may already have passed; the
    // lower bound of 150 allows for that.
    std::uint32_t start = os::GetTickCount();
    ASSERT_TRUE(os::WaitCommInput(h, 60000));
    std::uint32_t spent = os::GetTickCount() - start;
    EXPECT_GE(spent, 150u);
    EXPECT_LT(spent, 60000u) << "woken by the answer, not by the time-out";
    EXPECT_EQ(ReadFor(h, 4), "pong");
}

TEST_F(SerialTest, AHungUpLineReportsAnIoErrorForAsLongAsItIsOpen) {
    os::HANDLE h = Open();
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    sim.HangUp();

    // The second pass shows that reporting the error does not use it up, as ClearCommError would
    // otherwise come back without it.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::uint32_t errors = 0;
        os::COMSTAT stat;
        stat.cbInQue = 99;
        // The call itself succeeds on a dead line; the loss shows in the error bits, and the count
        // is set to zero in place of the 99.
        ASSERT_TRUE(os::ClearCommError(h, errors, &stat));
        EXPECT_EQ(errors & os::CE_IOE, os::CE_IOE);
        EXPECT_EQ(stat.cbInQue, 0u);

        std::uint32_t start = os::GetTickCount();
        EXPECT_TRUE(os::WaitCommInput(h, 60000)) << "the hang-up is something to look at";
        EXPECT_LT(os::GetTickCount() - start, 60000u) << "at once, not at the time-out";

        char buf[8];
        std::uint32_t n = 99;
        // An empty line reads as success with zero bytes, while a hung-up one makes the read fail.
        // That difference lets a caller tell silence from loss.
        EXPECT_FALSE(os::ReadFile(h, buf, sizeof buf, n));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(os::WriteFile(h, "x", 1, n));
        EXPECT_EQ(n, 0u);
    }
    EXPECT_EQ(os::CreateFileA("COM3"), os::INVALID_HANDLE_VALUE) << "an unplugged board's name is gone";
    // The handle has remained valid all along, so closing it still succeeds after the hang-up.
    EXPECT_TRUE(os::CloseHandle(h));
}

}  // namespace
