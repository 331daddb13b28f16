// The receive thread frees itself when it ends; closing the port must not
// touch it, nor its descriptors, once it may have gone.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>

#include "board_sim.h"
#include "receiver_thread.h"
#include "tool_fixture.h"

namespace {

using namespace std::chrono_literals;

std::set<int> EventFds() {
    std::set<int> fds;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
        char target[64] = {};
        std::string path = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "anon_inode:[eventfd]")
            fds.insert(std::atoi(e->d_name));
    }
    closedir(d);
    return fds;
}

bool IdleThreadAlive() { return !IdlePriorityThreads().empty(); }

class ThreadEndTest : public ToolTest {
protected:
    void TearDown() override {
        SetTerminateObserver(nullptr);
        ToolTest::TearDown();
        sim.reset();
    }
    std::unique_ptr<BoardSim> sim;
};

// The close asks the thread to stop; the thread then runs its last poll,
// ends and frees itself before the close goes on. Its wake-up descriptor's
// number is given to a pipe meanwhile: a close that still used the thread
// would write into that pipe (and read freed memory).
TEST_F(ThreadEndTest, CloseGoesOnAfterTheThreadHasFreedItself) {
    struct Case {
        const char* name;
        bool hangUp;     // the board is unplugged just before the close
        bool sendAfter;  // ... or once the thread has gone, and a line is sent then
    };
    const Case cases[] = {
        {"close", false, false},
        {"close right after a hang-up", true, false},
        {"a send that finds the port lost while the close waits", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim = std::make_unique<BoardSim>(PortDir(), "COM1");
        WriteIni("[COMPORT]\r\nPortName=COM1\r\n");
        StartTool();
        ASSERT_TRUE(ComPara.ThreadRunning);
        ASSERT_TRUE(sim->WaitFor("Version\r\n", 2000ms));
        ASSERT_TRUE(PumpUntil(IdleThreadAlive));
        const std::set<int> running = EventFds();
        responder.log.clear();
        if (c.hangUp) {
            // The thread waits for input when the board goes, so a poll of its
            // own follows the hang-up (its polls run only when this thread pumps).
            ASSERT_TRUE(PumpUntil(ReceiverWaitsForInput, 10000));
            sim->HangUp();
            ASSERT_TRUE(os::WaitCommInput(PortHandle, 10000));
        }

        int pipeRead = -1, reused = -1;
        bool fired = false, ended = false;
        SetTerminateObserver([&] {
            if (std::exchange(fired, true)) return;
            if (!PumpUntil([] { return !ComPara.ThreadRunning; }, 30000)) return;
            std::uint32_t t0 = os::GetTickCount();
            while (IdleThreadAlive() && os::GetTickCount() - t0 < 30000) std::this_thread::sleep_for(1ms);
            if (IdleThreadAlive()) return;
            ended = true;
            std::set<int> now = EventFds();
            for (int fd : running)
                if (!now.count(fd)) reused = fd;
            int p[2];
            if (reused < 0 || pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) return;
            // The write end takes the number; the read end keeps clear of it.
            pipeRead = fcntl(p[0], F_DUPFD_CLOEXEC, reused + 1);
            close(p[0]);
            if (p[1] != reused) {
                dup2(p[1], reused);
                close(p[1]);
            }
            if (c.sendAfter) {
                sim->HangUp();
                SendCommand("Ver");
            }
        });
        ClosePort();
        SetTerminateObserver(nullptr);
        ASSERT_TRUE(ended) << "the thread did not end while the close waited";
        ASSERT_GE(reused, 0) << "no descriptor of the thread was closed";
        char buf[16];
        EXPECT_EQ(read(pipeRead, buf, sizeof buf), -1) << "the close wrote to a descriptor the thread had closed";
        close(pipeRead);
        close(reused);

        EXPECT_FALSE(ComPara.PortOpen);
        EXPECT_FALSE(ComPara.ThreadRunning);
        EXPECT_EQ(responder.Count("box"), c.hangUp ? 1 : 0) << "a lost port is reported once";
        EXPECT_EQ(responder.Count("message"), c.sendAfter ? 1 : 0) << "the send's own report";
        EXPECT_EQ(frmMain->PortPanel()->Text(), c.hangUp ? "COM1:OFF" : "COM1");
        // Sending after the close is quiet.
        SendCommand("Ver");
        EXPECT_EQ(responder.log.size(), c.hangUp || c.sendAfter ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

}  // namespace
