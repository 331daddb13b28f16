// The real program on a private X server, started from a folder whose name
// does not come back from Shift-JIS as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>

#include "K_Main.h"
#include "board_sim.h"
#include "program_dir.h"
#include "xserver.h"

// The tool's names.
using namespace kvx5;

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Its settings file is read from beside the program and written back there
// when the close box ends it.
TEST(ProgramFolder, SettingsLieBesideTheProgramInAFolderNamedOutsideShiftJis) {
    XServer x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ProgramDir run(U8(u8"資料\u301C2024"));
    const std::string folder = run.folder;
    // A receive time-out only this file names: the settings dialog would show it.
    WriteFileBytes(folder + "/KVX5.ini", "[COMPORT]\r\nPortName=COM1\r\nRecvTout=123\r\n");
    BoardSim sim(run.Ports(), "COM1");

    XProgram program(x, run.exe, run.Env());
    XServer::Window main;
    ASSERT_TRUE(x.WaitWindow(SjisToUtf8(AppTitle), &main)) << "the main window never came";
    ASSERT_TRUE(sim.WaitFor("Version\r\n", std::chrono::milliseconds(kXGiveUpMs))) << "COM1 was not opened";
    x.CloseBox(main);
    int status = 0;
    ASSERT_TRUE(program.WaitExit(&status)) << "the close box did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string ini = ReadFileBytes(folder + "/KVX5.ini");
    EXPECT_NE(ini.find("RecvTout=123"), std::string::npos) << "the settings were not read from beside the program:\n" << ini;
    EXPECT_NE(ini.find("BaudRate="), std::string::npos) << "the settings were not written back in full:\n" << ini;
    for (const auto& e : std::filesystem::directory_iterator(run.dir.path()))
        EXPECT_TRUE(e.path().filename() == "ports" || e.path().filename() == "run" || e.path() == folder)
            << "written elsewhere: " << e.path();
}

}  // namespace
