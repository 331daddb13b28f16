// The real program on a private X server: a text another program offers on
// the X clipboard, pasted into the send box with Ctrl+V through XTest.
#include <gtest/gtest.h>


#include "K_Main.h"
#include "board_sim.h"
#include "program_dir.h"
#include "xclipboard.h"
#include "xserver.h"

// The tool's names.
using namespace kvx5;

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The send box keeps the first line of the clipboard's text, with "?" for a
// character Shift-JIS lacks, and sends exactly that as one line.
TEST(DesktopPaste, TheSendBoxSendsTheFirstLineOfAPaste) {
    XServer x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ProgramDir run;
    BoardSim sim(run.Ports(), "COM1");
    XProgram program(x, run.exe, run.Env());
    XServer::Window main;
    ASSERT_TRUE(x.WaitWindow(SjisToUtf8(AppTitle), &main)) << "the main window never came";
    ASSERT_TRUE(sim.WaitFor("Version\r\n", std::chrono::milliseconds(kXGiveUpMs)));
    sim.ClearReceived();

    XClipboardOwner clip(x.Name(), U8(u8"Tf:\U0001F600\ncd\nef"));
    ASSERT_TRUE(clip.Owned());
    // The send box and the send button stand above the received-text pane.
    const int sendY = main.height - 203, boxX = 200, sendX = 44;
    x.ClickIn(main, boxX, sendY);
    XControlKey(x.Name(), "v");
    x.ClickIn(main, sendX, sendY);
    ASSERT_TRUE(sim.WaitLines(1, std::chrono::milliseconds(kXGiveUpMs))) << "nothing was sent";
    // A second send marks the end: nothing came between the two.
    x.ClickIn(main, boxX, sendY);
    x.Key("End");
    x.Type("Z");
    x.ClickIn(main, sendX, sendY);
    ASSERT_TRUE(sim.WaitLines(2, std::chrono::milliseconds(kXGiveUpMs)));
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"Tf:?", "Tf:?Z"}));
}

}  // namespace
