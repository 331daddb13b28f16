#include "qt_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QWindow>
#include <stdexcept>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QPixmap>
#include <QTableWidget>
#include <QWidget>

#include "vcl/controls.h"
#include "vcl/grids.h"
#include "vcl/stdctrls.h"

namespace {

QTableWidget* Table(TStringGrid& g) { return static_cast<QTableWidget*>(g.Widget()); }

QLineEdit* OpenEditor(TStringGrid& g) {
    QTableWidget* t = Table(g);
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisibleTo(t)) return e;
    return nullptr;
}

QPoint CellCentre(TStringGrid& g, int col, int row) {
    QTableWidget* t = Table(g);
    return t->visualRect(t->model()->index(row - 1, col - 1)).center();
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void SendKey(TStringGrid& g, int key, const QString& text) {
    QWidget* target = OpenEditor(g);
    if (!target) target = Table(g);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // The press may have closed the editor; the release goes where the focus would be.
    QWidget* after = OpenEditor(g);
    if (!after) after = Table(g);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(after, &release);
    QApplication::processEvents();
}

}  // namespace

bool SaveScreenshot(TControl& control, const std::string& path) {
    QApplication::processEvents();
    return control.Widget()->grab().save(QString::fromStdString(path), "PNG");
}

void QtClickCell(TStringGrid& grid, int col, int row, GridButton button) {
    QWidget* vp = Table(grid)->viewport();
    QPoint p = CellCentre(grid, col, row);
    Qt::MouseButton b = button == GridButton::Left ? Qt::LeftButton : Qt::RightButton;
    Mouse(vp, QEvent::MouseButtonPress, p, b, b);
    Mouse(vp, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    if (button == GridButton::Right) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, vp->mapToGlobal(p));
        QApplication::sendEvent(vp, &e);
    }
    QApplication::processEvents();
}

void QtDoubleClickCell(TStringGrid& grid, int col, int row) {
    QWidget* vp = Table(grid)->viewport();
    QPoint p = CellCentre(grid, col, row);
    Mouse(vp, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    Mouse(vp, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

void QtDragCells(TStringGrid& grid, int fromCol, int fromRow, int toCol, int toRow) {
    QWidget* vp = Table(grid)->viewport();
    QPoint from = CellCentre(grid, fromCol, fromRow), to = CellCentre(grid, toCol, toRow);
    Mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

void QtDragColumnEdge(TStringGrid& grid, int col, int dx) {
    QHeaderView* h = Table(grid)->horizontalHeader();
    QWidget* vp = h->viewport();
    int i = col - 1;
    QPoint from(h->sectionViewportPosition(i) + h->sectionSize(i) - 1, h->height() / 2);
    QPoint to = from + QPoint(dx, 0);
    Mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

void QtKey(TStringGrid& grid, GridKey key) {
    switch (key) {
        case GridKey::Enter: SendKey(grid, Qt::Key_Return, "\r"); break;
        case GridKey::Escape: SendKey(grid, Qt::Key_Escape, QString(QChar(27))); break;
        case GridKey::Left: SendKey(grid, Qt::Key_Left, ""); break;
        case GridKey::Right: SendKey(grid, Qt::Key_Right, ""); break;
        case GridKey::Up: SendKey(grid, Qt::Key_Up, ""); break;
        case GridKey::Down: SendKey(grid, Qt::Key_Down, ""); break;
        case GridKey::Home: SendKey(grid, Qt::Key_Home, ""); break;
        case GridKey::End: SendKey(grid, Qt::Key_End, ""); break;
    }
}

void QtType(TStringGrid& grid, const std::string& ascii) {
    for (char ch : ascii) {
        int key = (ch >= 'a' && ch <= 'z') ? Qt::Key_A + (ch - 'a') : static_cast<unsigned char>(ch);
        SendKey(grid, key, QString(QChar(ch)));
    }
}

void QtCurrentCell(TStringGrid& grid, int& col, int& row) {
    QTableWidget* t = Table(grid);
    col = t->currentColumn() + 1;
    row = t->currentRow() + 1;
}

int QtSelectedCells(TStringGrid& grid) { return static_cast<int>(Table(grid)->selectionModel()->selectedIndexes().size()); }

std::string QtEditorText(TStringGrid& grid) {
    QLineEdit* e = OpenEditor(grid);
    return e ? e->text().toStdString() : std::string();
}

// ---------------------------------------------------------------- keys and mouse on any control

void SimulateKey(TForm& form, int key) {
    QWidget* target = form.Widget()->focusWidget();
    if (!target) target = form.Widget();
    Qt::Key k;
    QString text;
    switch (key) {
        case 13: k = Qt::Key_Return; text = "\r"; break;
        case 27: k = Qt::Key_Escape; text = QString(QChar(27)); break;
        case 9: k = Qt::Key_Tab; text = "\t"; break;
        case 32: k = Qt::Key_Space; text = " "; break;
        default:
            text = QString(QChar(key));
            k = static_cast<Qt::Key>(text.toUpper()[0].unicode());
            break;
    }
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void SimulateDblClick(TControl& control, int x, int y) {
    QWidget* base = control.Widget();
    if (auto* w = dynamic_cast<TWinControl*>(&control)) base = w->ClientWidget();
    QPoint at(x, y);
    QWidget* target = base->childAt(at);
    if (!target) target = base;
    QPointF local = target->mapFrom(base, at);
    QPointF global = base->mapToGlobal(at);
    QPointF scene = target->window()->mapFromGlobal(global.toPoint());
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, scene, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

void QtDoubleClickMemo(TMemo& memo, int line, int column) {
    auto* edit = static_cast<QPlainTextEdit*>(memo.Widget());
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    QRect r = edit->cursorRect(c);
    QPoint at(r.left() + 2, r.center().y());
    QWidget* vp = edit->viewport();
    QPointF global = vp->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// ---------------------------------------------------------------- window-system input

namespace {

QWindow* WindowOf(TControl& control) {
    QWidget* top = control.Widget()->window();
    QWindow* w = top->windowHandle();
    if (!w) throw std::runtime_error("the control's window is not shown");
    return w;
}

void WindowClickAt(QWidget* widget, QPoint at) {
    QWidget* top = widget->window();
    QWindow* w = top->windowHandle();
    if (!w) throw std::runtime_error("the control's window is not shown");
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
    QApplication::processEvents();
}

QString FromUtf32(const std::u32string& text) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WindowClickCell(TStringGrid& grid, int col, int row) { WindowClickAt(Table(grid)->viewport(), CellCentre(grid, col, row)); }

void WindowClick(TControl& control) { WindowClickAt(control.Widget(), control.Widget()->rect().center()); }

void WindowType(TControl& control, const std::u32string& text) {
    QWindow* w = WindowOf(control);
    for (char32_t ch : text) {
        QString s = FromUtf32(std::u32string(1, ch));
        Qt::Key key = ch < 0x80 ? static_cast<Qt::Key>(s.toUpper()[0].unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, key, s, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, s, Qt::NoModifier);
    }
    QApplication::processEvents();
}

void WindowKey(TControl& control, WindowKeyName key) {
    QWindow* w = WindowOf(control);
    switch (key) {
        case WindowKeyName::Enter: QTest::keyClick(w, Qt::Key_Return); break;
        case WindowKeyName::Left: QTest::keyClick(w, Qt::Key_Left); break;
        case WindowKeyName::End: QTest::keyClick(w, Qt::Key_End); break;
        case WindowKeyName::Paste: QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
    }
    QApplication::processEvents();
}

void SetClipboardText(const std::u32string& text) { QGuiApplication::clipboard()->setText(FromUtf32(text)); }

std::u32string FocusedLineText(TControl& control) {
    QWidget* focus = control.Widget()->window()->focusWidget();
    auto* e = qobject_cast<QLineEdit*>(focus);
    if (auto* combo = qobject_cast<QComboBox*>(focus)) e = combo->lineEdit();
    if (!e) return U"(no line edit has the focus)";
    return e->text().toStdU32String();
}
