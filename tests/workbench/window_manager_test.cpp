// The real programs on a private X server: how their windows stand under a
// window manager (openbox), what they tell the desktop, and how they end
// when the server goes away. Input is real: the pointer and keys of XTest.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "K_Main.h"
#include "board_sim.h"
#include "tempdir.h"
#include "xserver.h"

// The tool's names.
using namespace kvx5;

namespace {

const char* const kSettingsTitle = "通信ﾊﾟﾗﾒｰﾀ設定";
const char* const kWaveTitle = "frmWaveEdit";
const char* const kChoiceTitle = "frmMsgBox";
const char* const kNoticeTitle = "確認";

// Places inside the main window, from its client corner: below the menu bar
// (about 20 pixels) the top panel, then the table with 18-pixel rows.
struct MainSpots {
    static constexpr int fileX = 30, fileY = 8;
    static constexpr int layoutX = 180 + 54, layoutY = 20 + 14;
    static constexpr int sendX = 44;
    static int SendY(const XServer::Window& w) { return w.height - 203; }
    static int StatusY(const XServer::Window& w) { return w.height - 8; }
    static int RowY(int row) { return 20 + 29 + 18 * row + 9; }
    static constexpr int commentX = 230;
};

bool Overlap(const XServer::Window& a, const XServer::Window& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The tool's folder: the program file, its port folder and a private runtime
// folder (the single-instance name lives there).
struct ToolFolder {
    ToolFolder() {
        std::filesystem::create_directory(dir / "ports");
        std::filesystem::create_directory(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        exe = dir / "KVX5";
        std::filesystem::copy_file(KVX5_BINARY, exe);
    }
    std::vector<std::string> Env() const {
        return {"KVX5_PORT_DIR=" + (dir / "ports"), "XDG_RUNTIME_DIR=" + (dir / "run")};
    }
    TempDir dir;
    std::string exe;
};

class ManagedDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Ok()) << x.Error();
        ASSERT_TRUE(x.StartWindowManager()) << x.Error();
        // No board: the port stays closed, so the send button asks to set it.
        program = std::make_unique<XProgram>(x, tool.exe, tool.Env());
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(AppTitle), &main)) << "the main window never came";
        ASSERT_TRUE(x.WaitFor([&] { return x.FrameTop(main) > 0; })) << "openbox does not manage the window";
    }

    // The main window where the window manager has put it.
    const XServer::Window& Main() { return main = Now(main); }

    void FileMenuItem(const char* mnemonic) {
        x.ClickIn(Main(), MainSpots::fileX, MainSpots::fileY);
        ASSERT_TRUE(x.WaitPopup()) << "the File menu did not open";
        x.Key(mnemonic);
    }

    void TearDown() override {
        if (HasFailure())
            x.Screenshot(std::string(::testing::TempDir()) + "/" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }

    // The window as it stands now.
    XServer::Window Now(const XServer::Window& w) {
        for (const auto& v : x.Windows())
            if (v.id == w.id) return v;
        return w;
    }

    std::string TopTitle() {
        std::vector<XServer::Window> s = x.Stacking();
        return s.empty() ? "" : s.back().title;
    }

    // Analysis-log mode by a double-click on the status bar, then the table's
    // pop-up item for the wave dialog.
    void OpenWaveDialog() {
        ASSERT_TRUE(x.WaitFocus(Main())) << "the main window does not take the keys";
        // The mode shows its mark in the status bar's second panel. A double-click
        // that the machine's load split into two clicks is given again.
        auto mark = [&] { return x.Pixels(main, 84, MainSpots::StatusY(main) - 6, 50, 12); };
        const std::string off = mark();
        ASSERT_TRUE(x.WaitFor([&] {
            x.DoubleClickIn(main, 40, MainSpots::StatusY(main));
            // Long enough for any redraw: a second double-click would switch it off.
            return x.WaitFor([&] { return mark() != off; }, 10000);
        })) << "the analysis-log mode did not come on";
        // The pop-up's item second from the bottom, chosen by keys with the
        // pointer off the menu. Should an item come under the pointer in
        // between, the choice is "Cancel", which changes nothing: choose again.
        ASSERT_TRUE(x.WaitFor([&] {
            x.ClickIn(main, MainSpots::commentX, MainSpots::RowY(12), 3);
            XServer::Window menu;
            if (!x.WaitPopup(&menu)) return false;
            x.MoveTo(menu.x - 20, menu.y + menu.height / 2);
            x.Key("Up");
            x.Key("Up");
            x.Key("Return");
            return x.WaitFor([&] { return x.Find(kWaveTitle, &wave); }, 5000);
        })) << "no wave dialog";
    }

    void OpenLayoutWindow() {
        x.ClickIn(Main(), MainSpots::layoutX, MainSpots::layoutY);
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(std::string(AppTitle) + " [ "), &layout)) << "no layout window";
        ASSERT_TRUE(x.WaitFocus(layout)) << "the layout window did not take the focus";
        layout = Now(layout);
    }

    // Puts the wave dialog over the middle of the spot. The window manager
    // moves it: under load openbox now and then lets a title-bar press pass
    // without starting the move, and where the dialog stands is only this
    // test's setting, not what it checks.
    void CoverWithWave(const XServer::Window& spot) {
        wave = Now(wave);
        const int wantX = spot.x + spot.width / 2 - wave.width / 2, wantY = spot.y + spot.height / 2 - wave.height / 2;
        x.MoveWindow(wave, wantX, wantY);
        ASSERT_TRUE(x.WaitFor([&] {
            wave = Now(wave);
            return wave.x == wantX && wave.y == wantY;
        })) << "the wave dialog did not move: at " << wave.x << "," << wave.y << ", asked for " << wantX << "," << wantY;
    }

    XServer x;
    ToolFolder tool;
    std::unique_ptr<XProgram> program;
    XServer::Window main, wave, layout;
};

// A modal window and a message box stand above the stay-on-top wave dialog
// that covers their spot, take the operator's answer there, and the wave
// dialog is on top again once they have gone.
TEST_F(ManagedDesktop, ModalWindowsStandAboveTheStayOnTopDialog) {
    ASSERT_NO_FATAL_FAILURE(OpenWaveDialog());
    ASSERT_NO_FATAL_FAILURE(OpenLayoutWindow());
    struct Modal {
        const char* name;
        std::string title;  // UTF-8
        std::function<void()> open;
        std::function<void(const XServer::Window&)> answer;  // ends the window
    };
    const Modal modals[] = {
        {"settings dialog", SjisToUtf8(kSettingsTitle),
         [&] { FileMenuItem("c"); },
         [&](const XServer::Window& d) { x.ClickIn(d, 288 + 37, 168 + 12); }},  // its cancel button
        {"choice box", kChoiceTitle,
         [&] {
             layout = Now(layout);
             x.ClickIn(layout, layout.width - 4 - 75 + 37, 4 + 12);  // the cell delete button
         },
         [&](const XServer::Window& d) { x.ClickIn(d, 168 + 34, 76 + 11); }},  // its OK button
        {"message box", SjisToUtf8(kNoticeTitle),
         [&] { x.ClickIn(Main(), MainSpots::sendX, MainSpots::SendY(main)); },
         [&](const XServer::Window& d) {
             ASSERT_TRUE(x.WaitFocus(d));
             x.Key("Return");
         }},
    };
    for (const Modal& m : modals) {
        SCOPED_TRACE(m.name);
        // Where the window appears: seen once, then covered by the wave dialog.
        XServer::Window spot;
        ASSERT_NO_FATAL_FAILURE(m.open());
        ASSERT_TRUE(x.WaitWindow(m.title, &spot));
        ASSERT_NO_FATAL_FAILURE(m.answer(spot));
        ASSERT_TRUE(x.WaitGone(m.title)) << "the window did not end";
        ASSERT_NO_FATAL_FAILURE(CoverWithWave(spot));
        ASSERT_TRUE(x.WaitFor([&] { return TopTitle() == kWaveTitle; })) << "the wave dialog is not on top to start with";

        XServer::Window modal;
        ASSERT_NO_FATAL_FAILURE(m.open());
        ASSERT_TRUE(x.WaitWindow(m.title, &modal));
        ASSERT_TRUE(Overlap(Now(wave), modal)) << "the wave dialog does not cover the spot";
        EXPECT_TRUE(x.WaitFor([&] { return TopTitle() == m.title; })) << "on top: " << TopTitle();
        ASSERT_NO_FATAL_FAILURE(m.answer(modal));
        ASSERT_TRUE(x.WaitGone(m.title)) << "the answer did not reach the window";
        EXPECT_TRUE(x.WaitFor([&] { return TopTitle() == kWaveTitle; })) << "on top afterwards: " << TopTitle();
    }
}

// A message box over the settings dialog ("設定" on a port that is not
// there): the wave dialog stays below both until the last of them has gone.
TEST_F(ManagedDesktop, TheStayOnTopDialogWaitsForTheLastModalWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenWaveDialog());
    ASSERT_NO_FATAL_FAILURE(FileMenuItem("c"));
    XServer::Window settings;
    ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle), &settings));
    ASSERT_TRUE(x.WaitFor([&] { return TopTitle() == SjisToUtf8(kSettingsTitle); })) << "on top: " << TopTitle();
    x.ClickIn(settings, 208 + 37, 168 + 12);  // its set button
    XServer::Window box;
    ASSERT_TRUE(x.WaitWindow("Comm Open", &box)) << "no message box for the missing port";
    EXPECT_TRUE(x.WaitFor([&] { return TopTitle() == "Comm Open"; })) << "on top: " << TopTitle();
    ASSERT_TRUE(x.WaitFocus(box));
    x.Key("Return");
    ASSERT_TRUE(x.WaitGone("Comm Open"));
    EXPECT_TRUE(x.WaitFor([&] { return TopTitle() == SjisToUtf8(kSettingsTitle); }))
        << "the settings dialog is still up, yet on top: " << TopTitle();
    x.ClickIn(settings, 288 + 37, 168 + 12);  // its cancel button
    ASSERT_TRUE(x.WaitGone(SjisToUtf8(kSettingsTitle)));
    EXPECT_TRUE(x.WaitFor([&] { return TopTitle() == kWaveTitle; })) << "on top afterwards: " << TopTitle();
}

// The window manager's minimise button on a modal window (openbox offers one
// whatever the window asks): the window is shown again at once, on top and
// holding the keys, so the operator can answer it, and the main window takes
// a click afterwards. A non-modal dialog may stay minimised; nothing waits for it.
TEST_F(ManagedDesktop, AModalWindowCannotBeMinimisedOutOfReach) {
    ASSERT_NO_FATAL_FAILURE(OpenLayoutWindow());
    auto newWindow = [&](const std::vector<XServer::Window>& before, XServer::Window* out) {
        return x.WaitFor([&] {
            for (const auto& w : x.Stacking())
                if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; })) {
                    *out = w;
                    return true;
                }
            return false;
        });
    };
    auto shown = [&](const XServer::Window& w) {
        std::vector<XServer::Window> s = x.Stacking();
        return std::any_of(s.begin(), s.end(), [&](const auto& v) { return v.id == w.id; });
    };
    auto sendAsksForThePort = [&] {
        x.ClickIn(Main(), MainSpots::sendX, MainSpots::SendY(main));
        XServer::Window box;
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kNoticeTitle), &box)) << "the main window takes no click";
        ASSERT_TRUE(x.WaitFocus(box));
        x.Key("Return");
        ASSERT_TRUE(x.WaitGone(SjisToUtf8(kNoticeTitle)));
    };
    struct Modal {
        const char* name;
        std::function<void()> open;
        std::function<void(const XServer::Window&)> answer;  // ends the window
    };
    const Modal modals[] = {
        {"settings dialog", [&] { FileMenuItem("c"); },
         [&](const XServer::Window& d) { x.ClickIn(d, 288 + 37, 168 + 12); }},  // its cancel button
        {"choice box",
         [&] {
             layout = Now(layout);
             x.ClickIn(layout, layout.width - 4 - 75 + 37, 4 + 12);  // the cell delete button
         },
         [&](const XServer::Window& d) { x.ClickIn(d, 168 + 34, 76 + 11); }},  // its OK button
        {"message box", [&] { x.ClickIn(Main(), MainSpots::sendX, MainSpots::SendY(main)); },
         [&](const XServer::Window&) { x.Key("Return"); }},
        {"file dialog", [&] { FileMenuItem("o"); }, [&](const XServer::Window&) { x.Key("Escape"); }},
    };
    for (const Modal& m : modals) {
        SCOPED_TRACE(m.name);
        const std::vector<XServer::Window> before = x.Stacking();
        ASSERT_NO_FATAL_FAILURE(m.open());
        XServer::Window modal;
        ASSERT_TRUE(newWindow(before, &modal)) << "the window did not open";
        ASSERT_TRUE(x.WaitFocus(modal));
        ASSERT_TRUE(x.Minimize(modal)) << "the window manager did not minimise the window";
        EXPECT_TRUE(x.WaitFor([&] {
            std::vector<XServer::Window> s = x.Stacking();
            return !s.empty() && s.back().id == modal.id;
        })) << "not on top again; on top: " << TopTitle();
        ASSERT_TRUE(x.WaitFocus(modal)) << "does not take the keys again";
        // On a loaded machine an answer given the moment the window is back
        // now and then goes missing; it is given again, long after a slow one
        // would have ended the window.
        ASSERT_TRUE(x.WaitFor([&] {
            if (!shown(modal)) return true;
            m.answer(Now(modal));
            return x.WaitFor([&] { return !shown(modal); }, 10000);
        })) << "the answer did not reach the window";
        ASSERT_NO_FATAL_FAILURE(sendAsksForThePort());
    }

    ASSERT_NO_FATAL_FAILURE(OpenWaveDialog());
    ASSERT_TRUE(x.Minimize(wave)) << "the wave dialog did not minimise";
    ASSERT_NO_FATAL_FAILURE(sendAsksForThePort());
    EXPECT_FALSE(shown(wave)) << "the wave dialog came back by itself";
}

// Dialog borders are fixed: the manager offers neither resizing nor
// maximising, and the windows ask for no minimise or maximise button. The
// main and layout windows keep all of them.
TEST_F(ManagedDesktop, DialogBordersAreFixedAndTheMainWindowsAreNot) {
    ASSERT_NO_FATAL_FAILURE(OpenWaveDialog());
    ASSERT_NO_FATAL_FAILURE(OpenLayoutWindow());
    auto has = [&](const XServer::Window& w, const std::string& action) {
        std::vector<std::string> a = x.AllowedActions(w);
        return std::find(a.begin(), a.end(), action) != a.end();
    };
    // Motif hints: flags (1 functions, 2 decorations), functions, decorations.
    auto asksFor = [&](const XServer::Window& w, unsigned long function, unsigned long decoration) {
        std::vector<unsigned long> h = x.MotifHints(w);
        if (h.size() < 3) return true;  // no hints: the manager's defaults, all buttons
        bool f = !(h[0] & 1) || (h[1] & 1) || (h[1] & function);
        bool d = !(h[0] & 2) || (h[2] & 1) || (h[2] & decoration);
        return f || d;
    };
    const unsigned long kMinimize = 0x08, kMaximize = 0x10, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
    auto expectFixed = [&](const XServer::Window& w) {
        SCOPED_TRACE(w.title);
        ASSERT_TRUE(x.WaitFor([&] { return !x.AllowedActions(w).empty(); })) << "not managed";
        EXPECT_FALSE(has(w, "_NET_WM_ACTION_RESIZE"));
        EXPECT_FALSE(has(w, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(has(w, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_FALSE(asksFor(w, kMinimize, kDecorMinimize)) << "asks for a minimise button";
        EXPECT_FALSE(asksFor(w, kMaximize, kDecorMaximize)) << "asks for a maximise button";
    };
    for (const XServer::Window& w : {Main(), layout}) {
        SCOPED_TRACE(w.title);
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MINIMIZE"})
            EXPECT_TRUE(has(w, action)) << action;
        EXPECT_TRUE(asksFor(w, kMinimize, kDecorMinimize));
        EXPECT_TRUE(asksFor(w, kMaximize, kDecorMaximize));
    }
    expectFixed(wave);

    ASSERT_NO_FATAL_FAILURE(FileMenuItem("c"));
    XServer::Window settings;
    ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle), &settings));
    expectFixed(settings);
    x.ClickIn(settings, 288 + 37, 168 + 12);
    ASSERT_TRUE(x.WaitGone(SjisToUtf8(kSettingsTitle)));

    layout = Now(layout);
    x.ClickIn(layout, layout.width - 4 - 75 + 37, 4 + 12);
    XServer::Window choice;
    ASSERT_TRUE(x.WaitWindow(kChoiceTitle, &choice));
    expectFixed(choice);
    x.ClickIn(choice, 168 + 34, 76 + 11);
    ASSERT_TRUE(x.WaitGone(kChoiceTitle));
}

// Each program tells the desktop its own name as its window class.
TEST(Desktop, EachProgramIsKnownByItsOwnName) {
    struct Program {
        const char* binary;
        const char* name;
        std::string title;  // UTF-8 prefix of its window's title
    };
    const Program programs[] = {
        {KVX5_BINARY, "KVX5", SjisToUtf8(AppTitle)},
        {INSTALLDECK_BINARY, "InstallDeck", ""},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        XServer x;
        ASSERT_TRUE(x.Ok()) << x.Error();
        TempDir dir;
        std::string exe = dir / p.name;
        std::filesystem::copy_file(p.binary, exe);
        std::filesystem::create_directory(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        XProgram program(x, exe, {"XDG_RUNTIME_DIR=" + (dir / "run"), "KVX5_PORT_DIR=" + (dir / "run")});
        XServer::Window w;
        ASSERT_TRUE(x.WaitFor([&] {
            for (const auto& v : x.Windows())
                if (!v.overrideRedirect && !v.windowClass.empty() && v.title.compare(0, p.title.size(), p.title) == 0) {
                    w = v;
                    return true;
                }
            return false;
        })) << "no window";
        EXPECT_EQ(w.instance, p.name);
        EXPECT_EQ(w.windowClass, p.name);
    }
}

// The X server goes away under the running tool: it ends, by no signal,
// from its main window and from inside a modal dialog, with the port open.
TEST(Desktop, TheToolEndsWithoutACrashWhenTheDisplayGoesAway) {
    for (bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "settings dialog open" : "main window");
        XServer x;
        ASSERT_TRUE(x.Ok()) << x.Error();
        ToolFolder tool;
        BoardSim sim(tool.dir / "ports", "COM1");
        XProgram program(x, tool.exe, tool.Env());
        XServer::Window main;
        ASSERT_TRUE(x.WaitWindow(SjisToUtf8(AppTitle), &main));
        ASSERT_TRUE(sim.WaitFor("Version\r\n", std::chrono::milliseconds(kXGiveUpMs))) << "the port did not open";
        if (inDialog) {
            x.ClickIn(main, MainSpots::fileX, MainSpots::fileY);
            ASSERT_TRUE(x.WaitPopup());
            x.Key("c");
            ASSERT_TRUE(x.WaitWindow(SjisToUtf8(kSettingsTitle)));
        }
        x.Stop();
        int status = 0;
        ASSERT_TRUE(program.WaitExit(&status)) << "the tool did not end";
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    }
}

}  // namespace
