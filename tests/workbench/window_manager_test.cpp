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
