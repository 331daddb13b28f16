// Runs the tool's windows inside a test: its program file in a temporary
// folder (so its settings file lies there), every modal question scripted.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "K_Com.h"
#include "K_Layout.h"
#include "K_Main.h"
#include "K_MsgBox.h"
#include "K_WaveEdit.h"
#include "KVX5.h"
#include "link_fixture.h"
#include "os/winbase.h"
#include "responder.h"
#include "tempdir.h"

// The tool's names.
using namespace kvx5;

inline void ResetLink() {
    ComPara = RS232C{};
    PortNotify = true;
    HRange = 0;
    WRange = 0;
    LTime = 500000;
    RecvAck = false;
    RecvThread = nullptr;
    PortHandle = os::INVALID_HANDLE_VALUE;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->ExeName = dir / "KVX5";
        WriteFileBytes(Application->ExeName, "");
        Application->Title = AppTitle;
        std::filesystem::create_directory(PortDir());
        setenv("KVX5_PORT_DIR", PortDir().c_str(), 1);
        ResetLink();
    }

    // Where the test's ports live (COMn entries).
    std::string PortDir() const { return dir / "ports"; }

    void TearDown() override {
        ClosePort();
        Application->ProcessMessages();
        delete frmWaveEdit;
        delete frmMsgBox;
        delete frmLayout;
        delete frmMain;
        frmWaveEdit = nullptr;
        frmMsgBox = nullptr;
        frmLayout = nullptr;
        frmMain = nullptr;
        Application->MainForm = nullptr;
        ResetLink();
        unsetenv("KVX5_PORT_DIR");
    }

    void StartTool() { CreateToolWindows(); }

    // The File menu's Save, with path chosen in its dialog.
    void SaveTableAs(const std::string& path) {
        responder.onFileDialog = [path](TOpenDialog& d) {
            d.FileName = path;
            return true;
        };
        frmMain->mmFileSave->Click();
        responder.onFileDialog = nullptr;
    }

    std::string IniPath() const { return dir / "KVX5.ini"; }
    void WriteIni(const std::string& text) { WriteFileBytes(IniPath(), text); }
    std::string Ini() const { return ReadFileBytes(IniPath()); }

    TempDir dir;
    ScriptedResponder responder;
};
