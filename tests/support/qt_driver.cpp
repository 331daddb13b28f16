/*
 * Drives the tool's windows in tests by sending mouse, key and close events to the top-level
 * QWindow of a widget, so that Qt routes them by its own focus and modal rules. MouseOn turns
 * widget positions into window positions and KeyTo sends keys; both record a test failure when the
 * window is not shown, while the helpers built on WindowOf and WindowClickAt throw. Many functions
 * then run processEvents(), so that what the input set off is handled before they return. QtSteps
 * serves calls that block in a modal loop: steps are queued before such a call, and a timer that
 * keeps firing inside the loop runs them in order.
 */
#include "qt_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <stdexcept>

#include "vcl/controls.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "xserver.h"

// The close box comes through the window-system interface like every other
// input; QWindow::close() would skip the modal check. QtGui exports the
// entry point but installs its header only with the private ones.
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    struct AsynchronousDelivery {};
    // Declared without a body: the linker takes the definition from QtGui, so the class name, the
    // tag types and the parameter list must match Qt's own exactly.
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                 Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods,
                                 Qt::MouseEventSource source);
};

namespace {

// The cast is unchecked, so it relies on a TStringGrid's widget being a QTableWidget.
QTableWidget* Table(TStringGrid& g) { return static_cast<QTableWidget*>(g.Widget()); }

// The line edit open in a cell, or null when no cell is being edited. Cell editors are children of
// the table's viewport, and one that is hidden does not count.
QLineEdit* OpenEditor(TStringGrid& g) {
    QTableWidget* t = Table(g);
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisibleTo(t)) return e;
    return nullptr;
}

// Grid coordinates count the header row and column as 0, while the Qt model leaves them out: grid
// cell (1, 1) is model index (0, 0). The point is relative to the viewport, so input made from it
// has to go to the viewport and not to the table.
QPoint CellCentre(TStringGrid& g, int col, int row) {
    QTableWidget* t = Table(g);
    return t->visualRect(t->model()->index(row - 1, col - 1)).center();
}

// The top-level window of a widget, as input reaches it; null (and a failed
// test) when it is not shown, since no input reaches a window that is not.
QWindow* InputWindow(QWidget* w) {
    QWidget* top = w->window();
    QWindow* win = top->windowHandle();
    if (!win || !top->isVisible() || !win->isVisible()) {
        ADD_FAILURE() << "input to a window that is not shown: \"" << top->windowTitle().toStdString() << "\"";
        return nullptr;
    }
    return win;
}

// QTest takes positions relative to the window, so a widget's own coordinates have to be shifted
// by its place in it.
QPoint InWindow(QWidget* w, QPoint local) { return w->mapTo(w->window(), local); }

enum class Mouse { Press, Release, Click, DClick, Move };

// Sends one mouse action at a point given in w's coordinates. It goes to the window and not to w
// itself, so a pop-up or a modal window in front can take it or block it, as with a real mouse.
void MouseOn(QWidget* w, Mouse what, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
    QPointer<QWidget> guard(w);
    QWindow* win = InputWindow(w);
    if (!win) return;
    QPoint p = InWindow(w, local);
    // A button still down is one whose press opened a menu or a modal window
    // and is waiting there; the hand lets it go before it presses again.
    if ((what == Mouse::Press || what == Mouse::Click || what == Mouse::DClick) &&
        QTestPrivate::qtestMouseButtons != Qt::NoButton) {
        // The release happens at the new position p, for whichever buttons QTest still records as
        // down.
        for (Qt::MouseButton held : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QTestPrivate::qtestMouseButtons & held) QTest::mouseRelease(win, held, Qt::NoModifier, p);
    }
    switch (what) {
        case Mouse::Press: QTest::mousePress(win, b, Qt::NoModifier, p); break;
        case Mouse::Release: QTest::mouseRelease(win, b, Qt::NoModifier, p); break;
        case Mouse::Click: QTest::mouseClick(win, b, Qt::NoModifier, p); break;
        case Mouse::DClick: QTest::mouseDClick(win, b, Qt::NoModifier, p); break;
        case Mouse::Move: QTest::mouseMove(win, p); break;
    }
}

// w only selects the window; within it the key goes to the widget that has the focus, which need
// not be w.
void KeyTo(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWindow* win = InputWindow(w);
    if (!win) return;
    QTest::sendKeyEvent(QTest::Press, win, static_cast<Qt::Key>(key), text, mods);
    // The press may have closed the window (a dialog's Enter).
    if (win->isVisible()) QTest::sendKeyEvent(QTest::Release, win, static_cast<Qt::Key>(key), text, mods);
}

void GridKeyTo(TStringGrid& g, int key, const QString& text) {
    QTableWidget* t = Table(g);
    QWidget* focus = t->window()->focusWidget();
    // The focus moves to the table only when it lies outside it. An open cell editor is a
    // descendant of the table and keeps the focus, so the key reaches the editor instead of ending
    // the edit.
    if (!focus || (focus != t && !t->isAncestorOf(focus))) t->setFocus(Qt::MouseFocusReason);
    KeyTo(t, key, text);
    QApplication::processEvents();
}

}  // namespace

bool SaveScreenshot(TControl& control, const std::string& path) {
    // Pending layout and paint work is done first, so that the picture shows the control's present
    // state.
    QApplication::processEvents();
    return control.Widget()->grab().save(QString::fromStdString(path), "PNG");
}

void QtClickCell(TStringGrid& grid, int col, int row, GridButton button) {
    MouseOn(Table(grid)->viewport(), Mouse::Click, CellCentre(grid, col, row),
            button == GridButton::Left ? Qt::LeftButton : Qt::RightButton);
    QApplication::processEvents();
}

void QtDoubleClickCell(TStringGrid& grid, int col, int row) {
    MouseOn(Table(grid)->viewport(), Mouse::DClick, CellCentre(grid, col, row));
    QApplication::processEvents();
}

// Selects cells as a hand would: the move while the button is down is what stretches the selection
// from the first cell to the last.
void QtDragCells(TStringGrid& grid, int fromCol, int fromRow, int toCol, int toRow) {
    QWidget* vp = Table(grid)->viewport();
    MouseOn(vp, Mouse::Press, CellCentre(grid, fromCol, fromRow));
    MouseOn(vp, Mouse::Move, CellCentre(grid, toCol, toRow));
    MouseOn(vp, Mouse::Release, CellCentre(grid, toCol, toRow));
    QApplication::processEvents();
}

void QtDragColumnEdge(TStringGrid& grid, int col, int dx) {
    QHeaderView* h = Table(grid)->horizontalHeader();
    QWidget* vp = h->viewport();
    int i = col - 1;
    // The last pixel inside the column, where the header takes a press as a grip for resizing. A
    // section at viewport position 100 with a width of 60 gives x = 159; with dx = 20 the drag
    // ends at 179.
    QPoint from(h->sectionViewportPosition(i) + h->sectionSize(i) - 1, h->height() / 2);
    QPoint to = from + QPoint(dx, 0);
    MouseOn(vp, Mouse::Move, from);
    MouseOn(vp, Mouse::Press, from);
    MouseOn(vp, Mouse::Move, to);
    MouseOn(vp, Mouse::Release, to);
    QApplication::processEvents();
}

// The arrow keys, Home and End carry no text, so they cannot be taken for typed characters; Enter
// and Escape carry their control characters, as a keyboard sends them.
void QtKey(TStringGrid& grid, GridKey key) {
    switch (key) {
        case GridKey::Enter: GridKeyTo(grid, Qt::Key_Return, "\r"); break;
        case GridKey::Escape: GridKeyTo(grid, Qt::Key_Escape, QString(QChar(27))); break;
        case GridKey::Left: GridKeyTo(grid, Qt::Key_Left, ""); break;
        case GridKey::Right: GridKeyTo(grid, Qt::Key_Right, ""); break;
        case GridKey::Up: GridKeyTo(grid, Qt::Key_Up, ""); break;
        case GridKey::Down: GridKeyTo(grid, Qt::Key_Down, ""); break;
        case GridKey::Home: GridKeyTo(grid, Qt::Key_Home, ""); break;
        case GridKey::End: GridKeyTo(grid, Qt::Key_End, ""); break;
    }
}

void QtType(TStringGrid& grid, const std::string& ascii) {
    for (char ch : ascii) {
        // Qt numbers the letter keys by their capitals: 'c' becomes Key_A + 2, which is Key_C.
        // Other printable ASCII characters have their own code as key number. The case that is
        // typed comes from the text, not from the key, and no Shift is sent.
        int key = (ch >= 'a' && ch <= 'z') ? Qt::Key_A + (ch - 'a') : static_cast<unsigned char>(ch);
        GridKeyTo(grid, key, QString(QChar(ch)));
    }
}

// Turns Qt's positions back into grid coordinates. With no current cell Qt reports -1, which comes
// out as 0 here.
void QtCurrentCell(TStringGrid& grid, int& col, int& row) {
    QTableWidget* t = Table(grid);
    col = t->currentColumn() + 1;
    row = t->currentRow() + 1;
}

int QtSelectedCells(TStringGrid& grid) { return static_cast<int>(Table(grid)->selectionModel()->selectedIndexes().size()); }

// An empty result means either that no editor is open or that the open one is empty.
std::string QtEditorText(TStringGrid& grid) {
    QLineEdit* e = OpenEditor(grid);
    return e ? e->text().toStdString() : std::string();
}

// ---------------------------------------------------------------- keys and mouse on any control

void SimulateKey(TForm& form, int key) {
    // Four control codes are translated by hand, and other values are taken as character codes: 97
    // sends the text "a" with key 65, Qt::Key_A. Events are not pumped afterwards, so queued
    // consequences wait for the caller's next pump.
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
    KeyTo(form.Widget(), k, text);
}

void SimulateDblClick(TControl& control, int x, int y) {
    QWidget* base = control.Widget();
    // For a windowed control x and y count from its client widget; for other controls they count
    // from the widget itself.
    if (auto* w = dynamic_cast<TWinControl*>(&control)) base = w->ClientWidget();
    MouseOn(base, Mouse::DClick, QPoint(x, y));
}

// line and column both count from 0, and a line here is a block of the document, not a wrapped row
// on the screen.
void QtDoubleClickMemo(TMemo& memo, int line, int column) {
    auto* edit = static_cast<QPlainTextEdit*>(memo.Widget());
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    QRect r = edit->cursorRect(c);
    // cursorRect() gives the thin bar in front of the character; two pixels to the right of it the
    // click lands on the character itself.
    MouseOn(edit->viewport(), Mouse::DClick, QPoint(r.left() + 2, r.center().y()));
}

// ---------------------------------------------------------------- windows, menus, boxes

std::string SjisToUtf8(const std::string& sjis) { return ToQ(sjis).toStdString(); }

void QtClickWidget(QWidget* widget, int x, int y, bool right) {
    // A negative x means the middle of the widget, and y is then ignored.
    QPoint at = x < 0 ? widget->rect().center() : QPoint(x, y);
    MouseOn(widget, Mouse::Click, at, right ? Qt::RightButton : Qt::LeftButton);
    QApplication::processEvents();
}

void QtClick(TControl& control, int x, int y, bool right) { QtClickWidget(control.Widget(), x, y, right); }

void QtCloseBoxWidget(QWidget* window) {
    QWindow* win = InputWindow(window);
    // Delivered synchronously: the close handler runs inside this call. If it opens a modal
    // question, the call returns only after that is answered, so the answer has to be queued in
    // QtSteps beforehand.
    if (win) QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(win);
    QApplication::processEvents();
}

void QtCloseBox(TForm& form) { QtCloseBoxWidget(form.Widget()); }

void QtKeyWidget(QWidget* window, int qtKey, const std::string& text, bool alt) {
    KeyTo(window, qtKey, QString::fromStdString(text), alt ? Qt::AltModifier : Qt::NoModifier);
    QApplication::processEvents();
}

void QtTypeLine(QWidget* window, const std::string& utf8) {
    // Going by whole code points keeps a character outside the 16-bit range in one key event
    // instead of splitting it into two surrogates.
    for (char32_t ch : QString::fromStdString(utf8).toStdU32String()) {
        QString s = QString::fromUcs4(&ch, 1);
        // Non-ASCII characters have no key number here; the text alone carries them.
        KeyTo(window, ch < 0x80 ? static_cast<int>(s.toUpper()[0].unicode()) : static_cast<int>(Qt::Key_unknown), s);
    }
    KeyTo(window, Qt::Key_Return, "\r");
    QApplication::processEvents();
}

// Picks a file in two rounds through the dialog's name field: first the folder, if the dialog is
// not there yet, then the name. Each round ends with Enter. It returns false, with a failed test,
// when a wait runs out.
bool QtChooseInFileDialog(QWidget* window, const std::string& folder, const std::string& name) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    // The Open or Save button, made when the dialog shows.
    QPushButton* accept = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // If window is not a QFileDialog this stays null, and the wait runs its full 30
            // seconds before the failure is reported.
            auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
            accept = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                               : QDialogButtonBox::Open)
                             : nullptr;
            return accept && accept->isVisible();
        },
        30000);
    if (!accept) {
        ADD_FAILURE() << "no file dialog: " << (window ? window->metaObject()->className() : "nothing");
        return false;
    }
    // Enter in the name field, as the button's default.
    auto pressAccept = [&] {
        QApplication::processEvents();
        // The dialog enables its button according to what the name field holds, so an Enter sent
        // too early would do nothing.
        if (!QTest::qWaitFor([&] { return accept->isEnabled(); }, 30000)) {
            auto* edit = qobject_cast<QLineEdit*>(dialog->focusWidget());
            ADD_FAILURE() << "the dialog's button stays disabled; its name field holds "
                          << (edit ? edit->text().toStdString() : std::string("(no focus)"));
            return false;
        }
        KeyTo(window, Qt::Key_Return, "\r");
        QApplication::processEvents();
        return true;
    };
    // The folder's path is pasted: typed key by key, the dialog would select
    // every folder on the way and go to the first of them.
    const QString want = QString::fromStdString(folder);
    // Compared as plain text, so folder must be an absolute path in Qt's form: "/tmp/a/" would
    // never equal the "/tmp/a" that absolutePath() gives, and the wait below would run out.
    if (dialog->directory().absolutePath() != want) {
        // This replaces whatever the test had on the clipboard.
        QGuiApplication::clipboard()->setText(want);
        KeyTo(window, Qt::Key_A, "", Qt::ControlModifier);
        KeyTo(window, Qt::Key_V, "", Qt::ControlModifier);
        if (!pressAccept()) return false;
        // Accepting a folder's path makes the dialog enter it and stay open. The name may be typed
        // only after that, or it would be looked up in the old folder.
        if (!QTest::qWaitFor([&] { return dialog->directory().absolutePath() == want; }, 30000)) {
            ADD_FAILURE() << "the dialog shows " << dialog->directory().absolutePath().toStdString();
            return false;
        }
    }
    // Selecting everything first lets the name replace whatever the field still holds.
    KeyTo(window, Qt::Key_A, "", Qt::ControlModifier);
    for (char32_t ch : QString::fromStdString(name).toStdU32String()) {
        QString s = QString::fromUcs4(&ch, 1);
        KeyTo(window, ch < 0x80 ? static_cast<int>(s.toUpper()[0].unicode()) : static_cast<int>(Qt::Key_unknown), s);
    }
    return pressAccept();
}

void QtOpenMenu(TForm& form, TMenuItem& title) {
    QMenuBar* bar = form.Widget()->findChild<QMenuBar*>();
    if (!bar) {
        ADD_FAILURE() << "the form has no menu bar";
        return;
    }
    MouseOn(bar, Mouse::Click, bar->actionGeometry(title.Action()).center());
    QApplication::processEvents();
}

QWidget* QtOpenPopup() { return QApplication::activePopupWidget(); }

int QtMenuRowHeight(TMenuItem& item) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? menu->actionGeometry(item.Action()).height() : 0;
}

void QtCloseMenus() {
    // Escape closes the innermost pop-up, so nested menus need one round for each level; the limit
    // of 10 ends the loop if a pop-up refuses to go.
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
        KeyTo(QApplication::activePopupWidget(), Qt::Key_Escape, QString(QChar(27)));
    QApplication::processEvents();
}

void QtChooseItem(TMenuItem& item) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        ADD_FAILURE() << "no menu is open";
        return;
    }
    QRect r = menu->actionGeometry(item.Action());
    if (r.isEmpty() || !item.Action()->isVisible()) {
        ADD_FAILURE() << "the item is not in the open menu: " << item.Action()->text().toStdString();
        return;
    }
    // The pointer comes to the item before the button goes down on it.
    MouseOn(menu, Mouse::Move, r.center());
    MouseOn(menu, Mouse::Click, r.center());
    QApplication::processEvents();
}

QWidget* QtModalWindow() {
    QWidget* w = QApplication::activeModalWidget();
    // A modal window that exists but is hidden counts as none, so steps do not start on it before
    // it shows.
    return w && w->isVisible() ? w : nullptr;
}

QWidget* QtWindowTitled(const std::string& sjisTitle) {
    // Titles are handed over in Shift-JIS and compared after conversion to Qt's Unicode text.
    QString t = ToQ(sjisTitle);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == t) return w;
    return nullptr;
}

std::vector<std::string> QtWindowTitles() {
    std::vector<std::string> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowFlags() & Qt::Popup) && w->windowType() != Qt::ToolTip) out.push_back(ToSjis(w->windowTitle()));
    return out;
}

// Both pointers may be null, so it also serves as a plain test for an open box. Text and title
// come back in Shift-JIS, and are left untouched when the result is false.
bool QtMessageBoxUp(std::string* text, std::string* title) {
    auto* box = qobject_cast<QMessageBox*>(QtModalWindow());
    if (!box) return false;
    if (text) *text = ToSjis(box->text());
    if (title) *title = ToSjis(box->windowTitle());
    return true;
}

void QtAnswerBox(int id) {
    auto* box = qobject_cast<QMessageBox*>(QtModalWindow());
    if (!box) {
        ADD_FAILURE() << "no message box is open";
        return;
    }
    // An id other than IDOK, IDYES and IDNO counts as Cancel. Asking for a button the box lacks,
    // such as IDNO on a box with just OK, fails the test below.
    QMessageBox::StandardButton which = id == IDOK       ? QMessageBox::Ok
                                        : id == IDYES    ? QMessageBox::Yes
                                        : id == IDNO     ? QMessageBox::No
                                                         : QMessageBox::Cancel;
    QAbstractButton* b = box->button(which);
    if (!b) {
        ADD_FAILURE() << "the message box has no such button: " << id;
        return;
    }
    QtClickWidget(b);
}

// ---------------------------------------------------------------- steps

namespace {
// Long enough for any busy machine; only a path gone wrong waits this long.
constexpr int kGiveUpMs = 30000;
}  // namespace

// The queue behind QtSteps. A timer calls Tick, which looks at the front step only: a later step
// is not considered until the earlier ones have been taken, even if its window is already open.
struct QtSteps::Impl {
    struct Step {
        std::string what;
        // Asked again on every tick until it holds, so it should only look and change nothing; act
        // runs once.
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::deque<Step> steps;
    std::vector<std::string> missed, unexpected;
    QTimer timer;
    // Applies to the front step alone and is restarted as steps are taken, so a long sequence may
    // last longer than kGiveUpMs in total.
    QDeadlineTimer deadline{kGiveUpMs};
    // True from the moment a step leaves the queue until its act begins.
    bool starting = false;
    // A QPointer, because the step may destroy the window; it then reads as null instead of
    // dangling.
    QPointer<QWidget> lastWorkedOn;

    // Closes the open pop-up or modal window, oldest question last.
    static std::string CloseOpen() {
        // A pop-up lies above any modal window, so it goes first; the next tick can then reach the
        // window below.
        if (QWidget* p = QApplication::activePopupWidget()) {
            p->close();
            return "pop-up menu";
        }
        if (QWidget* m = QtModalWindow()) {
            std::string what = "modal window \"" + m->windowTitle().toStdString() + "\"";
            if (auto* box = qobject_cast<QMessageBox*>(m)) what += ": " + box->text().toStdString();
            // Hiding a dialog also ends its exec() loop, so the code blocked in it goes on.
            m->hide();
            return what;
        }
        return "";
    }

    // The pop-up or modal window on top now, or null.
    static QWidget* OnTop() {
        if (QWidget* p = QApplication::activePopupWidget()) return p;
        return QtModalWindow();
    }

    void Tick() {
        // Without this, another tick could take the next step before the act of the previous one
        // has begun.
        if (starting) return;
        // The window the last step worked on may take a moment to go after it.
        if (lastWorkedOn && !lastWorkedOn->isVisible()) lastWorkedOn = nullptr;
        // With no steps left, any window still open would block the test for good, so it is closed
        // and noted as unexpected. The window of the last step is spared while it is on its way
        // out.
        if (steps.empty()) {
            if (OnTop() && OnTop() == lastWorkedOn) return;
            std::string w = CloseOpen();
            if (!w.empty()) unexpected.push_back(w);
            return;
        }
        if (steps.front().ready()) {
            Step s = std::move(steps.front());
            steps.pop_front();
            deadline.setRemainingTime(kGiveUpMs);
            // The act may open a modal loop of its own, and Qt does not fire
            // a timer again inside its own handler: the act runs from a timer
            // of its own, so that the steps go on inside that loop.
            starting = true;
            // The timer is the context object: destroying Impl cancels a pending act, which would
            // otherwise use a dead this.
            QTimer::singleShot(0, &timer, [this, act = std::move(s.act)] {
                // Cleared before act() and not after it: act() may block in a modal loop, and the
                // ticks inside that loop must be able to take the next steps.
                starting = false;
                // Read before act(), which may close this window or open another on top of it.
                lastWorkedOn = OnTop();
                deadline.setRemainingTime(kGiveUpMs);
                act();
            });
            return;
        }
        if (deadline.hasExpired()) {
            // The steps behind the late one are given up too, since they count on it having run.
            // The queue is then empty, so the following ticks close whatever window is open and
            // free a test blocked in it.
            for (const Step& s : steps) missed.push_back(s.what);
            steps.clear();
            ADD_FAILURE() << "a step's window never came: " << missed.front();
        }
    }
};

QtSteps::QtSteps() : impl_(new Impl) {
    impl_->timer.setInterval(5);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] { impl_->Tick(); });
    impl_->timer.start();
}

QtSteps::~QtSteps() { delete impl_; }

QtSteps& QtSteps::When(std::string what, std::function<bool()> ready, std::function<void()> act) {
    // While the queue was empty the old deadline may have run out. If steps are waiting, the front
    // one keeps the time it has left.
    if (impl_->steps.empty()) impl_->deadline.setRemainingTime(kGiveUpMs);
    impl_->steps.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
}

QtSteps& QtSteps::OnModal(std::string what, std::function<void(QWidget*)> act) {
    // Message boxes are left to OnBox, so a box that comes up early does not set off a step meant
    // for a dialog. The window is looked up again when the act runs.
    return When(
        std::move(what), [] { return QtModalWindow() && !qobject_cast<QMessageBox*>(QtModalWindow()); },
        [act] { act(QtModalWindow()); });
}

QtSteps& QtSteps::OnBox(std::string what, std::function<void(const std::string&)> act) {
    return When(
        std::move(what), [] { return QtMessageBoxUp(); },
        [act] {
            std::string text;
            QtMessageBoxUp(&text);
            act(text);
        });
}

QtSteps& QtSteps::OnPopup(std::string what, std::function<void()> act) {
    return When(
        std::move(what), [] { return QtOpenPopup() && QtOpenPopup()->isVisible(); }, std::move(act));
}

// True as soon as the last act has begun; it does not tell that the act has returned.
bool QtSteps::AllRan() const { return impl_->steps.empty() && !impl_->starting && impl_->missed.empty(); }

// Steps given up come first, then those still waiting, so a test that ends early sees both.
std::vector<std::string> QtSteps::Missed() const {
    std::vector<std::string> out = impl_->missed;
    for (const auto& s : impl_->steps) out.push_back(s.what);
    return out;
}

std::vector<std::string> QtSteps::Unexpected() const { return impl_->unexpected; }

// ---------------------------------------------------------------- window-system input

namespace {

QWindow* WindowOf(TControl& control) {
    QWidget* top = control.Widget()->window();
    QWindow* w = top->windowHandle();
    // Throws where InputWindow records a failure, so the calling helper stops at once.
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

// Works out the click's place now and returns a function that merely queues a press and a release;
// nothing handles them until the next event pump. The window must still exist, and the control
// must not have moved, when that function is called.
std::function<void()> QueuedWindowClick(TControl& control) {
    QWidget* top = control.Widget()->window();
    QWindow* w = WindowOf(control);
    QPointF local = control.Widget()->mapTo(top, control.Widget()->rect().center());
    QPointF global = top->mapToGlobal(local);
    return [w, local, global] {
        using Qwsi = QWindowSystemInterface;
        // The first button argument is the state after the event: left held down for the press,
        // none for the release.
        Qwsi::handleMouseEvent<Qwsi::AsynchronousDelivery>(w, local, global, Qt::LeftButton, Qt::LeftButton,
                                                           QEvent::MouseButtonPress, Qt::NoModifier, Qt::MouseEventNotSynthesized);
        Qwsi::handleMouseEvent<Qwsi::AsynchronousDelivery>(w, local, global, Qt::NoButton, Qt::LeftButton,
                                                           QEvent::MouseButtonRelease, Qt::NoModifier, Qt::MouseEventNotSynthesized);
    };
}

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
        // Pastes what the clipboard holds, so SetClipboardText has to come first.
        case WindowKeyName::Paste: QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
    }
    QApplication::processEvents();
}

void SetClipboardText(const std::u32string& text) { QGuiApplication::clipboard()->setText(FromUtf32(text)); }

std::u32string FocusedLineText(TControl& control) {
    QWidget* focus = control.Widget()->window()->focusWidget();
    auto* e = qobject_cast<QLineEdit*>(focus);
    // A combo box that cannot be edited has no line edit, and so ends in the fixed text below as
    // well.
    if (auto* combo = qobject_cast<QComboBox*>(focus)) e = combo->lineEdit();
    if (!e) return U"(no line edit has the focus)";
    return e->text().toStdU32String();
}

std::string QtLastVisibleLine(TMemo& memo) {
    auto* edit = static_cast<QPlainTextEdit*>(memo.Widget());
    QWidget* vp = edit->viewport();
    // The lowest line whose whole height lies inside the viewport.
    std::string last;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        QRect r = edit->cursorRect(QTextCursor(b));
        // Later blocks overwrite earlier ones, so the lowest fitting line stays. In a viewport 100
        // pixels high, a line from 84 to 99 counts and one from 85 to 100 does not. If none fits,
        // the result is empty.
        if (r.top() >= 0 && r.bottom() < vp->height()) last = ToSjis(b.text());
    }
    return last;
}
