// The reply wait against a board: a reply that one of the wait's own pumps
// has handled counts, however late that pump returns.
#include "board_fixture.h"
#include "pump_probe.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWaitMs = 100;

using ReplyWaitTest = BoardToolTest;

// An action queued during the wait that pumps itself (the operator's, a box,
// the infrared output): the board's reply is handled while it runs, and it
// returns before the deadline or only after it. Either way the wait takes the
// reply and ends there, without another pass of its pump.
TEST_F(ReplyWaitTest, AReplyHandledByAPumpOfTheWaitEndsIt) {
    struct Case {
        const char* name;
        const char* reply;
        int pass;   // the pass of the wait's pump in which the action runs
        bool late;  // the action returns after the wait's deadline
    };
    const Case cases[] = {
        {"acknowledge", "\x06", 1, false},
        {"acknowledge", "\x06", 1, true},
        {"model line", "K-VX5 Ver.1.00\r\n", 1, true},
        {"Kr: line", "xx Kr:01\r\n", 1, true},  // the flag follows the line into the pane
        {"acknowledge", "\x06", 3, false},
        {"acknowledge", "\x06", 3, true},
        {"Kr: line", "xx Kr:01\r\n", 3, true},
    };
    StartWithBoard();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in pass " << c.pass << (c.late ? ", late" : ""));
        RecvAck = false;
        int passes = 0;
        bool handled = false;
        EachPump action([&] {
            if (++passes != c.pass) return;
            // Every pass runs inside the wait, after it took its start.
            std::uint32_t from = os::GetTickCount();
            sim->Send(c.reply);
            handled = PumpUntil([] { return RecvAck; }, 10000);
            if (c.late)
                while (os::GetTickCount() - from <= kWaitMs) std::this_thread::sleep_for(1ms);
        });
        EXPECT_TRUE(WaitAck(c.late ? kWaitMs : 60000));
        EXPECT_TRUE(handled) << "the reply did not arrive";
        EXPECT_EQ(passes, c.pass) << "the wait went on after the reply was handled";
    }
}

TEST_F(ReplyWaitTest, AReplyAfterTheDeadlineIsATimeOut) {
    StartWithBoard();
    sim->Reply("Ver", "K-VX5 Ver.1.00\r\n", 1000ms);
    RecvAck = false;
    SendCommand("Ver");
    EXPECT_FALSE(WaitAck(kWaitMs));
    EXPECT_TRUE(PumpUntil([] { return RecvAck; }, 10000)) << "the reply came, later";
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 1);
}

}  // namespace
