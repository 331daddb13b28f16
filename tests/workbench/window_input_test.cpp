// The tool's windows worked through Qt's window-system input path with Qt's
// own modal loops: menus, the choice box and the close box during a download.
#include <string>
#include <vector>

#include "board_fixture.h"
#include "qt_driver.h"

namespace {

using Lines = std::vector<std::string>;

class WindowInputTest : public BoardToolTest {
protected:
    void SetUp() override {
        BoardToolTest::SetUp();
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
        // Qt's own message boxes, modal loops and pop-up menus, not the script.
        SetModalSeam(nullptr);
    }

    void Start() {
        StartWithBoard();
        frmMain->Show();
        ASSERT_TRUE(PumpUntil([] { return frmMain->Showing(); }));
    }

    Lines Carry(int rows) const {
        Lines out;
        for (int r = 1; r <= rows; ++r) out.push_back(frmMain->sGrid->Cells[1][r]);
        return out;
    }
};

// One choice of the code table's pop-up menu does its work once, whether the
// menu opens with the right button or with Enter in row mode.
TEST_F(WindowInputTest, EachPopupChoiceRunsOnce) {
    struct Case {
        const char* name;
        bool byEnter;
        bool erase;  // Delete, else Insert
        Lines after;
        int questions;
    };
    const Case cases[] = {
        {"right button, Insert", false, false, {"A", "", "B", "C", "D", ""}, 0},
        {"Enter, Insert", true, false, {"A", "", "B", "C", "D", ""}, 0},
        {"right button, Delete", false, true, {"A", "C", "D", "", "", ""}, 1},
        {"Enter, Delete", true, true, {"A", "C", "D", "", "", ""}, 1},
    };
    Start();
    TStringGrid* g = frmMain->sGrid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines start = {"A", "B", "C", "D"};
        for (int r = 1; r <= 6; ++r) g->Cells[1][r] = r <= 4 ? start[r - 1] : "";
        QtClickCell(*g, 1, 2);
        ASSERT_EQ(g->Row(), 2);

        QtSteps steps;
        std::vector<std::string> asked;
        steps.OnPopup("the pop-up menu", [&] { QtChooseItem(c.erase ? *frmMain->ppDelete : *frmMain->ppInsert); });
        if (c.erase)
            steps.OnBox("the delete question", [&](const std::string& text) {
                asked.push_back(text);
                QtAnswerBox(IDYES);
            });
        if (c.byEnter) QtKey(*g, GridKey::Enter);
        else QtClickCell(*g, 1, 2, GridButton::Right);
        ASSERT_TRUE(PumpUntil([&] { return steps.AllRan(); })) << "missed: " << steps.Missed().front();
        Application->ProcessMessages();

        EXPECT_EQ(Carry(6), c.after);
        EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
        EXPECT_EQ(steps.Unexpected(), Lines{}) << "a second run of the choice";
    }
}

// The separators of the File menu and the pop-up menu are bare lines, not
// rows that carry a text.
TEST_F(WindowInputTest, MenuSeparatorsAreBareLines) {
    Start();
    QtOpenMenu(*frmMain, *frmMain->mmFile);
    ASSERT_NE(QtOpenPopup(), nullptr);
    int item = QtMenuRowHeight(*frmMain->mmFileCom);
    for (TMenuItem* sep : {frmMain->N1, frmMain->N2}) EXPECT_LT(QtMenuRowHeight(*sep), item / 2);
    QtCloseMenus();

    QtSteps steps;
    int popupSep = 0, popupItem = 0;
    steps.OnPopup("the pop-up menu", [&] {
        popupSep = QtMenuRowHeight(*frmMain->N4);
        popupItem = QtMenuRowHeight(*frmMain->ppInsert);
        QtChooseItem(*frmMain->ppCancel);
    });
    QtClickCell(*frmMain->sGrid, 1, 1, GridButton::Right);
    ASSERT_TRUE(steps.AllRan());
    EXPECT_GT(popupItem, 0);
    EXPECT_LT(popupSep, popupItem / 2);
}

// However the choice box ends, the layout window and the main window take
// the next click.
TEST_F(WindowInputTest, AfterTheChoiceBoxBothWindowsTakeInput) {
    struct Way {
        const char* name;
        void (*end)();
        bool erased;
    };
    const Way ways[] = {
        {"OK", [] { QtClick(*frmMsgBox->btnOk); }, true},
        {"Cancel", [] { QtClick(*frmMsgBox->btnCancel); }, false},
        {"close box", [] { QtCloseBox(*frmMsgBox); }, false},
    };
    Start();
    QtClick(*frmMain->btnLayout);
    ASSERT_TRUE(PumpUntil([] { return frmLayout->Showing(); })) << "the layout button did not answer";
    TStringGrid* lay = frmLayout->sGrid;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        lay->Cells[4][2] = "K01";
        QtClickCell(*lay, 4, 2);
        QtSteps steps;
        steps.OnModal("the choice box", [&](QWidget* w) {
            EXPECT_EQ(w, frmMsgBox->Widget());
            way.end();
        });
        QtClick(*frmLayout->btnDel);
        ASSERT_TRUE(PumpUntil([&] { return steps.AllRan(); }));
        Application->ProcessMessages();
        EXPECT_FALSE(frmMsgBox->Showing());
        EXPECT_EQ(lay->Cells[4][2].empty(), way.erased);

        QtClickCell(*lay, 6, 5);
        EXPECT_EQ(lay->Col() * 100 + lay->Row(), 605) << "the layout window took no click";
        QtClickCell(*frmMain->sGrid, 1, 7);
        EXPECT_EQ(frmMain->sGrid->Row(), 7) << "the main window took no click";
        EXPECT_EQ(steps.Unexpected(), Lines{});
    }
}

// The close box of the main window waits for a running download, as the
// disabled Quit does; afterwards it ends the tool.
TEST_F(WindowInputTest, CloseBoxIsHeldOffWhileADownloadRuns) {
    Start();
    for (int r = 1; r <= 15; ++r)
        sim->Reply(Format("Kw:%02d", r) + std::string(",--,--,--,--,--,--,--,--,--,--,--,--,--,--,--,--"), "\x06",
                   std::chrono::milliseconds(r == 8 ? 200 : 0));
    frmLayout->Show();
    ASSERT_TRUE(PumpUntil([] { return frmLayout->Showing(); }));

    QtSteps steps;
    bool shownAfterClose = false, openAfterClose = false;
    std::string end;
    steps.OnBox("the start question", [](const std::string&) { QtAnswerBox(IDYES); })
        .When("the download runs", [] { return !frmMain->mmFileQuit->Enabled(); },
              [&] {
                  QtCloseBox(*frmMain);
                  shownAfterClose = frmMain->Showing();
                  openAfterClose = ComPara.PortOpen;
              })
        .OnBox("the end notice", [&](const std::string& text) {
            end = text;
            QtAnswerBox(IDOK);
        });
    QtClick(*frmLayout->btnTableWrite);
    ASSERT_TRUE(PumpUntil([&] { return steps.AllRan(); })) << "missed: " << steps.Missed().front();
    EXPECT_TRUE(shownAfterClose);
    EXPECT_TRUE(openAfterClose);
    EXPECT_FALSE(Application->Terminated);
    EXPECT_EQ(end, "ダウンロード完了");
    EXPECT_EQ(steps.Unexpected(), Lines{});

    QtCloseBox(*frmMain);
    EXPECT_TRUE(Application->Terminated);
    EXPECT_FALSE(ComPara.PortOpen);
}

}  // namespace
