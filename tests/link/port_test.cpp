// Opening, framing and the reply wait, through the board simulator.
#include "board_sim.h"
#include "pump_probe.h"
#include "tool_fixture.h"

namespace {

using namespace std::chrono_literals;

class PortTest : public ToolTest {
protected:
    // The base SetUp runs first and the port defaults go on top, so each test starts from the same
    // settings and changes just the fields it is about. With PortNotify off, a failed open shows
    // no box.
    void SetUp() override {
        ToolTest::SetUp();
        DefaultComPara();
        PortNotify = false;
    }
};

struct FrameCase {
    const char* head;
    const char* dlmt;
    std::string bytes;
};

TEST_F(PortTest, VersionIsFramedWithTheConfiguredHeadAndDelimiter) {
    // 無し adds nothing, and so does a word that is not recognised: "stx" with "crlf" leaves the
    // seven bytes of Version alone, while STX with ETX gives nine.
    const FrameCase cases[] = {
        {"無し", "CRLF", "Version\r\n"},
        {"STX", "ETX", "\x02Version\x03"},
        {"STX", "CR", "\x02Version\r"},
        {"無し", "LF", "Version\n"},
        {"無し", "無し", "Version"},
        {"stx", "crlf", "Version"},  // the words are case-sensitive
    };
    BoardSim sim(PortDir(), "COM1");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.head) + "/" + c.dlmt);
        // One simulator serves all the cases, so bytes left from the previous round would satisfy
        // the wait below too early.
        sim.ClearReceived();
        ComPara.SendHead = c.head;
        ComPara.SendDlmt = c.dlmt;
        ASSERT_TRUE(OpenPort(true));
        SendCommand("Version");
        // This wait goes by the number of bytes alone. The comparison after the close checks their
        // values and catches surplus ones, such as a delimiter sent where none is configured.
        EXPECT_TRUE(sim.WaitBytes(c.bytes.size(), 2000ms));
        ClosePort();
        EXPECT_EQ(sim.Received(), c.bytes);
    }
}

struct LineCase {
    std::int32_t baud, bytes, stop;
    const char* parity;
    BoardSim::LineSettings shown;
};

TEST_F(PortTest, LineSettingsReachThePort) {
    // Values outside the accepted set are replaced, not refused, and the port still opens. Baud
    // rates 300, 12345 and 0 become 56000, though 1200 passes; byte sizes 5 and 0 become 7; stop
    // bits 0 and 3 become 2; and "odd" in lower case counts as no parity. So {56000, 5, 0, "odd"}
    // arrives as 56000, 7, N, 2.
    const LineCase cases[] = {
        {57600, 8, 1, "NONE", {57600, 8, 'N', 1}},
        {115200, 7, 2, "ODD", {115200, 7, 'O', 2}},
        {76800, 8, 1, "EVEN", {76800, 8, 'E', 1}},
        {56000, 5, 0, "odd", {56000, 7, 'N', 2}},
        {300, 0, 1, "NONE", {56000, 7, 'N', 1}},
        {12345, 8, 3, "NONE", {56000, 8, 'N', 2}},
        {0, 8, 1, "NONE", {56000, 8, 'N', 1}},
        {1200, 8, 1, "NONE", {1200, 8, 'N', 1}},
        {9600, 8, 1, "NONE", {9600, 8, 'N', 1}},
    };
    BoardSim sim(PortDir(), "COM1");
    sim.SetCookedLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        ComPara.BaudRate = c.baud;
        ComPara.ByteSize = c.bytes;
        ComPara.StopBits = c.stop;
        ComPara.Parity = c.parity;
        ASSERT_TRUE(OpenPort(true));
        EXPECT_EQ(sim.Settings(), c.shown);
        ClosePort();
    }
}

TEST_F(PortTest, LongNamesOpenWithTheDevicePrefix) {
    BoardSim sim(PortDir(), "COM12");
    // A device path is a long name too: the prefix goes before it as well.
    for (const std::string& name : {std::string("COM12"), sim.DevicePath(), sim.LinkPath()}) {
        SCOPED_TRACE(name);
        sim.ClearReceived();
        ComPara.PortName = name;
        ASSERT_TRUE(OpenPort(false));
        SendCommand("Ver");
        EXPECT_TRUE(sim.WaitFor("Ver\r\n", 2000ms));
        ClosePort();
    }
}

TEST_F(PortTest, PortsThatDoNotOpen) {
    StartTool();
    BoardSim sim(PortDir(), "COM2");
    WriteFileBytes(PortDir() + "/COM3", "not a terminal");
    // COM2 exists but is already held, so this handle must stay open through the loop or that case
    // would succeed. The others fail differently: COM7 has no device, COM3 is a plain file and the
    // last name is empty.
    os::HANDLE held = os::CreateFileA("COM2");
    ASSERT_NE(held, os::INVALID_HANDLE_VALUE);
    for (const char* name : {"COM7", "COM3", "COM2", ""}) {
        SCOPED_TRACE(name);
        ComPara.PortName = name;
        // Set anew in each round, so no case depends on what the previous open left in the flag.
        PortNotify = true;
        responder.log.clear();
        EXPECT_FALSE(OpenPort(true));
        EXPECT_FALSE(ComPara.PortOpen);
        EXPECT_FALSE(ComPara.ThreadRunning);
        EXPECT_TRUE(ComPara.PortError);
        // The empty name is not special here: its panel reads ":OFF".
        EXPECT_EQ(frmMain->PortPanel()->Text(), std::string(name) + ":OFF");
        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, "INVALID HANDLE");
        EXPECT_EQ(responder.Last("box")->caption, "Comm Open");
        EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
    }
    os::CloseHandle(held);
    PortNotify = false;
    responder.log.clear();
    ComPara.PortName = "COM7";
    EXPECT_FALSE(OpenPort(true));
    EXPECT_EQ(responder.log.size(), 0u) << "silent without PortNotify";
}

TEST_F(PortTest, ClosedPortWritesNothingAndCloseChangesNothing) {
    BoardSim sim(PortDir(), "COM1");
    // Raised by hand, because a close that reset the flag could not be told from one that left it
    // alone.
    ComPara.PortError = true;
    SendCommand("Version");
    ClosePort();
    EXPECT_TRUE(ComPara.PortError) << "closing a closed port keeps the error flag";
    EXPECT_FALSE(sim.WaitBytes(1, 150ms));
    EXPECT_EQ(responder.log.size(), 0u);
}

TEST_F(PortTest, ReopeningStartsANewThread) {
    BoardSim sim(PortDir(), "COM1");
    ASSERT_TRUE(OpenPort(true));
    TRecvThread* first = RecvThread;
    // There is no ClosePort in between. A held port refuses a second open, as COM2 shows above, so
    // this call has to release the first connection itself.
    ASSERT_TRUE(OpenPort(true));
    EXPECT_TRUE(ComPara.ThreadRunning);
    EXPECT_TRUE(ComPara.PortOpen);
    // Only non-null is checked: a receive thread frees itself when it ends, so the new object may
    // get the old one's address.
    EXPECT_NE(RecvThread, nullptr);
    (void)first;
    SendCommand("Ver");
    EXPECT_TRUE(sim.WaitFor("Ver\r\n", 2000ms));
}

TEST_F(PortTest, SendOnAVanishedDeviceReportsThePortError) {
    StartTool();
    BoardSim sim(PortDir(), "COM1");
    ASSERT_TRUE(OpenPort(false));
    sim.HangUp();
    SendCommand("Version");
    // A failed send is logged as "message", whereas a failed open is logged as "box". Asserting
    // the count first also guards the Last calls below.
    ASSERT_EQ(responder.Count("message"), 1);
    EXPECT_EQ(responder.Last("message")->text, "Send ClearCommError dwErrorMask != 0");
    EXPECT_EQ(responder.Last("message")->caption, AppTitle);
    EXPECT_TRUE(ComPara.PortError);
}

TEST_F(PortTest, WaitAck) {
    int pumps = 0;
    EachPump count([&] { ++pumps; });
    ASSERT_FALSE(RecvAck);
    std::uint32_t t0 = os::GetTickCount();
    EXPECT_FALSE(WaitAck(200));
    // The comparison is strict because the wait gives up only once more than the given time has
    // passed: 200 ms elapsed is not enough, 201 is.
    EXPECT_GT(os::GetTickCount() - t0, 200u);

    // The count is reset because the first wait has already pumped. A zero time-out still makes
    // one pass, so a reply that is already queued can be handled.
    pumps = 0;
    EXPECT_FALSE(WaitAck(0));
    EXPECT_GE(pumps, 1) << "pumps at least once";

    RecvAck = true;
    pumps = 0;
    EXPECT_TRUE(WaitAck(1000));
    EXPECT_EQ(pumps, 0) << "at once, without pumping";
    EXPECT_TRUE(RecvAck) << "the wait clears nothing";
}

TEST_F(PortTest, WaitAckSeesTheBoardsAcknowledge) {
    BoardSim sim(PortDir(), "COM1");
    sim.SetAckEachLine(true);
    ASSERT_TRUE(OpenPort(true));
    // Cleared before the send, since WaitAck leaves the flag as it finds it: a stale true would
    // end the wait at once without any reply from the board.
    RecvAck = false;
    SendCommand("Tws:001");
    // Ended by the reply, not by the time-out.
    std::uint32_t t0 = os::GetTickCount();
    EXPECT_TRUE(WaitAck(60000));
    EXPECT_LT(os::GetTickCount() - t0, 60000u);
}

}  // namespace
