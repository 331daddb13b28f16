// The board link alone, without any window: the receive thread cuts the
// board's bytes into lines and hands them, and the state of the port, to a
// view that records them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "K_Com.h"
#include "board_sim.h"
#include "link_fixture.h"
#include "responder.h"
#include "tempdir.h"

// The tool's names.
using namespace kvx5;

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Port states and messages share one list, so a test can compare their order as well as their
// text. Received lines are kept apart from them.
struct RecordingView : TLinkView {
    void ShowPort(const std::string& name, bool closed) override { events.push_back("port:" + name + (closed ? " closed" : "")); }
    void ShowNotice(const std::string& text) override { events.push_back("notice:" + text); }
    void ShowSettingsNotWritten(const std::string& path) override { events.push_back("settings:" + path); }
    void ShowReceivedLine(const std::string& text) override {
        lines.push_back(text);
        // Samples the flag at the moment the line is shown; by the time a test looks, it may have
        // been raised since.
        ackWhenShown.push_back(RecvAck);
    }
    void ShowPortLost(const std::string& message) override { events.push_back("lost:" + message); }

    Lines lines;
    std::vector<bool> ackWhenShown;
    Lines events;
};

class LineTest : public ::testing::Test {
protected:
    // The first test also calls this by hand between its cases, so it must reset the shared link
    // state in full. create_directory accepts a folder that is already there.
    void SetUp() override {
        Application->Initialize();
        Application->ExeName = dir / "KVX5";
        std::filesystem::create_directory(dir / "ports");
        setenv("KVX5_PORT_DIR", (dir / "ports").c_str(), 1);
        ComPara = RS232C{};
        DefaultComPara();
        PortNotify = true;
        RecvAck = false;
        LinkView = &view;
    }
    // The port is closed before the simulator goes, so the end of a test is not taken for a lost
    // port. LinkView is cleared because view dies with the fixture.
    void TearDown() override {
        ClosePort();
        LinkView = nullptr;
        sim.reset();
        unsetenv("KVX5_PORT_DIR");
    }

    // The simulator comes first, since its link is what gives the port name something to open. The
    // view is emptied after opening, so the "port:COM1" event of the opening does not show up in a
    // test's events.
    void Open(const std::string& recvDlmt) {
        sim = std::make_unique<BoardSim>(dir / "ports", "COM1");
        ComPara.RecvDlmt = recvDlmt;
        ASSERT_TRUE(OpenPort(true));
        view = RecordingView{};
    }

    TempDir dir;
    ScriptedResponder responder;
    RecordingView view;
    std::unique_ptr<BoardSim> sim;
};

TEST_F(LineTest, LinesAreCutByTheDelimiterSizeAndSilence) {
    struct Case {
        const char* dlmt;
        std::string bytes;
        Lines lines;
    };
    // One byte more than 4096. With "bc" behind it, the full 4097 bytes form the first line and
    // silence ends the second.
    const std::string big(4097, 'a');
    const Case cases[] = {
        {"CRLF", "AB\r\nCD\r\n\r\n", {"AB", "CD", " "}},
        {"CRLF", "X\rY\nZ", {"X 0Dh Y 0Ah Z"}},  // a lone CR or LF stays; silence ends the line
        {"ETX", "\x02" "AB\x03" "CD\x03", {" 02h AB 03h", "CD 03h"}},
        {"CR", "K1\r\nK2\r", {"K1 0Dh", " 0Ah K2 0Dh"}},  // a board that ends its lines with CR LF
        {"LF", "A\r\nB\n", {"A 0Dh 0Ah", "B 0Ah"}},
        {"無し", "AB\r\n", {"AB 0Dh 0Ah"}},
        {"無し", big + "bc", {big, "bc"}},  // the 4097th byte ends a line
        {"CRLF", "A\x06" "B\r\n", {"AB"}},  // the acknowledge byte is no part of the line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dlmt << " " << c.bytes.substr(0, 12));
        Open(c.dlmt);
        sim->Send(c.bytes);
        // Waiting for at least the expected number lets surplus lines through, and the full
        // comparison below then fails on them.
        ASSERT_TRUE(PumpUntil([&] { return view.lines.size() >= c.lines.size(); }, 10000)) << view.lines.size();
        // A last line ended by silence shows that every byte before it was taken.
        sim->Send("END");
        ASSERT_TRUE(PumpUntil([&] { return !view.lines.empty() && view.lines.back().ends_with("END"); }, 10000));
        view.lines.pop_back();
        EXPECT_EQ(view.lines, c.lines);
        // Gives each case a fresh simulator and a newly opened port, so no bytes or settings carry
        // over. The framework's own TearDown follows the last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(LineTest, RepliesRaiseTheFlagBeforeOrAfterTheLineIsShown) {
    struct Case {
        std::string bytes;
        bool whenShown, after;
    };
    // The model name counts only in this exact spelling: small letters or a control byte in its
    // middle leave the flag down.
    const Case cases[] = {
        {"K-VX5 Ver.1.00\r\n", true, true},  // the model name: before the line is shown
        {"xx Kr:01\r\n", false, true},       // "Kr:": after
        {"k-vx5\r\n", false, false},
        {"K-V\x01X5\r\n", false, false},
    };
    Open("CRLF");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The port stays open across the cases, so the flag and both lists are cleared before each
        // one; otherwise the first reply's flag would still be up.
        RecvAck = false;
        view.lines.clear();
        view.ackWhenShown.clear();
        sim->Send(c.bytes);
        ASSERT_TRUE(PumpUntil([&] { return view.lines.size() == 1; }, 10000));
        EXPECT_EQ(view.ackWhenShown[0], c.whenShown);
        EXPECT_EQ(RecvAck, c.after);
    }
}

TEST_F(LineTest, ALostPortIsShownClosedThenToldOnceAndItsPendingLineDropped) {
    Open("CRLF");
    // No delimiter follows, and the hang-up comes at once, before silence could end the line.
    sim->Send("half a line");
    sim->HangUp();
    ASSERT_TRUE(PumpUntil([] { return !ComPara.PortOpen; }, 10000));
    // Comparing the whole list checks the order, closed state first and message second, and that
    // neither came twice.
    EXPECT_EQ(view.events, (Lines{"port:COM1 closed", "lost:COM1 が閉じられました。\n通信設定をやり直して下さい。"}));
    EXPECT_EQ(view.lines, Lines{});
    EXPECT_FALSE(ComPara.ThreadRunning);
}

TEST_F(LineTest, OpeningShowsThePortStateAndClosingShowsNothing) {
    // Opening is done by hand here, because Open would drop the events this test is about. Only
    // COM1 has a link, so COM7 cannot be opened.
    sim = std::make_unique<BoardSim>(dir / "ports", "COM1");
    ComPara.PortName = "COM7";
    EXPECT_FALSE(OpenPort(true));
    ComPara.PortName = "COM1";
    EXPECT_TRUE(OpenPort(true));
    ClosePort();
    // ClosePort ran just before and added no third entry.
    EXPECT_EQ(view.events, (Lines{"port:COM7 closed", "port:COM1"}));
    EXPECT_EQ(responder.Count("box"), 1) << "the failed opening's own box";
}

TEST_F(LineTest, TheLinkRunsWithoutAView) {
    // Open empties view but does not set LinkView, so the link stays without a view for the whole
    // test.
    LinkView = nullptr;
    Open("CRLF");
    sim->Send("K-VX5\r\n");
    // SetUp left the flag down, so the reply must have been recognised with no view to show it to.
    EXPECT_TRUE(PumpUntil([] { return RecvAck; }, 10000));
    sim->HangUp();
    EXPECT_TRUE(PumpUntil([] { return !ComPara.PortOpen; }, 10000));
    EXPECT_EQ(view.lines, Lines{});
}

}  // namespace
