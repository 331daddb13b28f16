/*
 * Runs a string grid on top of a QTableWidget, with cells_ as the master copy of the text and row_
 * and col_ as the master cursor. Grid row 0 and column 0 live in the table's headers and a corner
 * label, so grid cell (c, r) is table item (r - 1, c - 1). Program changes go to cells_ first and
 * then to the widget with syncing_ set, which makes the signal handlers ignore the echo. Operator
 * input travels the other way, through Qt's signals and events into EditedFromWidget, KeyPress and
 * OperatorMove. MoveTo decides whether the cursor may move, and SyncWidgetCurrent then brings Qt's
 * current cell into line.
 */
#include "vcl/grids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "vcl/menus.h"

// The grid's fixed row and column are the table's headers, so they stay in
// place while the cells scroll, as the component library draws them.
struct TStringGrid::GridImpl {
    QTableWidget* table = nullptr;
    QLabel* corner = nullptr;
    QStyledItemDelegate* delegate = nullptr;
    // Becomes null by itself when Qt deletes the editor, so EditorMode cannot report an editor
    // that is gone.
    QPointer<QWidget> editor;
    // Grid coordinates of the cell being edited, fixed cells counted; they mean something only
    // while editor is set.
    int editCol = 0, editRow = 0;
};

namespace {

// Translates a Qt key into the one-byte character the grid's key press works with, or 0 when there
// is none. Enter, Escape and Backspace are tested before the modifiers, so Ctrl+Enter still gives
// 13 while Ctrl+A gives 0.
char KeyOf(QKeyEvent* k) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return 13;
    if (k->key() == Qt::Key_Escape) return 27;
    if (k->key() == Qt::Key_Backspace) return 8;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    if (!k->text().isEmpty()) {
        std::string s = ToSjis(k->text());
        // Characters that take two bytes in the program's encoding do not pass here and so never
        // reach KeyPress. The cast matters for single bytes from 0x80 up, which are negative where
        // char is signed.
        if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x20) return s[0];
    }
    return 0;
}

class GridWidget : public QTableWidget {
public:
    // Set by the TStringGrid constructor before the widget gets any input; the event handlers use
    // it directly.
    TStringGrid* grid = nullptr;
    // Set while Qt hands the key that opened the editor on to it.
    bool forwarding = false;
    using QTableWidget::commitData;

    // The grid is told first, so cursor moves and new editors that Qt's own handling may cause
    // already find this editor closed. The revert hint is how Escape is told apart from an
    // ordinary close.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        grid->EditorClosed(editor, hint == QAbstractItemDelegate::RevertModelCache);
        QTableWidget::closeEditor(editor, hint);
    }

protected:
    // A right click opens the pop-up menu without moving the cursor. After
    // Qt's own handling the selection is set again: the selection event may
    // have switched row selection after Qt chose how to select.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) return;
        QTableWidget::mousePressEvent(e);
        grid->WidgetInputDone();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        QTableWidget::mouseMoveEvent(e);
        grid->WidgetInputDone();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) return;
        QTableWidget::mouseReleaseEvent(e);
        grid->WidgetInputDone();
    }
    void contextMenuEvent(QContextMenuEvent* e) override { grid->RightClick(e->globalPos().x(), e->globalPos().y()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTableWidget::mouseDoubleClickEvent(e);
        // Comes after Qt's handling, so an editor opened by the double click already exists when
        // the program's handler runs.
        if (e->button() == Qt::LeftButton) grid->DblClick();
    }
    // The fixed cells are drawn in the grid's font, as the other cells.
    void changeEvent(QEvent* e) override {
        QTableWidget::changeEvent(e);
        if (e->type() != QEvent::FontChange) return;
        for (QWidget* w : {static_cast<QWidget*>(horizontalHeader()), static_cast<QWidget*>(verticalHeader())})
            w->setFont(font());
        if (auto* corner = findChild<QLabel*>()) corner->setFont(font());
    }
    // Typing never jumps to a cell that starts with the typed letter.
    void keyboardSearch(const QString&) override {}
    // The grid's key press comes first, then the row-selection keys, and what is left goes to Qt.
    // KeyPress returning 0 means the program consumed the key; 13 stops here in either case, as
    // KeyPress has already switched the editor.
    void keyPressEvent(QKeyEvent* e) override {
        if (char key = KeyOf(e)) {
            // Enter is the grid's own (it switches the editor); a consumed key goes no further.
            if (grid->KeyPress(key) == 0 || key == 13) return;
        }
        if (grid->Options() & goRowSelect) {
            // Whole rows are selected: left and right scroll, Home and End go to the first and last row.
            QScrollBar* h = horizontalScrollBar();
            switch (e->key()) {
                case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
                case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
                case Qt::Key_Home:
                    grid->OperatorMove(grid->Col(), grid->FixedRows);
                    return;
                case Qt::Key_End:
                    grid->OperatorMove(grid->Col(), grid->RowCount - 1);
                    return;
                default: break;
            }
        }
        // A typed character can make Qt open an editor and send it this same event, which then
        // passes through the delegate's event filter. The flag keeps that filter from calling
        // KeyPress a second time for one keystroke.
        forwarding = true;
        QTableWidget::keyPressEvent(e);
        forwarding = false;
        grid->WidgetInputDone();
    }
};

// The editor's keys reach the grid's key press first; Enter then switches the
// editor off through the grid instead of the delegate.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(QObject* parent, TStringGrid* g) : QStyledItemDelegate(parent), grid(g) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (!w) return w;
        // From here on the cell is known by grid coordinates, one more than the model's in both
        // directions.
        int c = i.column() + 1, r = i.row() + 1;
        grid->EditorOpened(w, c, r);
        // The cell holds what the editor shows while it is typed, as the component library keeps it.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            KeepAnsiLine(e);
            TStringGrid* g = grid;
            // The position is captured by value because the connection outlives this call; it ends
            // with the editor, its context object. textEdited fires for typing but not for
            // setText, so text that SetCell puts into the editor does not come back through here.
            QObject::connect(e, &QLineEdit::textEdited, e, [g, c, r](const QString& t) { g->EditedFromWidget(c, r, ToSjis(t)); });
        }
        return w;
    }
    // The cell's text comes into the editor as the program's, line breaks and all.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* e = qobject_cast<QLineEdit*>(editor)) SetTextAsProgram(e, [&] { QStyledItemDelegate::setEditorData(editor, index); });
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Covers editors that Qt destroys without closing them. After an ordinary close the grid
        // has already forgotten the editor, and the call does nothing.
        grid->EditorClosed(editor, false);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // Returning true keeps the key from both the editor and Qt's delegate. That is needed for
    // Enter, because KeyPress has just closed the editor and the delegate would handle the same
    // key again. An Escape the program leaves alone goes on to the delegate, which reverts the
    // edit.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && !static_cast<GridWidget*>(parent())->forwarding) {
            if (char key = KeyOf(static_cast<QKeyEvent*>(e))) {
                char left = grid->KeyPress(key);
                if (key == 13 || left == 0) return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    TStringGrid* grid;
};

}  // namespace

// Lets an indexed cell be used like a string: assignment writes through SetCell and conversion
// reads through GetCell. Nothing is stored here, so a position outside the grid ignores writes and
// reads as empty.
TGridCellRef& TGridCellRef::operator=(const std::string& s) {
    g_->SetCell(c_, r_, s);
    return *this;
}

TGridCellRef::operator std::string() const { return g_->GetCell(c_, r_); }

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner, new GridWidget), g_(new GridImpl) {
    auto* t = static_cast<GridWidget*>(Widget());
    t->grid = this;
    g_->table = t;
    g_->corner = new QLabel(t);
    g_->corner->setAutoFillBackground(true);
    g_->corner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The table does not take ownership of an item delegate, so the parent given here is what
    // deletes it. The delegate's event filter also relies on that parent being the GridWidget.
    g_->delegate = new GridDelegate(t, this);
    t->setItemDelegate(g_->delegate);
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->setHighlightSections(false);
    // Qt's default minimum would widen narrow columns; with 1, small widths set by the program are
    // kept.
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setSectionsClickable(false);
    t->verticalHeader()->setSectionsClickable(false);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setWordWrap(false);
    // Qt has already moved its current cell when this runs, with the row as the first argument. If
    // the grid does not accept the move, Qt's cursor is put back on row_ and col_.
    QObject::connect(t, &QTableWidget::currentCellChanged, [this](int r, int c, int, int) {
        if (syncing_ || r < 0 || c < 0) return;
        if (!OperatorMove(c + 1, r + 1)) SyncWidgetCurrent();
    });
    // Fires when an editor commits its text to the item. Changes made by Rebuild and SetCell are
    // skipped through syncing_, as cells_ already holds them.
    QObject::connect(t, &QTableWidget::itemChanged, [this](QTableWidgetItem* it) {
        if (syncing_) return;
        EditedFromWidget(it->column() + 1, it->row() + 1, ToSjis(it->text()));
    });
    // Records widths the operator drags. Section i is grid column i + 1, as column 0 is the
    // vertical header.
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, [this](int i, int, int n) {
        if (!syncing_ && static_cast<size_t>(i + 1) < colWidths_.size()) colWidths_[static_cast<size_t>(i + 1)] = n;
    });
    auto rebuild = [this](const int&) { Rebuild(); };
    ColCount.Bind(rebuild);
    RowCount.Bind(rebuild);
    FixedCols.Bind(rebuild);
    FixedRows.Bind(rebuild);
    DefaultRowHeight.Bind(rebuild);
    DefaultColWidth.Bind([this](const int& w) {
        // A new default replaces every column's width, including those set one by one through
        // SetColWidth or by dragging.
        std::fill(colWidths_.begin(), colWidths_.end(), w);
        Rebuild();
    });
    Options.Bind([this](const TGridOptions&) { ApplyOptions(); });
    // Creates the header and cell items that SetCell later uses without a null test, so it must
    // run before any text is set.
    Rebuild();
    ApplyOptions();
    SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() {
    g_->editor = nullptr;
    // Frees only the struct; the corner label and the delegate are children of the table widget
    // and go with it.
    delete g_;
}

// Brings the table to the current counts and sizes and copies all of cells_ into it. With ColCount
// 5 and RowCount 3 the table gets 4 columns and 2 rows. At least one row and one column are kept,
// so cells_[0][0] exists even for counts of zero or less.
void TStringGrid::Rebuild() {
    auto* t = g_->table;
    syncing_ = true;
    int rows = std::max(1, RowCount()), cols = std::max(1, ColCount());
    // Shrinking drops the text of the removed cells, and growing again brings back empty ones.
    // Cells that remain keep their text.
    cells_.resize(static_cast<size_t>(rows));
    for (auto& r : cells_) r.resize(static_cast<size_t>(cols));
    // Only added columns get the default width; existing ones keep theirs.
    colWidths_.resize(static_cast<size_t>(cols), DefaultColWidth);
    t->setRowCount(rows - 1);
    t->setColumnCount(cols - 1);
    t->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    t->horizontalHeader()->setFixedHeight(DefaultRowHeight);
    t->verticalHeader()->setFixedWidth(colWidths_[0]);
    for (int c = 1; c < cols; ++c) {
        t->setColumnWidth(c - 1, colWidths_[static_cast<size_t>(c)]);
        auto* h = t->horizontalHeaderItem(c - 1);
        // Header and cell items do not exist until they are set, so they are created on first use
        // and reused by later rebuilds.
        if (!h) t->setHorizontalHeaderItem(c - 1, h = new QTableWidgetItem);
        h->setText(ToQ(cells_[0][static_cast<size_t>(c)]));
        h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int r = 1; r < rows; ++r) {
        t->setRowHeight(r - 1, DefaultRowHeight);
        auto* h = t->verticalHeaderItem(r - 1);
        if (!h) t->setVerticalHeaderItem(r - 1, h = new QTableWidgetItem);
        h->setText(ToQ(cells_[static_cast<size_t>(r)][0]));
        h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 1; c < cols; ++c) {
            auto* it = t->item(r - 1, c - 1);
            if (!it) t->setItem(r - 1, c - 1, it = new QTableWidgetItem);
            it->setText(ToQ(cells_[static_cast<size_t>(r)][static_cast<size_t>(c)]));
        }
    }
    int fw = t->frameWidth();
    g_->corner->setGeometry(fw, fw, colWidths_[0], DefaultRowHeight);
    g_->corner->setText(ToQ(cells_[0][0]));
    // Puts the label above the two headers, whose meeting corner it covers.
    g_->corner->raise();
    // A shrunk grid takes the cursor along without a selection event.
    if (row_ >= rows) row_ = rows - 1;
    if (col_ >= cols) col_ = cols - 1;
    // The cursor never rests on row 0 or column 0, as those are headers without table items. With
    // a single row it ends at 1, one past the grid, and SyncWidgetCurrent then leaves Qt's cursor
    // alone.
    if (row_ < 1) row_ = 1;
    if (col_ < 1) col_ = 1;
    syncing_ = false;
    SyncWidgetCurrent();
}

void TStringGrid::ApplyOptions() {
    auto* t = g_->table;
    int o = Options();
    // Done before syncing_ is set, so the itemChanged signal from the editor's commit is still
    // accepted.
    if (o & goRowSelect) SetEditorMode(false);
    syncing_ = true;
    t->setSelectionBehavior(o & goRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // A range is dragged or shift-extended from the current cell; whole rows select one row.
    t->setSelectionMode((o & goRangeSelect) && !(o & goRowSelect) ? QAbstractItemView::ContiguousSelection
                                                                  : QAbstractItemView::SingleSelection);
    // Row selection wins over goEditing here, just as it does in SetEditorMode.
    if ((o & goEditing) && !(o & goRowSelect))
        t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    else t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table has one switch for lines in both directions, so either option turns on both.
    t->setShowGrid(o & (goVertLine | goHorzLine));
    t->setTabKeyNavigation(o & goTabs);
    t->horizontalHeader()->setSectionResizeMode(o & goColSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    syncing_ = false;
    // Inside a move the new cell is selected when the move ends.
    if (!moving_) SyncWidgetCurrent();
}

int TStringGrid::ColWidths(int c) const {
    if (c < 0 || static_cast<size_t>(c) >= colWidths_.size()) return 0;
    return colWidths_[static_cast<size_t>(c)];
}

// Changes one column and ignores an index outside the grid. syncing_ keeps the sectionResized
// handler from writing the width back, and Qt is never handed a negative one.
void TStringGrid::SetColWidth(int c, int w) {
    if (c < 0 || static_cast<size_t>(c) >= colWidths_.size()) return;
    colWidths_[static_cast<size_t>(c)] = w;
    syncing_ = true;
    // Column 0 has no table column: its width belongs to the vertical header, and the corner label
    // has to follow it.
    if (c == 0) {
        g_->table->verticalHeader()->setFixedWidth(std::max(0, w));
        g_->corner->setGeometry(g_->table->frameWidth(), g_->table->frameWidth(), std::max(0, w), DefaultRowHeight);
    } else g_->table->setColumnWidth(c - 1, std::max(0, w));
    syncing_ = false;
}

// All rows share one height, so the row number is not looked at.
int TStringGrid::RowHeights(int) const { return DefaultRowHeight; }

// Tests against cells_ rather than the count properties, so a true result means the element can be
// indexed. The row test comes before cells_[0] is touched, which guards an empty vector.
bool TStringGrid::InGrid(int c, int r) const {
    return r >= 0 && c >= 0 && static_cast<size_t>(r) < cells_.size() && static_cast<size_t>(c) < cells_[0].size();
}

std::string TStringGrid::GetCell(int c, int r) const {
    if (!InGrid(c, r)) return {};
    return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

// Stores the text, then shows it in whichever item stands for that cell. syncing_ blocks the
// itemChanged echo, which would convert the displayed text back and overwrite the string just
// stored.
void TStringGrid::SetCell(int c, int r, const std::string& s) {
    if (!InGrid(c, r)) return;
    cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = s;
    auto* t = g_->table;
    syncing_ = true;
    if (r == 0 && c == 0) g_->corner->setText(ToQ(s));
    else if (r == 0) t->horizontalHeaderItem(c - 1)->setText(ToQ(s));
    else if (c == 0) t->verticalHeaderItem(r - 1)->setText(ToQ(s));
    else {
        t->item(r - 1, c - 1)->setText(ToQ(s));
        // An open editor on the cell shows the new text, so closing it keeps it.
        if (EditorMode() && g_->editCol == c && g_->editRow == r)
            g_->delegate->setEditorData(g_->editor, t->model()->index(r - 1, c - 1));
    }
    syncing_ = false;
}

// Updates cells_ alone, as the widget already shows this text. While an editor is open it runs for
// each edit, so the program reads unfinished input from the cell.
void TStringGrid::EditedFromWidget(int c, int r, const std::string& s) {
    if (InGrid(c, r)) cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = s;
}

void TStringGrid::EditorOpened(QWidget* editor, int c, int r) {
    g_->editor = editor;
    g_->editCol = c;
    g_->editRow = r;
}

// Forgets the editor and, on a revert, restores the cell. The table item keeps the old text until
// a commit: if it says "10" and "105" has been typed, cells_ holds "105" and Escape copies "10"
// back. Calls for another editor, or a second call for the same one, return at once.
void TStringGrid::EditorClosed(QWidget* editor, bool reverted) {
    if (!editor || editor != g_->editor) return;
    // Escape takes back what was typed.
    if (reverted && InGrid(g_->editCol, g_->editRow) && g_->editRow >= 1 && g_->editCol >= 1)
        if (auto* it = g_->table->item(g_->editRow - 1, g_->editCol - 1))
            cells_[static_cast<size_t>(g_->editRow)][static_cast<size_t>(g_->editCol)] = ToSjis(it->text());
    g_->editor = nullptr;
}

// Each cursor change comes through here, apart from the clamping in Rebuild. Moving to the current
// cell succeeds without asking OnSelectCell; otherwise the handler may refuse by clearing can, and
// neither col_ nor row_ has changed by then.
bool TStringGrid::MoveTo(int c, int r) {
    if (c == col_ && r == row_) return true;
    bool can = true;
    // While this is set, ApplyOptions called from the handler does not pull Qt's cursor back to
    // the old cell.
    moving_ = true;
    try {
        if (OnSelectCell) OnSelectCell(this, c, r, can);
    } catch (...) {
        moving_ = false;
        // Qt may already stand on the new cell, so an exception has to return it to the old one
        // just as a refusal does.
        SyncWidgetCurrent();
        throw;
    }
    moving_ = false;
    if (!can) {
        SyncWidgetCurrent();
        return false;
    }
    // Closed before col_ and row_ change, so the typed text is committed while the cursor still
    // stands on the edited cell.
    if (EditorMode()) SetEditorMode(false);
    col_ = c;
    row_ = r;
    SyncWidgetCurrent();
    return true;
}

// Runs after mouse and key input to undo any selection that differs from the grid's own cursor.
// With an editor open, Qt's current cell is left as it is.
void TStringGrid::WidgetInputDone() {
    if (!EditorMode()) SyncWidgetCurrent();
}

// The operator's moves go through Dispatch, while SetRow and SetCol call MoveTo directly and let
// an exception from OnSelectCell reach their caller. The result stays false unless MoveTo
// completes and accepts.
bool TStringGrid::OperatorMove(int c, int r) {
    bool moved = false;
    Dispatch([&] { moved = MoveTo(c, r); });
    return moved;
}

// Accepts FixedRows up to RowCount - 1, so 1 to 4 for five rows with one fixed, and throws before
// anything moves. A refusal by OnSelectCell is not reported; the row simply stays.
void TStringGrid::SetRow(int r) {
    if (r < FixedRows || r >= RowCount) throw EInvalidGridOperation("Grid index out of range");
    MoveTo(col_, r);
}

void TStringGrid::SetCol(int c) {
    if (c < FixedCols || c >= ColCount) throw EInvalidGridOperation("Grid index out of range");
    MoveTo(c, row_);
}

void TStringGrid::SyncWidgetCurrent() {
    auto* t = g_->table;
    // The previous value is restored rather than cleared, so a call made while an outer update has
    // syncing_ set does not switch that guard off early.
    bool was = syncing_;
    syncing_ = true;
    if (row_ >= 1 && col_ >= 1 && row_ - 1 < t->rowCount() && col_ - 1 < t->columnCount()) {
        // The range the operator is selecting stays while the cursor is already where it belongs.
        QModelIndex at = t->model()->index(row_ - 1, col_ - 1);
        if (t->selectionMode() == QAbstractItemView::ContiguousSelection && t->currentIndex() == at &&
            t->selectionModel()->isSelected(at)) {
            syncing_ = was;
            return;
        }
        // The currentCellChanged signal this raises is ignored because syncing_ is set; otherwise
        // it would start another move.
        t->setCurrentCell(row_ - 1, col_ - 1, (Options() & goRowSelect) ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                                         : QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = was;
}

bool TStringGrid::EditorMode() const { return !g_->editor.isNull(); }

void TStringGrid::SetEditorMode(bool on) {
    auto* t = static_cast<GridWidget*>(g_->table);
    if (on) {
        if (EditorMode() || !(Options() & goEditing) || (Options() & goRowSelect)) return;
        // Leads through the delegate's createEditor to EditorOpened, which is what makes
        // EditorMode true.
        t->edit(t->model()->index(row_ - 1, col_ - 1));
    } else if (QWidget* e = g_->editor) {
        // The commit must come before the close: it brings the table item up to the text cells_
        // already has. The close then carries no revert hint, so that text stays.
        t->commitData(e);
        t->closeEditor(e, QAbstractItemDelegate::NoHint);
        g_->editor = nullptr;
    }
}

// Gives the cell's place in widget coordinates, frame and headers included. Positions outside the
// grid and cells whose left or top edge is scrolled under a header give a default TRect.
TRect TStringGrid::CellRect(int c, int r) const {
    auto* t = g_->table;
    TRect rc;
    if (c < 0 || r < 0 || c >= ColCount || r >= RowCount) return rc;
    int fw = t->frameWidth();
    int x, y, w = ColWidths(c), h = DefaultRowHeight;
    if (c == 0) x = fw;
    else {
        x = t->columnViewportPosition(c - 1);
        if (x < 0 || (r >= 1 && t->rowViewportPosition(r - 1) < 0)) return rc;
        // Viewport positions start after the frame and the header. With a frame of 1 and a first
        // column of 64, a column at viewport position 70 gets x = 135.
        x += fw + colWidths_[0];
    }
    if (r == 0) y = fw;
    else {
        y = t->rowViewportPosition(r - 1);
        // A row that starts below the visible area counts as not shown, too.
        if (y < 0 || y >= t->viewport()->height()) return rc;
        y += fw + DefaultRowHeight;
    }
    rc.Left = x;
    rc.Top = y;
    rc.Right = x + w;
    rc.Bottom = y + h;
    return rc;
}

// Searches the cells' rectangles column by column and leaves both results at -1 when none contains
// the point. Right and bottom edges are exclusive, so a point on a shared border belongs to the
// next cell.
void TStringGrid::MouseToCell(int x, int y, int& c, int& r) const {
    c = r = -1;
    for (int i = 0; i < ColCount; ++i)
        for (int j = 0; j < RowCount; ++j) {
            TRect rc = CellRect(i, j);
            if (x >= rc.Left && x < rc.Right && y >= rc.Top && y < rc.Bottom) {
                c = i;
                r = j;
                return;
            }
        }
}

// Follows the rule for a click by the operator: fixed cells and positions outside the grid do
// nothing, with no exception as in SetRow and SetCol.
void TStringGrid::ClickCell(int c, int r) {
    if (c < FixedCols || r < FixedRows || c >= ColCount || r >= RowCount) return;
    OperatorMove(c, r);
}

// The handler gets key by reference and may change it or set it to 0. The grid's own handling sees
// the changed value, and callers take a returned 0 as consumed.
char TStringGrid::KeyPress(char key) {
    if (OnKeyPress) Dispatch([&] { OnKeyPress(this, key); });
    if (key) OwnKeyHandling(key);
    return key;
}

void TStringGrid::OwnKeyHandling(char key) {
    // Enter switches the cell editor off when it is on, and on otherwise.
    if (key != 13) return;
    SetEditorMode(!EditorMode());
}

// Takes screen coordinates, as the context menu event supplies them; without a PopupMenu the click
// has no effect.
void TStringGrid::RightClick(int screenX, int screenY) {
    if (PopupMenu) PopupMenu->Popup(screenX, screenY);
}
