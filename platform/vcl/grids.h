// The string grid: fixed first row and column, cells as Shift-JIS text, the
// component library's selection event and index error.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

enum TGridOption {
    goFixedVertLine = 1 << 0,
    goFixedHorzLine = 1 << 1,
    goVertLine = 1 << 2,
    goHorzLine = 1 << 3,
    goRangeSelect = 1 << 4,
    goDrawFocusSelected = 1 << 5,
    goColSizing = 1 << 6,
    goEditing = 1 << 7,
    goRowSelect = 1 << 8,
    goThumbTracking = 1 << 9,
    goTabs = 1 << 10,
};
using TGridOptions = int;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TStringGrid;

// Cells[col][row] reads and writes a cell.
class TGridCellRef {
public:
    TGridCellRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
    TGridCellRef& operator=(const std::string& s);
    TGridCellRef& operator=(const TGridCellRef& o) { return *this = std::string(o); }
    operator std::string() const;
    std::string str() const { return *this; }
    bool empty() const { return str().empty(); }
    bool operator==(const std::string& s) const { return str() == s; }
    bool operator==(const char* s) const { return str() == s; }

private:
    TStringGrid* g_;
    int c_, r_;
};

class TGridColumnRef {
public:
    TGridColumnRef(TStringGrid* g, int c) : g_(g), c_(c) {}
    TGridCellRef operator[](int r) const { return {g_, c_, r}; }

private:
    TStringGrid* g_;
    int c_;
};

class TGridCells {
public:
    explicit TGridCells(TStringGrid* g) : g_(g) {}
    TGridColumnRef operator[](int c) const { return {g_, c}; }

private:
    TStringGrid* g_;
};

// Only one fixed row and one fixed column are drawn (as the widget's headers),
// which is all the tool's grids have.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;

    Prop<int> ColCount{5};
    Prop<int> RowCount{5};
    Prop<int> FixedCols{1};
    Prop<int> FixedRows{1};
    Prop<int> DefaultRowHeight{24};
    Prop<int> DefaultColWidth{64};
    Prop<TGridOptions> Options{goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect};
    TGridCells Cells{this};

    int ColWidths(int c) const;
    void SetColWidth(int c, int w);
    int RowHeights(int r) const;

    // Current cell. Setting it runs OnSelectCell (not for the current cell) and
    // raises EInvalidGridOperation for a cell outside the grid; an exception of
    // OnSelectCell leaves the cursor where it was and reaches the caller.
    int Row() const { return row_; }
    int Col() const { return col_; }
    void SetRow(int r);
    void SetCol(int c);
    // The cell editor: only with goEditing and without goRowSelect.
    bool EditorMode() const;
    void SetEditorMode(bool on);
    TRect CellRect(int c, int r) const;
    void MouseToCell(int x, int y, int& c, int& r) const;

    TSelectCellEvent OnSelectCell;
    TKeyPressEvent OnKeyPress;

    std::string GetCell(int c, int r) const;
    void SetCell(int c, int r, const std::string& s);

    // Operator input, also used by tests: a click on a cell, a key (in the grid
    // or in its cell editor), a right click at a screen point. KeyPress returns
    // the key as OnKeyPress left it (0: consumed).
    void ClickCell(int c, int r);
    char KeyPress(char key);
    void RightClick(int screenX, int screenY);

    // Internal: the widget reports a cell the operator moved to, or an edit.
    bool OperatorMove(int c, int r);
    void EditedFromWidget(int c, int r, const std::string& s);
    void EditorOpened(QWidget* editor, int c, int r);
    void EditorClosed(QWidget* editor, bool reverted);
    void WidgetInputDone();

private:
    void Rebuild();
    void SyncWidgetCurrent();
    void ApplyOptions();
    bool MoveTo(int c, int r);
    void OwnKeyHandling(char key);
    bool InGrid(int c, int r) const;

    std::vector<std::vector<std::string>> cells_;  // [row][col]
    std::vector<int> colWidths_;
    int row_ = 1, col_ = 1;
    bool syncing_ = false;
    bool moving_ = false;
    struct GridImpl;
    GridImpl* g_;
};
