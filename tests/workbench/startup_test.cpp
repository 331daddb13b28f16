// Start-up, the main window's arrangement, the analysis-log mode and closing.
#include <map>
#include <optional>

#include "board_sim.h"
#include "child_process.h"
#include "tool_fixture.h"
#include "os/winbase.h"
#include "vcl/sysutils.h"

namespace {

using namespace std::chrono_literals;
using StartUp = ToolTest;

TEST_F(StartUp, WithTheBoardPresentGreetsItOnce) {
    // The board has to be there before StartTool, because the port is opened during start-up.
    BoardSim sim(PortDir(), "COM1");
    StartTool();
    EXPECT_TRUE(ComPara.PortOpen);
    // No settings file exists yet, so COM1 is the port the tool falls back on.
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1");
    ASSERT_TRUE(PumpUntil([&] { return sim.Lines().size() >= 1; }));
    // After the first line has arrived, this gives a second greeting time to show up before the
    // lines are compared.
    Pump(100);
    EXPECT_EQ(sim.Lines(), std::vector<std::string>{"Version"});
    EXPECT_EQ(responder.log.size(), 0u);
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "");
    EXPECT_EQ(frmMain->FilePanel()->Text(), "");
    EXPECT_EQ(frmMain->cmbSendText->Text(), "");
    EXPECT_EQ(frmMain->sBar->Tag, 0);
    EXPECT_FALSE(frmMain->ppWaveEdit->Visible());
    EXPECT_FALSE(frmMain->btnTablePrint->Visible());
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "nothing is written at start-up";
}

TEST_F(StartUp, WithoutTheBoardRunsSilentlyOff) {
    StartTool();
    EXPECT_FALSE(ComPara.PortOpen);
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1:OFF");
    EXPECT_EQ(responder.log.size(), 0u) << "no box at start-up";
}

TEST_F(StartUp, CaptionCarriesTheProgramDate) {
    StartTool();
    std::string date = FormatDateTime("yyyymmdd", static_cast<std::time_t>(os::FileAge(Application->ExeName)));
    EXPECT_EQ(frmMain->Caption(), std::string(AppTitle) + "  [ Ver." + date + " ]");
    // A second start within one test needs the whole fixture rebuilt. ExeName is set between SetUp
    // and StartTool, since the caption is made during start-up.
    TearDown();
    SetUp();
    Application->ExeName = dir / "missing/KVX5";
    StartTool();
    EXPECT_EQ(frmMain->Caption(), AppTitle) << "no date, the title alone";
}

TEST_F(StartUp, WindowsAreCreatedInOrder) {
    StartTool();
    EXPECT_EQ(Application->MainForm, frmMain);
    ASSERT_NE(frmLayout, nullptr);
    ASSERT_NE(frmMsgBox, nullptr);
    ASSERT_NE(frmWaveEdit, nullptr);
    EXPECT_EQ(frmMsgBox->Caption(), "frmMsgBox");
    EXPECT_EQ(frmWaveEdit->Caption(), "frmWaveEdit");
    EXPECT_EQ(frmLayout->Caption(), std::string(AppTitle) + " [ Remocon Setteing ]");
    // Row 0 holds the headings and column 0 the row numbers, so the seventy entries lie in rows 1
    // to 70.
    EXPECT_EQ(frmMain->sGrid->Cells[0][1].str(), "001");
    EXPECT_EQ(frmMain->sGrid->Cells[0][70].str(), "070");
    EXPECT_EQ(frmMain->sGrid->Cells[3][0].str(), "Comments");
}

TEST_F(StartUp, FirstShowingIsCentredAndMinimumSizeHolds) {
    StartTool();
    frmMain->Show();
    Application->ProcessMessages();
    EXPECT_EQ(frmMain->Width, 600);
    // Taking 200 off the screen height and starting at 100 leaves equal room above and below.
    EXPECT_EQ(frmMain->Height, Screen->Height() - 200);
    EXPECT_EQ(frmMain->Left, (Screen->Width() - 600) / 2);
    EXPECT_EQ(frmMain->Top, 100);

    // Sizes below the minimum of 500 by 400 are raised to it, even when set from code.
    frmMain->Height = 300;
    EXPECT_EQ(frmMain->Height, 400);
    frmMain->Width = 200;
    EXPECT_EQ(frmMain->Width, 500);
}

TEST_F(StartUp, CommentsTakeFourTenthsOfTheFreeWidth) {
    StartTool();
    frmMain->Width = 592;
    // The widths below are worked out from the grid's width, so the grid must fill the window for
    // the sums to hold.
    ASSERT_EQ(frmMain->sGrid->Width, 592);
    // The other columns take 27 + 32 + 64 + 48 = 171, leaving 421. Dividing first gives 42 * 4 =
    // 168, and the last column takes the remaining 253.
    EXPECT_EQ(frmMain->sGrid->ColWidths(3), 168);
    EXPECT_EQ(frmMain->sGrid->ColWidths(4), 253);
    frmMain->Width = 700;
    int free = 700 - 27 - 32 - 64 - 48;
    // The order of the division matters: 529 / 10 * 4 is 208, while 529 * 4 / 10 would be 211.
    EXPECT_EQ(frmMain->sGrid->ColWidths(3), free / 10 * 4);
    EXPECT_EQ(frmMain->sGrid->ColWidths(3) + frmMain->sGrid->ColWidths(4), free);
}

TEST_F(StartUp, LayoutButtonPlacesBothWindows) {
    StartTool();
    frmMain->Show();
    frmMain->btnLayout->Click();
    EXPECT_TRUE(frmLayout->Visible());
    EXPECT_EQ(frmLayout->Top, frmMain->Top);
    // The layout window sits 20 from the right edge and the main window 20 to the left of it, but
    // never off the screen. On a screen 800 wide with a layout 400 wide, the layout starts at 380
    // and the main window's 380 - 600 - 20 = -240 becomes 0.
    EXPECT_EQ(frmLayout->Left, Screen->Width() - frmLayout->Width - 20);
    int expected = frmLayout->Left - frmMain->Width - 20;
    EXPECT_EQ(frmMain->Left, expected < 0 ? 0 : expected);
    frmMain->btnLayout->Click();
    EXPECT_FALSE(frmLayout->Visible());
    frmMain->btnLayout->Click();
    EXPECT_TRUE(frmLayout->Visible());
}

TEST_F(StartUp, AnalysisLogToggle) {
    StartTool();
    frmMain->sBar->DblClick();
    EXPECT_EQ(frmMain->sBar->Tag, 1);
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "解析Log");
    EXPECT_TRUE(frmMain->ppWaveEdit->Visible());
    EXPECT_TRUE(frmMain->btnTablePrint->Visible());
    // The notice panel is shared with the modified state, so clearing that wipes the mode's text
    // as well. The mode itself is kept in the Tag of sBar.
    frmMain->SetModified(false);
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "");
    EXPECT_EQ(frmMain->sBar->Tag, 1) << "the mode survives";
    frmMain->sBar->DblClick();
    EXPECT_EQ(frmMain->sBar->Tag, 0);
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "");
    EXPECT_FALSE(frmMain->ppWaveEdit->Visible());
    EXPECT_FALSE(frmMain->btnTablePrint->Visible());
}

TEST_F(StartUp, QuitWritesTheSettingsAndClosesThePort) {
    BoardSim sim(PortDir(), "COM1");
    StartTool();
    frmMain->Show();
    ASSERT_TRUE(ComPara.PortOpen);
    frmMain->mmFileQuit->Click();
    EXPECT_FALSE(ComPara.PortOpen);
    EXPECT_FALSE(ComPara.ThreadRunning);
    EXPECT_EQ(frmMain->WindowState(), wsMinimized);
    EXPECT_TRUE(Application->Terminated);
    // There was no settings file before, so quitting is what writes it, with the port in use.
    EXPECT_NE(Ini().find("PortName=COM1\r\n"), std::string::npos);
    EXPECT_EQ(responder.log.size(), 0u) << "no question about unsaved contents";
}

// The real program: a second start finds the first and ends at once.
TEST(SingleInstance, SecondStartEndsWithoutTouchingPortOrSettings) {
    TempDir dir;
    std::filesystem::create_directory(dir / "ports");
    std::filesystem::create_directory(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    // The program runs from a copy in the temporary directory, where the check for KVX5.ini looks
    // later.
    std::filesystem::copy_file(KVX5_BINARY, dir / "KVX5");
    BoardSim sim(dir / "ports", "COM1");
    // Both starts get the same directories, so the second can find the first and would reach the
    // same port.
    const std::map<std::string, std::string> env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"KVX5_PORT_DIR", dir / "ports"}, {"XDG_RUNTIME_DIR", dir / "run"}};

    ChildProcess first(dir / "KVX5", env);
    ASSERT_TRUE(sim.WaitFor("Version\r\n", 30000ms));
    {
        // The first start answers a raise request, as the second start will ask it.
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        // An open port does not yet mean that the first start answers raise requests, so this
        // polls until it does. Each WaitExit serves as the 20 ms pause and also notices an early
        // end.
        auto deadline = std::chrono::steady_clock::now() + 30s;
        bool answers = false;
        while (!(answers = os::FindAndRaiseWindow(AppTitle)) && std::chrono::steady_clock::now() < deadline) {
            ASSERT_FALSE(first.WaitExit(20ms)) << "the first start ended";
        }
        // The variable was needed in the test's own process for FindAndRaiseWindow; the child
        // processes get theirs from env.
        unsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(answers) << "the first start never answered";
    }

    ChildProcess second(dir / "KVX5", env);
    std::optional<int> status = second.WaitExit(30000ms);
    ASSERT_TRUE(status) << "the second start still runs";
    // The status is the raw wait status, so a death by signal has to be ruled out before the exit
    // code means anything.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Opening the port sends a greeting, so a single Version shows that the second start left it
    // alone.
    EXPECT_EQ(sim.Lines(), std::vector<std::string>{"Version"});
    EXPECT_FALSE(std::filesystem::exists(dir / "KVX5.ini"));
    // A wait of zero only asks whether the process has ended.
    EXPECT_FALSE(first.WaitExit(0ms)) << "the first start runs on";
    EXPECT_TRUE(first.Stop(30000ms)) << "the first start does not end";
}

}  // namespace
