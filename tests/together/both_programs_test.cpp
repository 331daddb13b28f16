// Both programs linked into one binary: each keeps its own main window, its
// class and its variable.
#include <gtest/gtest.h>

#include "K_Main.h"
#include "M_Main.h"

namespace {

TEST(BothPrograms, EachKeepsItsOwnMainWindow) {
    Application->Initialize();
    kvx5::frmMain = new kvx5::TfrmMain(nullptr);
    installmenu::frmMain = new installmenu::TfrmMain(nullptr);
    EXPECT_NE(static_cast<TForm*>(kvx5::frmMain), static_cast<TForm*>(installmenu::frmMain));
    EXPECT_EQ(kvx5::frmMain->sGrid->RowCount(), 71) << "the tool's window description";
    EXPECT_EQ(installmenu::frmMain->btnUSB->Caption(), "Driver Install") << "the install menu's";
    delete installmenu::frmMain;
    installmenu::frmMain = nullptr;
    delete kvx5::frmMain;
    kvx5::frmMain = nullptr;
}

}  // namespace
