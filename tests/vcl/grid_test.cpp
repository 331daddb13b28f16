// The string grid: program moves and their selection event, the index error,
// row selection switched at run time, the cell editor, keys, clicks and the
// pop-up menu, through the grid's entry points and through real Qt input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qt_driver.h"
#include "responder.h"
#include "vcl/grids.h"
#include "vcl/menus.h"

namespace {

// One cell address, column first and then row, the order in which the selection event passes them.
// It serves both for the log of requested moves and for the snapshot of the cursor taken inside
// the event.
struct Move {
    int col, row;
};

// A shown form holding a 5 x 6 grid whose cells name themselves ("c,r").
class GridTest : public ::testing::Test {
protected:
    // Options and handler are in place before the form is shown, so the tests start from a visible
    // grid with editing allowed and the cursor on (1,1), the first cell that is not fixed.
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetClientSize(400, 200);
        grid = new TStringGrid(form.get());
        grid->ColCount = 5;
        grid->RowCount = 6;
        grid->DefaultRowHeight = 18;
        grid->SetBounds(0, 0, 400, 200);
        // Each cell holds its own address, fixed ones too, so a check on a text also proves which
        // cell it came from: Cells[3][2] must read "3,2", not "2,3".
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 6; ++r) grid->Cells[c][r] = std::to_string(c) + "," + std::to_string(r);
        grid->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing;
        // The request is logged before it is answered, so refused moves count as well. The allow
        // flag is read at the time of the call, which lets a test turn it over halfway.
        grid->OnSelectCell = [this](TObject*, int c, int r, bool& can) {
            moves.push_back({c, r});
            cursorDuringSelect = {grid->Col(), grid->Row()};
            can = allow;
        };
        form->Show();
    }
    // The form goes while the fixture's members still exist, since the handler set above refers to
    // them. The grid was made with the form as its owner, so the raw pointer must not be used
    // after this.
    void TearDown() override { form.reset(); }

    // Compares the grid's own cursor with the current cell of the Qt widget behind it. A move that
    // reaches just one of the two fails here, which a check of Col and Row alone would miss.
    void ExpectCursor(int c, int r) {
        EXPECT_EQ(grid->Col(), c);
        EXPECT_EQ(grid->Row(), r);
        int qc = 0, qr = 0;
        QtCurrentCell(*grid, qc, qr);
        EXPECT_EQ(qc, c) << "the widget shows another column";
        EXPECT_EQ(qr, r) << "the widget shows another row";
    }

    // Declared before the form, so it is destroyed after it.
    ScriptedResponder responder;
    std::unique_ptr<TForm> form;
    TStringGrid* grid = nullptr;
    std::vector<Move> moves;
    Move cursorDuringSelect{0, 0};
    bool allow = true;
};

TEST_F(GridTest, ProgramMovesRunTheSelectionEventBeforeTheCursorMoves) {
    // Only the row is given; the event still receives a full cell, with the column filled in from
    // the cursor: (1,4).
    grid->SetRow(4);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].col, 1);
    EXPECT_EQ(moves[0].row, 4);
    EXPECT_EQ(cursorDuringSelect.row, 1) << "the event sees the old cursor";
    grid->SetCol(3);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].col, 3);
    EXPECT_EQ(moves[1].row, 4);
    ExpectCursor(3, 4);

    // Onto the current cell: nothing runs.
    grid->SetRow(4);
    grid->SetCol(3);
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(GridTest, MovesOutsideTheGridRaiseTheIndexErrorAndRunNothing) {
    struct Case {
        const char* name;
        bool isRow;
        int to;
    };
    // With one fixed column and row in a 5 x 6 grid, the cursor may stand on columns 1 to 4 and
    // rows 1 to 5. The cases take the values just outside those ranges and one far beyond.
    const Case cases[] = {
        {"fixed row", true, 0},   {"row past the end", true, 6},   {"negative row", true, -1},
        {"fixed col", false, 0},  {"col past the end", false, 5},  {"huge col", false, 1000},
    };
    // Starting from (2,2) instead of (1,1) shows a bad index that is clamped to the first cell
    // instead of being refused. The two moves made here are then dropped from the log, so that it
    // speaks for the cases alone.
    grid->SetRow(2);
    grid->SetCol(2);
    moves.clear();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.isRow) EXPECT_THROW(grid->SetRow(k.to), EInvalidGridOperation);
        else EXPECT_THROW(grid->SetCol(k.to), EInvalidGridOperation);
        EXPECT_TRUE(moves.empty());
        ExpectCursor(2, 2);
    }
}

TEST_F(GridTest, RefusedOrFailedSelectionKeepsTheCursor) {
    allow = false;
    grid->SetRow(3);
    grid->ClickCell(4, 5);
    QtClickCell(*grid, 2, 2);
    // One request each from the program move, the grid's click entry and the real Qt click:
    // refusal happens after the event has run.
    EXPECT_EQ(moves.size(), 3u);
    ExpectCursor(1, 1);

    allow = true;
    // This replaces the logging handler, so the moves list no longer grows from here on.
    grid->OnSelectCell = [](TObject*, int, int, bool&) { throw EInvalidGridOperation("Grid index out of range"); };
    // A program move hands the error to its caller ...
    EXPECT_THROW(grid->SetRow(3), EInvalidGridOperation);
    EXPECT_EQ(responder.Count("exception"), 0);
    // ... an operator's move shows it as the application does, and ends there.
    grid->ClickCell(3, 3);
    QtClickCell(*grid, 4, 4);
    ASSERT_EQ(responder.Count("exception"), 2);
    EXPECT_EQ(responder.Last("exception")->text, "Grid index out of range");
    ExpectCursor(1, 1);
}

TEST_F(GridTest, ClicksMoveTheCursorButFixedCellsAndRightClicksDoNot) {
    // A fixed column, a fixed row and a cell outside the grid. Unlike SetRow and SetCol, a click
    // there raises nothing and does not run the selection event.
    grid->ClickCell(0, 3);
    grid->ClickCell(2, 0);
    grid->ClickCell(9, 9);
    EXPECT_TRUE(moves.empty());
    QtClickCell(*grid, 3, 4);
    ExpectCursor(3, 4);
    ASSERT_EQ(moves.size(), 1u);

    auto* menu = new TPopupMenu(form.get());
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    grid->PopupMenu = menu;
    // The right click lands on (1,2), away from the cursor at (3,4), so a cursor that followed it
    // would show. The pop-up is counted twice over, by the menu's event and by the responder.
    QtClickCell(*grid, 1, 2, GridButton::Right);
    EXPECT_EQ(popups, 1);
    ASSERT_EQ(responder.Count("popup"), 1);
    ExpectCursor(3, 4);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(GridTest, RowSelectionSwitchesAtRunTime) {
    grid->SetRow(2);
    grid->SetCol(2);
    EXPECT_EQ(QtSelectedCells(*grid), 1);
    grid->Options = grid->Options() | goRowSelect;
    // Five columns less the fixed one.
    EXPECT_EQ(QtSelectedCells(*grid), 4) << "the whole row of four cells";
    grid->SetEditorMode(true);
    EXPECT_FALSE(grid->EditorMode()) << "row selection allows no editor";

    // A selection event that switches the option while the operator clicks.
    grid->OnSelectCell = [this](TObject*, int c, int, bool&) {
        // The option changes inside the click, before the cursor has moved, and the click must
        // still arrive at its cell. Column 3 turns row selection off, leaving one selected cell;
        // column 1 turns it on, giving four.
        grid->Options = c == 1 ? grid->Options() | goRowSelect : grid->Options() & ~goRowSelect;
    };
    QtClickCell(*grid, 3, 4);
    ExpectCursor(3, 4);
    EXPECT_EQ(QtSelectedCells(*grid), 1);
    QtClickCell(*grid, 1, 5);
    ExpectCursor(1, 5);
    EXPECT_EQ(QtSelectedCells(*grid), 4);
}

TEST_F(GridTest, EnterSwitchesTheEditorOnlyWhereEditingIsAllowed) {
    struct Case {
        const char* name;
        TGridOptions options;
        bool opens;
    };
    const Case cases[] = {
        {"editing", goEditing, true},
        {"no editing", 0, false},
        {"row selection", goEditing | goRowSelect, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        grid->Options = k.options;
        // The first Enter opens the editor only where the case allows it. The second closes it
        // again or finds it still closed, so each case starts without an editor.
        grid->KeyPress(13);
        EXPECT_EQ(grid->EditorMode(), k.opens);
        grid->KeyPress(13);
        EXPECT_FALSE(grid->EditorMode());
    }
}

TEST_F(GridTest, KeyPressHandlerSeesEveryKeyAndMayConsumeIt) {
    std::string seen;
    bool consume = false;
    grid->OnKeyPress = [&](TObject*, char& key) {
        seen += key;
        // The key comes by reference, and setting it to zero swallows it. KeyPress hands back what
        // is left, hence the 0 expected below.
        if (consume) key = 0;
    };
    QtType(*grid, "ab");  // the first letter opens the editor, the second goes into it
    EXPECT_EQ(seen, "ab") << "one key press each, also for the key that opened the editor";
    EXPECT_EQ(QtEditorText(*grid), "ab");
    QtKey(*grid, GridKey::Enter);
    EXPECT_EQ(seen, "ab\r");
    EXPECT_FALSE(grid->EditorMode());
    // The cell held "1,1" before: typing replaces the old text and does not append to it.
    EXPECT_EQ(grid->Cells[1][1].str(), "ab");

    consume = true;
    EXPECT_EQ(grid->KeyPress(13), 0);
    EXPECT_FALSE(grid->EditorMode()) << "a consumed Enter does not open the editor";
    QtType(*grid, "z");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells[1][1].str(), "ab");
}

TEST_F(GridTest, TypedTextIsInTheCellWhileTypingAndEscapeTakesItBack) {
    grid->SetRow(2);
    grid->SetCol(3);
    QtType(*grid, "xy");
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->Cells[3][2].str(), "xy");
    QtKey(*grid, GridKey::Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells[3][2].str(), "3,2");

    // Moving away ends the editor and keeps the text; the selection event already sees it.
    std::string seenBySelect;
    grid->OnSelectCell = [&](TObject*, int, int, bool&) { seenBySelect = grid->Cells[3][2]; };
    QtType(*grid, "q");
    QtKey(*grid, GridKey::Down);
    EXPECT_EQ(seenBySelect, "q");
    EXPECT_FALSE(grid->EditorMode());
    ExpectCursor(3, 3);
    EXPECT_EQ(grid->Cells[3][2].str(), "q");
}

TEST_F(GridTest, WritingTheEditedCellUpdatesTheOpenEditor) {
    grid->SetRow(2);
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->EditorMode());
    // The editor is open on column 1, row 2. The first write must reach it, the second goes to the
    // neighbour and must not. Closing the editor afterwards must not put the old "1,2" back.
    grid->Cells[1][2] = "new";
    grid->Cells[2][2] = "other";
    EXPECT_EQ(QtEditorText(*grid), "new");
    grid->SetEditorMode(false);
    EXPECT_EQ(grid->Cells[1][2].str(), "new");
    EXPECT_EQ(grid->Cells[2][2].str(), "other");
}

TEST_F(GridTest, TurningRowSelectionOnClosesTheEditorKeepingItsText) {
    grid->SetRow(3);
    QtType(*grid, "k");
    ASSERT_TRUE(grid->EditorMode());
    grid->Options = grid->Options() | goRowSelect;
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells[1][3].str(), "k");
}

TEST_F(GridTest, KeysInRowSelectionMoveRowsOnly) {
    grid->Options = grid->Options() | goRowSelect;
    grid->SetRow(3);
    grid->SetCol(2);
    // The set-up moves are dropped, so an empty log proves that Right, Left and the typed digit
    // asked for no move at all.
    moves.clear();
    QtKey(*grid, GridKey::Right);
    QtKey(*grid, GridKey::Left);
    QtType(*grid, "4");  // no jump to a cell starting with the letter
    EXPECT_TRUE(moves.empty());
    ExpectCursor(2, 3);
    QtKey(*grid, GridKey::Down);
    ExpectCursor(2, 4);
    // Home and End go to the first and last row that can be selected, 1 and 5, and leave the
    // column at 2.
    QtKey(*grid, GridKey::Home);
    ExpectCursor(2, 1);
    QtKey(*grid, GridKey::End);
    ExpectCursor(2, 5);
}

TEST_F(GridTest, DoubleClickRunsTheEvent) {
    int clicks = 0;
    grid->OnDblClick = [&](TObject*) { ++clicks; };
    grid->Options = grid->Options() | goRowSelect;
    QtDoubleClickCell(*grid, 2, 3);
    EXPECT_EQ(clicks, 1);
    ExpectCursor(2, 3);
}

TEST_F(GridTest, CellsOutsideTheGridReadEmptyAndTakeNoWrites) {
    // Access outside the grid is silent here, where SetRow and SetCol would raise. Raising
    // RowCount to 7 below makes row 6 real, which would bring a kept "x" to light.
    grid->Cells[5][1] = "x";
    grid->Cells[1][6] = "x";
    grid->Cells[-1][0] = "x";
    EXPECT_EQ(grid->Cells[5][1].str(), "");
    EXPECT_EQ(grid->Cells[1][-1].str(), "");
    grid->RowCount = 7;
    EXPECT_EQ(grid->Cells[1][6].str(), "") << "a write past the end did not wait for the row";
}

TEST_F(GridTest, ShrinkingTheGridKeepsTheCursorInside) {
    grid->SetRow(5);
    grid->SetCol(4);
    // Rows 0 to 2 remain, so the cursor is pulled from row 5 to 2, and likewise from column 4 to
    // 2. Cells that remain keep their text.
    grid->RowCount = 3;
    grid->ColCount = 3;
    ExpectCursor(2, 2);
    EXPECT_EQ(grid->Cells[2][1].str(), "2,1");
}

TEST_F(GridTest, OperatorSizesColumnsOnlyWithColumnSizing) {
    grid->SetColWidth(2, 60);
    QtDragColumnEdge(*grid, 2, 25);
    EXPECT_EQ(grid->ColWidths(2), 60);
    grid->Options = grid->Options() | goColSizing;
    QtDragColumnEdge(*grid, 2, 25);
    EXPECT_EQ(grid->ColWidths(2), 85);
    // The next column begins exactly one width further on, so no extra pixel is added for the grid
    // line.
    EXPECT_EQ(grid->CellRect(3, 1).Left, grid->CellRect(2, 1).Left + 85);
    moves.clear();
    // Dragging back works from the current width: 85 - 30 = 55.
    QtDragColumnEdge(*grid, 2, -30);
    EXPECT_EQ(grid->ColWidths(2), 55);
    EXPECT_TRUE(moves.empty()) << "sizing selects nothing";
}

TEST_F(GridTest, ColumnWidthsAndRowHeightPlaceTheCells) {
    grid->SetColWidth(0, 32);
    grid->SetColWidth(1, 64);
    grid->SetColWidth(2, 48);
    EXPECT_EQ(grid->ColWidths(1), 64);
    // A column that does not exist has width 0 and raises nothing.
    EXPECT_EQ(grid->ColWidths(7), 0);
    TRect a = grid->CellRect(1, 1), b = grid->CellRect(2, 1), below = grid->CellRect(1, 2);
    EXPECT_EQ(a.Left, grid->CellRect(0, 1).Right);
    EXPECT_EQ(a.Right - a.Left, 64);
    EXPECT_EQ(b.Left, a.Right);
    EXPECT_EQ(b.Right - b.Left, 48);
    EXPECT_EQ(a.Bottom - a.Top, 18);
    EXPECT_EQ(below.Top, a.Bottom);
    EXPECT_EQ(a.Top, grid->CellRect(1, 0).Bottom);
    int c = 0, r = 0;
    // One pixel inside the left edge of column 2 and the top edge of row 2. The outputs start at
    // 0, so a call that leaves them alone fails.
    grid->MouseToCell(b.Left + 1, below.Top + 1, c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 2);
}

}  // namespace
