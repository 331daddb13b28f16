/*
 * Starts the tool once per desktop title, creates its windows and runs the message loop. An
 * exception that reaches RunTool is shown and then takes the same way out as a normal end, with
 * exit code 0.
 */
#include "K_Com.h"
#include "K_Layout.h"
#include "K_Main.h"
#include "K_MsgBox.h"
#include "K_WaveEdit.h"
#include "KVX5.h"
#include "os/winbase.h"

namespace kvx5 {

// frmMain comes first because the layout window's FormCreate reads a caption from it.
void CreateToolWindows() {
    Application->CreateForm(frmMain);
    Application->CreateForm(frmLayout);
    Application->CreateForm(frmMsgBox);
    Application->CreateForm(frmWaveEdit);
}

int RunTool() {
    if (os::FindAndRaiseWindow(AppTitle)) return 0;
    Application->Initialize();
    try {
        Application->Title = AppTitle;
        os::RegisterWindowTitle(AppTitle, [] {
            if (Application->MainForm) Application->MainForm->ShowNormalOnTop();
        });
        CreateToolWindows();
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    os::UnregisterWindowTitle();
    ClosePort();
    Application->Shutdown();
    frmMain = nullptr;
    frmLayout = nullptr;
    frmMsgBox = nullptr;
    frmWaveEdit = nullptr;
    return 0;
}

}  // namespace kvx5
