// The tool's windows with a simulated board on COM1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board_sim.h"
#include "tool_fixture.h"

class BoardToolTest : public ToolTest {
protected:
    using Lines = std::vector<std::string>;

    // Starts the tool with the board attached; ack: the board answers every
    // line with 0x06. Returns with the port open, the start-up "Version"
    // taken and forgotten, and the received-text pane empty.
    void StartWithBoard(bool ack = false) {
        sim = std::make_unique<BoardSim>(PortDir(), "COM1");
        sim->SetAckEachLine(ack);
        StartTool();
        ASSERT_TRUE(ComPara.PortOpen);
        ASSERT_TRUE(sim->WaitFor("Version\r\n", std::chrono::milliseconds(2000)));
        Pump(20);
        sim->ClearReceived();
        frmMain->memoRecv->Lines.Clear();
    }

    // The request lines the board got, waiting until n have come (for 0, a while).
    Lines Got(size_t n) {
        sim->WaitLines(n, std::chrono::milliseconds(n ? 2000 : 150));
        if (!n) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sim->Lines();
    }

    void TearDown() override {
        ToolTest::TearDown();
        sim.reset();
    }

    std::unique_ptr<BoardSim> sim;
};
