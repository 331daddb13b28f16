// The install menu's start-up.
#include "M_Main.h"

namespace installmenu {

int RunInstallMenu() {
    try {
        Application->Initialize();
        Application->Title = MenuTitle;
        Application->CreateForm(frmMain);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    // Comes after a normal end and after either handler alike; the window pointer is cleared last,
    // and the exit code is 0 even after an exception.
    Application->Shutdown();
    frmMain = nullptr;
    return 0;
}

}  // namespace installmenu
