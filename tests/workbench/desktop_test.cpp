// The real program on a private X server, worked with the pointer and keys
// through XTest, against the simulated board.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "K_Main.h"
#include "board_sim.h"
#include "refusing_folder.h"
#include "tempdir.h"
#include "xserver.h"

// The tool's names.
using namespace kvx5;

using namespace std::chrono_literals;

namespace {

// Where the main window's controls lie, from its corner: the menu title,
// the send button and the send box, these two above the received-text pane
// and the status bar.
struct MainSpots {
    static constexpr int fileX = 30, fileY = 8;
    static int SendY(const XServer::Window& w) { return w.height - 203; }
    static constexpr int sendX = 44, boxX = 200;
    static constexpr int layoutX = 234, layoutY = 33;
};

// The layout window's "Cell 削除" button, from its corner.
constexpr int kLayoutDelX = 664 - 4 - 75 + 37, kLayoutDelY = 4 + 12;

const char* const kSettingsTitle = "通信ﾊﾟﾗﾒｰﾀ設定";

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Ok()) << x.Error();
        std::filesystem::create_directory(dir / "ports");
        std::filesystem::create_directory(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        exe = dir / "KVX5";
        std::filesystem::copy_file(KVX5_BINARY, exe);
        sim = std::make_unique<BoardSim>(dir / "ports", "COM1");
        Start();
    }

    // Starts the program; returns with its main window shown and the start-up request taken.
    void Start() {
        program.reset();
        program = std::make_unique<XProgram>(
            x, exe, std::vector<std::string>{"KVX5_PORT_DIR=" + (dir / "ports"), "XDG_RUNTIME_DIR=" + (dir / "run")});
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(AppTitle), &main)) << "the main window never came";
        ASSERT_TRUE(sim->WaitFor("Version\r\n", std::chrono::milliseconds(kXGiveUpMs)));
        sim->ClearReceived();
    }

    void TearDown() override {
        if (!HasFailure()) return;
        // What was shown, and a picture named after the test and the process:
        // other tests, here and in other builds, save theirs at the same time.
        for (const auto& w : x.Windows())
            std::printf("shown: \"%s\" %dx%d+%d+%d%s\n", w.title.c_str(), w.width, w.height, w.x, w.y,
                        w.overrideRedirect ? " (pop-up)" : "");
        const std::string shot = std::string(::testing::TempDir()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(getpid()) + ".png";
        if (x.Screenshot(shot)) std::printf("the screen at the failure: %s\n", shot.c_str());
    }

    // File menu, then the item's mnemonic.
    void MenuItem(const std::string& mnemonic) {
        x.ClickIn(main, MainSpots::fileX, MainSpots::fileY);
        ASSERT_TRUE(x.WaitPopup()) << "the File menu did not open";
        x.Key(mnemonic);
    }

    // A shown window other than the main one whose title starts so.
    bool OtherWindow(const std::string& prefix, XServer::Window* out = nullptr) {
        for (const auto& w : x.Windows())
            if (w.id != main.id && !w.overrideRedirect && w.title.compare(0, prefix.size(), prefix) == 0) {
                if (out) *out = w;
                return true;
            }
        return false;
    }

    XServer x;
    TempDir dir;
    std::string exe;
    std::unique_ptr<BoardSim> sim;
    std::unique_ptr<XProgram> program;
    XServer::Window main;
};

// Each way of ending the settings dialog leaves the main window working: its
// send button answers (on a closed port with the question to set it, on an
// open one by sending the box's text) and its close box ends the program.
// Each way runs in a program of its own.
struct SettingsWay {
    const char* name;
    void (*close)(XServer&, const XServer::Window&);
    bool portOpen;
};

class SettingsDialogEnds : public RealProgram {
protected:
    void EndAndWork(const SettingsWay& way) {
        MenuItem("c");
        XServer::Window dialog;
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle), &dialog)) << "no settings dialog";
        way.close(x, dialog);
        ASSERT_TRUE(x.WaitGone(SjisToUtf8(kSettingsTitle)));
        int sendY = MainSpots::SendY(main);
        if (way.portOpen) {
            ASSERT_TRUE(sim->WaitFor("Version\r\n", std::chrono::milliseconds(kXGiveUpMs))) << "the port did not reopen";
            x.ClickIn(main, MainSpots::boxX, sendY);
            x.Type("Ping");
            x.ClickIn(main, MainSpots::sendX, sendY);
            EXPECT_TRUE(sim->WaitFor("Ping\r\n", std::chrono::milliseconds(kXGiveUpMs))) << "the send button did not answer";
        } else {
            x.ClickIn(main, MainSpots::sendX, sendY);
            XServer::Window box;
            ASSERT_TRUE(x.WaitFor([&] { return OtherWindow(SjisToUtf8("確認"), &box); }))
                << "the send button did not answer";
            ASSERT_TRUE(x.WaitFocus(box));
            x.Key("Return");
            ASSERT_TRUE(x.WaitFor([&] { return !OtherWindow(SjisToUtf8("確認")); }));
        }
        x.CloseBox(main);
        int status = 0;
        ASSERT_TRUE(program->WaitExit(&status)) << "the close box did not end the program";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
};

TEST_F(SettingsDialogEnds, TheMainWindowTakesInputAfterwardsAndItsCloseBoxEndsTheProgram) {
    const SettingsWay ways[] = {
        {"cancel button", [](XServer& x, const XServer::Window& d) { x.ClickIn(d, 288 + 37, 168 + 12); }, false},
        {"close box", [](XServer& x, const XServer::Window& d) { x.CloseBox(d); }, false},
        {"set button", [](XServer& x, const XServer::Window& d) { x.ClickIn(d, 208 + 37, 168 + 12); }, true},
    };
    bool first = true;
    for (const SettingsWay& way : ways) {
        SCOPED_TRACE(way.name);
        if (!first) {
            Start();
            if (HasFatalFailure()) return;
        }
        first = false;
        EndAndWork(way);
    }
}

// The desktop shows each window's own caption and nothing after it.
TEST_F(RealProgram, WindowTitlesAreExactlyTheCaptions) {
    struct stat st {};
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", std::localtime(&st.st_mtime));
    EXPECT_EQ(main.title, SjisToUtf8(std::string(AppTitle) + "  [ Ver." + date + " ]"));

    MenuItem("c");
    XServer::Window dialog;
    ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle), &dialog));
    EXPECT_EQ(dialog.title, SjisToUtf8(kSettingsTitle));
    x.CloseBox(dialog);
    ASSERT_TRUE(x.WaitGone(SjisToUtf8(kSettingsTitle)));

    // On the port the dialog closed: a message box with the tool's own caption.
    x.ClickIn(main, MainSpots::sendX, MainSpots::SendY(main));
    XServer::Window box;
    ASSERT_TRUE(x.WaitFor([&] { return OtherWindow(SjisToUtf8("確認"), &box); }));
    EXPECT_EQ(box.title, SjisToUtf8("確認"));
    ASSERT_TRUE(x.WaitFocus(box));
    x.Key("Return");
    ASSERT_TRUE(x.WaitFor([&] { return !OtherWindow(SjisToUtf8("確認")); }));

    // The layout window and its choice box.
    std::string layoutTitle = SjisToUtf8(std::string(AppTitle) + " [ Remocon Setteing ]");
    x.ClickIn(main, MainSpots::layoutX, MainSpots::layoutY);
    XServer::Window layout;
    ASSERT_TRUE(x.WaitWindow(layoutTitle, &layout)) << "no layout window";
    EXPECT_EQ(layout.title, layoutTitle);
    x.ClickIn(layout, kLayoutDelX, kLayoutDelY);
    XServer::Window choice;
    ASSERT_TRUE(x.WaitWindow("frmMsgBox", &choice)) << "no choice box";
    EXPECT_EQ(choice.title, "frmMsgBox");
    x.CloseBox(choice);
    ASSERT_TRUE(x.WaitGone("frmMsgBox"));

    // The wave dialog, from the pop-up menu in analysis-log mode (a double
    // click on the status bar turns it on). The layout window has moved the
    // main window aside.
    ASSERT_TRUE(x.WaitWindow(main.title, &main));
    x.ClickIn(main, 300, main.height - 8);
    x.ClickIn(main, 300, main.height - 8);
    x.ClickIn(main, 100, 150, 3);
    ASSERT_TRUE(x.WaitPopup()) << "no pop-up menu";
    // Copy, Delete, Insert, then the wave dialog's item (Paste is off).
    for (int i = 0; i < 4; ++i) x.Key("Down");
    x.Key("Return");
    XServer::Window wave;
    ASSERT_TRUE(x.WaitWindow("frmWaveEdit", &wave)) << "no wave dialog";
    EXPECT_EQ(wave.title, "frmWaveEdit");
}

// A menu that opens while another client holds the keyboard gets no grab of
// its own, and never tries again; the program still sends it the keys.
TEST_F(RealProgram, AMenuOpenedWhileTheKeyboardIsHeldTakesItsKey) {
    x.HoldKeyboard(true);
    x.ClickIn(main, MainSpots::fileX, MainSpots::fileY);
    ASSERT_TRUE(x.WaitFor([&] {
        for (const auto& w : x.Windows())
            if (w.overrideRedirect && w.width > 1 && w.height > 1) return true;
        return false;
    })) << "the File menu did not open";
    x.HoldKeyboard(false);
    ASSERT_TRUE(x.WaitPopup()) << "the open menu was not seen";
    x.Key("c");
    EXPECT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle))) << "the key did not reach the menu";
}

// A save onto a full disk, chosen in the real save dialog: the box that names
// the file comes up over the main window and goes with Enter; neither file
// is written and the main window takes input again.
TEST_F(RealProgram, ASaveOntoAFullDiskIsToldInABox) {
    RefusingFolder full(Refusal::FullDisk);
    if (!full.SkipReason().empty()) GTEST_SKIP() << full.SkipReason();
    if (!full.Mounted()) GTEST_SKIP() << "needs a small file system of its own for the program (root)";
    ASSERT_EQ(full.Arm(), "");
    const auto names = full.Names();

    MenuItem("s");
    XServer::Window dialog;
    ASSERT_TRUE(x.WaitFor([&] { return OtherWindow("", &dialog); })) << "no save dialog";
    ASSERT_TRUE(x.WaitFocus(dialog));
    x.Type(full / "new.Csv");
    x.Key("Return");
    XServer::Window box;
    ASSERT_TRUE(x.WaitFor([&] { return OtherWindow(SjisToUtf8("確認"), &box); })) << "the failed save was not told";
    EXPECT_EQ(box.title, SjisToUtf8("確認"));
    ASSERT_TRUE(x.WaitFocus(box));
    x.Key("Return");
    ASSERT_TRUE(x.WaitFor([&] { return !OtherWindow(SjisToUtf8("確認")); }));
    EXPECT_EQ(full.Names(), names) << "neither file, nor anything half-written";

    // The main window takes input again.
    const int sendY = MainSpots::SendY(main);
    x.ClickIn(main, MainSpots::boxX, sendY);
    x.Type("Ping");
    x.ClickIn(main, MainSpots::sendX, sendY);
    EXPECT_TRUE(sim->WaitFor("Ping\r\n", std::chrono::milliseconds(kXGiveUpMs)));
}

}  // namespace
