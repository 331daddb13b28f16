// The receive thread: line cutting, display text, reply flag, lost link.
#include <map>
#include <thread>

#include "board_sim.h"
#include "qt_driver.h"
#include "receiver_thread.h"
#include "tool_fixture.h"

namespace {

using namespace std::chrono_literals;

class RecvTest : public ToolTest {
protected:
    // Starts the tool on a simulated board with these receive settings.
    void Start(const std::string& recvDlmt, int tout = 100) {
        responder.log.clear();
        recvDlmt_ = recvDlmt;
        sim = std::make_unique<BoardSim>(PortDir(), "COM1");
        WriteIni("[COMPORT]\r\nPortName=COM1\r\nRecvDlmt=" + recvDlmt + "\r\nRecvTout=" + std::to_string(tout) + "\r\n");
        StartTool();
        ASSERT_TRUE(ComPara.PortOpen);
        ASSERT_TRUE(ComPara.ThreadRunning);
        ASSERT_TRUE(PumpUntil([&] { return sim->WaitFor("Version\r\n", 0ms); }));
        Pump(20);
        Memo().Clear();
        RecvAck = false;
    }
    TMemoLines& Memo() { return frmMain->memoRecv->Lines; }
    std::vector<std::string> Shown() { return Memo().Items(); }
    // Sends the bytes and returns the pane once it holds n lines and the tool
    // has taken every byte: a marker line sent after them has shown. The
    // marker's line goes again, with a pending rest it may have joined.
    std::vector<std::string> Receive(const std::string& bytes, size_t n) {
        sim->Send(bytes);
        PumpUntil([&] { return static_cast<size_t>(Memo().Count()) >= n; }, kDeadline);
        const std::map<std::string, std::string> ends = {{"CRLF", "\r\n"}, {"ETX", "\x03"}, {"CR", "\r"}, {"LF", "\n"}};
        auto end = ends.find(recvDlmt_);
        std::string marker = "SYNC" + (end != ends.end() ? end->second : "");
        std::string shown = recvDlmt_ == "CRLF" ? "SYNC" : DisplayText(reinterpret_cast<const unsigned char*>(marker.data()),
                                                                       static_cast<int>(marker.size()));
        sim->Send(marker);
        auto last = [&] { return Memo().Count() > 0 ? std::string(Memo()[Memo().Count() - 1]) : std::string(); };
        bool synced = PumpUntil([&] { return last().ends_with(shown); }, kDeadline);
        EXPECT_TRUE(synced) << "the marker line never showed";
        if (synced) Memo().Delete(Memo().Count() - 1);
        return Shown();
    }
    // The bytes that the tool holds in its pending line (polls run on this thread).
    int Pending() const { return ComPara.PortOpen && ComPara.ThreadRunning && RecvThread ? RecvThread->RecvCount : -1; }
    static constexpr int kDeadline = 10000;
    std::string recvDlmt_;
    void TearDown() override {
        ToolTest::TearDown();
        sim.reset();
    }
    std::unique_ptr<BoardSim> sim;
};

using Lines = std::vector<std::string>;

// A control byte becomes a space and its hex code, and text after a code gets one more space. "\r
// A" thus gives " 0Dh", the separator and the original space before A.
TEST(DisplayText, ControlBytesAreShownInHex) {
    struct Case {
        std::string bytes, shown;
    };
    // "\x02" "AB" is split because A and B are hex digits and would join the escape. Strings
    // holding zero bytes need an explicit length, or they would end at the first zero.
    const Case cases[] = {
        {"ABC", "ABC"},
        {"AB\r", "AB 0Dh"},
        {"\x02" "AB\x03", " 02h AB 03h"},
        {std::string("A\0\0B", 4), "A 00h 00h B"},
        {"\r A", " 0Dh  A"},
        {"A\r\n", "A 0Dh 0Ah"},
        {"\x7f\x1f~", " 7Fh 1Fh ~"},
        {"\x82\xa0", "\x82\xa0"},  // Shift-JIS passes unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayText(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size())),
                  c.shown);
    }
}

TEST_F(RecvTest, CrLfModeCutsAtCrLfOnly) {
    Start("CRLF");
    // The empty third line is shown as a single space.
    EXPECT_EQ(Receive("AB\r\nCD\r\n\r\n", 3), (Lines{"AB", "CD", " "}));
    Memo().Clear();
    // A lone CR or LF stays in the line; the time-out delivers it.
    EXPECT_EQ(Receive("X\rY\nZ", 1), (Lines{"X 0Dh Y 0Ah Z"}));
}

TEST_F(RecvTest, SingleByteDelimitersStayInTheLine) {
    struct Case {
        const char* word;
        std::string bytes;
        Lines shown;
    };
    // The delimiter ends the line and is shown with it. In the last case the LF after K1's CR
    // opens the next line, and the final LF is still waiting when Receive returns.
    const Case cases[] = {
        {"ETX", "\x02" "AB\x03" "CD\x03", {" 02h AB 03h", "CD 03h"}},
        {"CR", "AB\rCD\r", {"AB 0Dh", "CD 0Dh"}},
        {"LF", "A\r\nB\n", {"A 0Dh 0Ah", "B 0Ah"}},
        // A board that ends its lines with CR LF, read in CR mode.
        {"CR", "K1\r\nK2\r\n", {"K1 0Dh", " 0Ah K2 0Dh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Start(c.word);
        EXPECT_EQ(Receive(c.bytes, c.shown.size()), c.shown);
        // Each case needs a fresh tool and INI file. Ending on SetUp leaves a live fixture for the
        // TearDown that the framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(RecvTest, NoDelimiterEndsLinesBySilence) {
    Start("無し", 300);
    std::uint32_t sent = os::GetTickCount();
    sim->Send("AB\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Memo().Count() == 1; }, kDeadline));
    EXPECT_GT(os::GetTickCount() - sent, 300u) << "nothing before the time-out";
    EXPECT_EQ(Shown(), (Lines{"AB 0Dh 0Ah"}));
}

TEST_F(RecvTest, ZeroTimeOutDeliversAtTheNextPoll) {
    Start("無し", 0);
    EXPECT_EQ(Receive("Q", 1), (Lines{"Q"}));
}

TEST_F(RecvTest, AcknowledgeAndRepliesSetTheFlag) {
    Start("CRLF");
    EXPECT_EQ(Receive("A\x06" "B\r\n", 1), (Lines{"AB"}));
    EXPECT_TRUE(RecvAck) << "0x06 inside a line";

    struct Case {
        std::string bytes;
        bool ack;
    };
    const Case cases[] = {
        {"K-VX5 Ver.1.00\r\n", true}, {"xx Kr:01\r\n", true},  {"k-vx5\r\n", false},
        {"K-V\x01X5\r\n", false},     {"K\x02r:\r\n", false}, {"Kw:01\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Memo().Clear();
        RecvAck = false;
        EXPECT_EQ(Receive(c.bytes, 1).size(), 1u);
        EXPECT_EQ(RecvAck, c.ack);
    }
}

TEST_F(RecvTest, LinesEndAtTheirSizeLimit) {
    Start("無し", 300);
    std::string big(4097, 'a');
    Lines shown = Receive(big + "bc", 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], big) << "the 4097th byte ends the line";
    EXPECT_EQ(shown[1], "bc");

    Memo().Clear();
    std::string exact(4096, 'z');
    std::uint32_t sent = os::GetTickCount();
    sim->Send(exact);
    ASSERT_TRUE(PumpUntil([&] { return Memo().Count() == 1; }, kDeadline));
    EXPECT_GT(os::GetTickCount() - sent, 300u) << "4096 bytes wait for the time-out";
    EXPECT_EQ(Shown(), (Lines{exact}));
}

TEST_F(RecvTest, ThreeZerosFromTheEleventhByteEndTheLink) {
    struct Case {
        std::string bytes;
        bool ends;
    };
    const Case cases[] = {
        {std::string("ABCDEFGH\0\0\0", 11), true},
        {std::string(10, '\0'), false},
        {std::string(11, '\0'), true},
        {std::string("ABCDEFGHIJ\0\0X\0", 14), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        Start("CRLF");
        sim->Send(c.bytes);
        // Ended, or every byte taken into the pending line (or shown) with the link up.
        ASSERT_TRUE(PumpUntil([&] {
            return c.ends ? !ComPara.PortOpen : Pending() == static_cast<int>(c.bytes.size()) || Memo().Count() > 0;
        }, kDeadline));
        EXPECT_EQ(!ComPara.PortOpen, c.ends);
        if (c.ends) {
            EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1:OFF");
            ASSERT_EQ(responder.Count("box"), 1);
            EXPECT_EQ(responder.Last("box")->text, "COM1 が閉じられました。\n通信設定をやり直して下さい。");
            EXPECT_EQ(responder.Last("box")->caption, "確認");
            EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
            EXPECT_EQ(Memo().Count(), 0) << "the line is not shown";
            EXPECT_FALSE(ComPara.ThreadRunning);
            EXPECT_FALSE(ComPara.PortError);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RecvTest, ThePaneIsClearedPastAThousandLines) {
    Start("CRLF");
    for (int i = 0; i < 1000; ++i) Memo().Add("old");
    sim->Send("n1\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Memo().Count() > 1000; }, kDeadline));
    EXPECT_EQ(Memo().Count(), 1001) << "1000 lines: added as the 1001st";
    EXPECT_EQ(Memo()[1000], "n1");
    sim->Send("n2\r\n");
    PumpUntil([&] { return Memo().Count() > 0 && Memo()[Memo().Count() - 1] == "n2"; }, kDeadline);
    EXPECT_EQ(Shown(), (Lines{"n2"})) << "1001 lines: cleared first";
}

// A burst that passes the clear still ends with the newest line in sight.
TEST_F(RecvTest, ABurstOfLinesEndsWithTheNewestInView) {
    Start("CRLF");
    frmMain->Show();
    std::string burst;
    for (int i = 1; i <= 1040; ++i) burst += Format("L%04d\r\n", i);
    sim->Send(burst);
    ASSERT_TRUE(PumpUntil([&] { return Memo().Count() > 0 && Memo()[Memo().Count() - 1] == "L1040"; }, 20000));
    Application->ProcessMessages();
    EXPECT_EQ(Memo()[0], "L1002") << "cleared once past a thousand";
    EXPECT_EQ(QtLastVisibleLine(*frmMain->memoRecv), "L1040");
    sim->Send("after\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Memo()[Memo().Count() - 1] == "after"; }));
    Application->ProcessMessages();
    EXPECT_EQ(QtLastVisibleLine(*frmMain->memoRecv), "after") << "one more line follows too";
}

TEST_F(RecvTest, PendingLineAtClose) {
    // A time-out far away: closing comes before it.
    Start("無し", 600000);
    sim->Send("AB");
    ASSERT_TRUE(PumpUntil([&] { return Pending() == 2; }, kDeadline));
    ClosePort();
    EXPECT_EQ(Memo().Count(), 0) << "dropped";

    TearDown();
    SetUp();
    Start("無し");
    sim->Send("CD");
    ASSERT_TRUE(PumpUntil([&] { return Pending() == 2 || Memo().Count() == 1; }, kDeadline));
    // Once the thread sleeps in its wait, the GUI thread is busy past the
    // time-out; the poll that ClosePort lets run flushes the line.
    ASSERT_TRUE(PumpUntil(ReceiverWaitsForInput, kDeadline));
    std::this_thread::sleep_for(150ms);
    ClosePort();
    EXPECT_EQ(Shown(), (Lines{"CD"}));
}

TEST_F(RecvTest, LostDeviceDuringAWaitClosesTheLinkOnce) {
    Start("CRLF");
    sim->HangUp();
    // Only the waits pump: the loss is handled inside one of them (the first,
    // unless the machine is busy), and each runs out.
    for (int i = 0; i < 30 && ComPara.PortOpen; ++i) {
        std::uint32_t t0 = os::GetTickCount();
        EXPECT_FALSE(WaitAck(300));
        EXPECT_GT(os::GetTickCount() - t0, 300u);
    }
    EXPECT_FALSE(ComPara.PortOpen);
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1:OFF");
    EXPECT_EQ(responder.Count("box"), 1);
    ClosePort();
    Pump(50);
    EXPECT_EQ(responder.Count("box"), 1) << "closing again does nothing twice";
}

TEST_F(RecvTest, ReplyBeforeTheFailureStillCounts) {
    Start("CRLF");
    responder.whileOpen = [](const ModalRecord&) {};
    sim->Send("K-VX5\r\n");
    PumpUntil([] { return RecvAck; });
    sim->HangUp();
    // WaitAck does not clear the flag on entry, so a reply that came before the hang-up is still
    // reported.
    EXPECT_TRUE(WaitAck(300));
}

}  // namespace
