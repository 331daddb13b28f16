#include "vcl/grids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "vcl/menus.h"

// The grid's fixed row and column are the table's headers, so they stay in
// place while the cells scroll, as the component library draws them.
struct TStringGrid::GridImpl {
    QTableWidget* table = nullptr;
    QLabel* corner = nullptr;
    QPointer<QWidget> editor;
};

namespace {

char KeyOf(QKeyEvent* k) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return 13;
    if (k->key() == Qt::Key_Escape) return 27;
    if (k->key() == Qt::Key_Backspace) return 8;
    if (!k->text().isEmpty()) {
        std::string s = ToSjis(k->text());
        if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x20) return s[0];
    }
    return 0;
}

class GridWidget : public QTableWidget {
public:
    TStringGrid* grid = nullptr;
    using QTableWidget::closeEditor;
    using QTableWidget::commitData;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // A right click opens the pop-up menu without moving the cursor.
        if (e->button() == Qt::RightButton) return;
        QTableWidget::mousePressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { grid->RightClick(e->globalPos().x(), e->globalPos().y()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTableWidget::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton) grid->DblClick();
    }
    void keyPressEvent(QKeyEvent* e) override {
        char key = KeyOf(e);
        if (key) {
            grid->KeyPress(key);
            if (key == 13) return;
            if (!grid->EditorMode() && !(grid->Options() & goEditing)) return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

// Enter in the cell editor reaches the grid's key press first, then closes the editor.
class EditorFilter : public QObject {
public:
    EditorFilter(QObject* parent, TStringGrid* g) : QObject(parent), grid(g) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        grid->KeyPress(13);
        return true;
    }
    TStringGrid* grid;
};

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(QObject* parent, TStringGrid* g, QPointer<QWidget>* slot)
        : QStyledItemDelegate(parent), grid(g), editor(slot) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (w) w->installEventFilter(new EditorFilter(w, grid));
        *editor = w;
        return w;
    }
    TStringGrid* grid;
    QPointer<QWidget>* editor;
};

}  // namespace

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
    t->setItemDelegate(new GridDelegate(t, this, &g_->editor));
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QObject::connect(t, &QTableWidget::currentCellChanged, [this](int r, int c, int, int) {
        if (syncing_ || r < 0 || c < 0) return;
        if (!OperatorMove(c + 1, r + 1)) SyncWidgetCurrent();
    });
    QObject::connect(t, &QTableWidget::itemChanged, [this](QTableWidgetItem* it) {
        if (syncing_) return;
        EditedFromWidget(it->column() + 1, it->row() + 1, ToSjis(it->text()));
    });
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
        std::fill(colWidths_.begin(), colWidths_.end(), w);
        Rebuild();
    });
    Options.Bind([this](const TGridOptions&) { ApplyOptions(); });
    Rebuild();
    ApplyOptions();
    SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() { delete g_; }

void TStringGrid::Rebuild() {
    auto* t = g_->table;
    syncing_ = true;
    int rows = std::max(1, RowCount()), cols = std::max(1, ColCount());
    cells_.resize(static_cast<size_t>(rows));
    for (auto& r : cells_) r.resize(static_cast<size_t>(cols));
    colWidths_.resize(static_cast<size_t>(cols), DefaultColWidth);
    t->setRowCount(rows - 1);
    t->setColumnCount(cols - 1);
    t->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    t->horizontalHeader()->setFixedHeight(DefaultRowHeight);
    t->verticalHeader()->setFixedWidth(colWidths_[0]);
    for (int c = 1; c < cols; ++c) {
        t->setColumnWidth(c - 1, colWidths_[static_cast<size_t>(c)]);
        auto* h = t->horizontalHeaderItem(c - 1);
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
    g_->corner->raise();
    if (row_ >= rows) row_ = rows - 1;
    if (col_ >= cols) col_ = cols - 1;
    if (row_ < 1) row_ = 1;
    if (col_ < 1) col_ = 1;
    syncing_ = false;
    SyncWidgetCurrent();
}

void TStringGrid::ApplyOptions() {
    auto* t = g_->table;
    int o = Options();
    t->setSelectionBehavior(o & goRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if ((o & goEditing) && !(o & goRowSelect))
        t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    else t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (o & goRowSelect) SetEditorMode(false);
    t->setShowGrid(o & (goVertLine | goHorzLine));
    t->horizontalHeader()->setSectionResizeMode(o & goColSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    SyncWidgetCurrent();
}

int TStringGrid::ColWidths(int c) const {
    if (c < 0 || static_cast<size_t>(c) >= colWidths_.size()) return 0;
    return colWidths_[static_cast<size_t>(c)];
}

void TStringGrid::SetColWidth(int c, int w) {
    if (c < 0 || static_cast<size_t>(c) >= colWidths_.size()) return;
    colWidths_[static_cast<size_t>(c)] = w;
    syncing_ = true;
    if (c == 0) {
        g_->table->verticalHeader()->setFixedWidth(std::max(0, w));
        g_->corner->setGeometry(g_->table->frameWidth(), g_->table->frameWidth(), std::max(0, w), DefaultRowHeight);
    } else g_->table->setColumnWidth(c - 1, std::max(0, w));
    syncing_ = false;
}

int TStringGrid::RowHeights(int) const { return DefaultRowHeight; }

std::string TStringGrid::GetCell(int c, int r) const {
    if (r < 0 || c < 0 || static_cast<size_t>(r) >= cells_.size() || static_cast<size_t>(c) >= cells_[0].size())
        return {};
    return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

void TStringGrid::SetCell(int c, int r, const std::string& s) {
    if (r < 0 || c < 0 || static_cast<size_t>(r) >= cells_.size() || static_cast<size_t>(c) >= cells_[0].size())
        return;
    cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = s;
    auto* t = g_->table;
    syncing_ = true;
    if (r == 0 && c == 0) g_->corner->setText(ToQ(s));
    else if (r == 0) t->horizontalHeaderItem(c - 1)->setText(ToQ(s));
    else if (c == 0) t->verticalHeaderItem(r - 1)->setText(ToQ(s));
    else t->item(r - 1, c - 1)->setText(ToQ(s));
    syncing_ = false;
}

void TStringGrid::EditedFromWidget(int c, int r, const std::string& s) {
    if (static_cast<size_t>(r) < cells_.size() && static_cast<size_t>(c) < cells_[0].size())
        cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = s;
}

bool TStringGrid::MoveTo(int c, int r) {
    if (c == col_ && r == row_) return true;
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, c, r, can);
    if (!can) return false;
    if (EditorMode()) SetEditorMode(false);
    col_ = c;
    row_ = r;
    SyncWidgetCurrent();
    return true;
}

bool TStringGrid::OperatorMove(int c, int r) {
    bool moved = false;
    Dispatch([&] { moved = MoveTo(c, r); });
    return moved;
}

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
    syncing_ = true;
    if (row_ >= 1 && col_ >= 1 && row_ - 1 < t->rowCount() && col_ - 1 < t->columnCount()) {
        t->setCurrentCell(row_ - 1, col_ - 1, (Options() & goRowSelect) ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                                         : QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
}

bool TStringGrid::EditorMode() const { return g_->editor && g_->editor->isVisible(); }

void TStringGrid::SetEditorMode(bool on) {
    auto* t = static_cast<GridWidget*>(g_->table);
    if (on) {
        if (EditorMode() || !(Options() & goEditing) || (Options() & goRowSelect)) return;
        t->edit(t->currentIndex());
    } else if (g_->editor) {
        QWidget* e = g_->editor;
        t->commitData(e);
        t->closeEditor(e, QAbstractItemDelegate::NoHint);
        g_->editor = nullptr;
    }
}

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
        x += fw + colWidths_[0];
    }
    if (r == 0) y = fw;
    else {
        y = t->rowViewportPosition(r - 1);
        if (y < 0 || y >= t->viewport()->height()) return rc;
        y += fw + DefaultRowHeight;
    }
    rc.Left = x;
    rc.Top = y;
    rc.Right = x + w;
    rc.Bottom = y + h;
    return rc;
}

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

void TStringGrid::ClickCell(int c, int r) {
    if (c < FixedCols || r < FixedRows || c >= ColCount || r >= RowCount) return;
    OperatorMove(c, r);
}

void TStringGrid::KeyPress(char key) {
    if (OnKeyPress) Dispatch([&] { OnKeyPress(this, key); });
    if (key) OwnKeyHandling(key);
}

void TStringGrid::OwnKeyHandling(char key) {
    // Enter switches the cell editor off when it is on, and on otherwise.
    if (key != 13) return;
    if (EditorMode()) SetEditorMode(false);
    else SetEditorMode(true);
}

void TStringGrid::RightClick(int screenX, int screenY) {
    if (PopupMenu) PopupMenu->Popup(screenX, screenY);
}
