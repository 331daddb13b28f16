// The board simulator's script, as the tool's tests rely on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board_sim.h"
#include "os/winbase.h"
#include "os/winserial.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Drives the board simulator through the port calls and checks both ends: what arrives on the port
// and what the simulator recorded. BoardSimTest gives a test its own port folder, a simulator
// standing in it as COM1 and an open handle, so nothing carries over to the next one. Write feeds
// the simulator from the host side and Answer collects its replies. Bytes are taken in at some
// later moment, so a test waits with WaitLines, WaitBytes or WaitFor before it looks at the
// record.
class BoardSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = os::CreateFileA("COM1");
        ASSERT_NE(port, os::INVALID_HANDLE_VALUE);
    }
    void TearDown() override { os::CloseHandle(port); }

    void Write(const std::string& bytes) {
        std::uint32_t n = 0;
        // A fatal assertion returns from this helper only; the calling test goes on after a failed
        // write.
        ASSERT_TRUE(os::WriteFile(port, bytes.data(), static_cast<std::uint32_t>(bytes.size()), n));
        ASSERT_EQ(n, bytes.size());
    }

    // What the board sends within ms, read until count bytes came.
    std::string Answer(std::size_t count, std::uint32_t ms = 2000) {
        std::string got;
        std::uint32_t start = os::GetTickCount();
        while (got.size() < count) {
            std::uint32_t spent = os::GetTickCount() - start;
            // The test of spent comes first so that ms - spent cannot wrap below zero: after 1900
            // of 2000 ms the next wait is at most 100.
            if (spent >= ms || !os::WaitCommInput(port, static_cast<int>(ms - spent))) break;
            char buf[256];
            std::uint32_t n = 0;
            if (!os::ReadFile(port, buf, sizeof buf, n) || n == 0) break;
            got.append(buf, n);
        }
        return got;
    }

    // The order of these members matters: the folder is made before the simulator that needs its
    // path, and outlives it.
    PortDir ports;
    BoardSim sim{ports.Path(), "COM1"};
    os::HANDLE port = os::INVALID_HANDLE_VALUE;
};

TEST_F(BoardSimTest, SilentUntilToldOtherwise) {
    Write("Version\r\nVer\r\nTws:001\r\n");
    // The requests must have been taken in before silence means anything.
    ASSERT_TRUE(sim.WaitLines(3, 2000ms));
    EXPECT_FALSE(os::WaitCommInput(port, 150));
}

TEST_F(BoardSimTest, AcknowledgesEachLineAndAnswersTheVersion) {
    sim.SetAckEachLine(true);
    sim.SetAnswerVersion(true);
    Write("Version\r\nTws:001\r\nVer\r\nversion\r\n");
    const std::string v = BoardSim::kVersionReply;
    // Four lines give four 0x06 bytes, but only the first and third bring the version: Tws:001
    // does not ask for it, and lower-case version does not match.
    const std::string expected = "\x06" + v + "\x06" + "\x06" + v + "\x06";
    EXPECT_EQ(Answer(expected.size()), expected);
    EXPECT_EQ(v.compare(0, 6, "K-VX5 "), 0);
    EXPECT_EQ(v.substr(v.size() - 2), "\r\n");
}

TEST_F(BoardSimTest, RulesAnswerTheirRequestAfterTheirDelay) {
    sim.SetAnswerVersion(true);
    sim.Reply("slow", "S", 300ms);
    sim.Reply("late", "L", 600000ms);
    sim.Reply("fast", "x");
    sim.Reply("fast", "F");  // replaces the first
    sim.Reply("Version", "custom\r\n");
    std::uint32_t start = os::GetTickCount();
    Write("late\r\nslow\r\nfast\r\nVersion\r\n");
    // Nine bytes are F and the eight of the custom reply, so the rule for Version goes before the
    // built-in answer.
    EXPECT_EQ(Answer(9), "Fcustom\r\n") << "a delayed reply holds nothing up";
    EXPECT_EQ(Answer(1), "S");
    EXPECT_GE(os::GetTickCount() - start, 290u);

    // Without rules Version falls back to the built-in reply, which is still switched on.
    sim.ClearRules();
    Write("fast\r\nVersion\r\n");
    EXPECT_EQ(Answer(std::string(BoardSim::kVersionReply).size()), BoardSim::kVersionReply);
}

TEST_F(BoardSimTest, LinesFramesAndTheRecord) {
    struct Case {
        std::string end, bytes;
        Lines lines;
    } cases[] = {
        {"\r\n", "Version\r\nVer\rx\r\n\r\nTail", {"Version", "Ver\rx", ""}},
        {"\x03", "\x02Version\x03\x02Twl:001\x03\x02open", {"Version", "Twl:001"}},
        {"\r", "a\rb\n\r", {"a", "b\n"}},
        {"", "Version\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        sim.SetLineEnd(c.end);
        // Clearing also drops an unfinished piece, so Tail from the first case cannot become the
        // start of the next case's first line.
        sim.ClearReceived();
        Write(c.bytes);
        ASSERT_TRUE(sim.WaitBytes(c.bytes.size(), 2000ms));
        EXPECT_TRUE(sim.WaitLines(c.lines.size(), 2000ms));
        EXPECT_EQ(sim.Lines(), c.lines);
        EXPECT_EQ(sim.Received(), c.bytes);
    }
    EXPECT_FALSE(sim.WaitLines(1, 100ms));

    sim.ClearReceived();
    Write("\x02Version\x03\x02Twl:001\x03rest");
    ASSERT_TRUE(sim.WaitFor("rest", 2000ms));
    // Frames cuts the raw record at the end it is given, whatever line end is set, and keeps the
    // 0x02 that Lines leaves out.
    EXPECT_EQ(sim.Frames("\x03"), (Lines{"\x02Version", "\x02Twl:001"}));
    EXPECT_EQ(sim.Frames("\r\n"), Lines{});
    EXPECT_FALSE(sim.WaitFor("nothing like it", 50ms));
}

TEST_F(BoardSimTest, OnLineSeesEveryLine) {
    std::vector<std::string> seen;
    std::atomic<int> count{0};
    sim.OnLine([&](const std::string& line) {
        seen.push_back(line);
        ++count;
    });
    Write("one\r\ntwo\r\n");
    ASSERT_TRUE(sim.WaitLines(2, 2000ms));
    EXPECT_EQ(count.load(), 2) << "a line is counted once its handler has run";
    EXPECT_EQ(seen, (Lines{"one", "two"}));
}

TEST_F(BoardSimTest, AStaleLinkIsReplacedAndHangUpRemovesTheLink) {
    std::filesystem::create_symlink("/dev/pts/no-such", ports.Path() + "/COM2");
    BoardSim second(ports.Path(), "COM2");
    EXPECT_EQ(std::filesystem::read_symlink(second.LinkPath()), second.DevicePath());
    os::HANDLE h = os::CreateFileA("COM2");
    ASSERT_NE(h, os::INVALID_HANDLE_VALUE);
    os::CloseHandle(h);

    EXPECT_FALSE(second.HungUp());
    second.HangUp();
    EXPECT_TRUE(second.HungUp());
    EXPECT_FALSE(std::filesystem::is_symlink(second.LinkPath()));
    // After a hang-up Send fails and Settings gives default values.
    EXPECT_FALSE(second.Send("late"));
    EXPECT_EQ(second.Settings(), BoardSim::LineSettings{});
    second.HangUp();  // twice is harmless
}

TEST(PortDirTest, SetsAndRestoresThePortFolder) {
    setenv("KVX5_PORT_DIR", "/somewhere/else", 1);
    std::string path;
    {
        PortDir dir;
        path = dir.Path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(std::string(std::getenv("KVX5_PORT_DIR")), path);
        BoardSim sim(path, "COM1");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::string(std::getenv("KVX5_PORT_DIR")), "/somewhere/else");

    // A variable that was unset before has to be unset again, not left as an empty string.
    unsetenv("KVX5_PORT_DIR");
    { PortDir dir; }
    EXPECT_EQ(std::getenv("KVX5_PORT_DIR"), nullptr);
}

}  // namespace
