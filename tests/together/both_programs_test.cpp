// Both programs linked into one binary: each keeps its own main window, its
// class and its variable.
#include <gtest/gtest.h>

#include "K_Main.h"
#include "M_Main.h"

namespace {

TEST(BothPrograms, EachKeepsItsOwnMainWindow) {
    Application->Initialize();
    frmMain = new TfrmMain(nullptr);
    installmenu::frmMain = new installmenu::TfrmMain(nullptr);
    EXPECT_NE(static_cast<TForm*>(frmMain), static_cast<TForm*>(installmenu::frmMain));
    EXPECT_EQ(frmMain->sGrid->RowCount(), 71) << "the tool's window description";
    EXPECT_EQ(installmenu::frmMain->btnUSB->Caption(), "Driver Install") << "the install menu's";
    delete installmenu::frmMain;
    installmenu::frmMain = nullptr;
    delete frmMain;
    frmMain = nullptr;
}

}  // namespace
