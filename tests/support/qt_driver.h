// Real Qt input for the component layer's controls, and window images.
//
// Every press, release, move and key goes to the control's top-level window
// through Qt's window-system input path, as the X connection delivers an
// operator's mouse and keyboard: Qt picks the widget under the point (or the
// window's focus), and a window blocked by a modal one gets nothing. Input to
// a window that is not shown fails the test.
//
// A modal form, a message box or a pop-up menu runs its own event loop inside
// the call that opened it; QtSteps drives such windows from inside that loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TControl;
class TForm;
class TMenuItem;
class TStringGrid;

// Saves an image of the control (a form: its client area) as a PNG file.
bool SaveScreenshot(TControl& control, const std::string& path);

enum class GridButton { Left, Right };
// Press and release on a cell; a right press opens the context menu as Qt does.
void QtClickCell(TStringGrid& grid, int col, int row, GridButton button = GridButton::Left);
void QtDoubleClickCell(TStringGrid& grid, int col, int row);
// Presses on one cell, moves to another with the button held and releases there.
void QtDragCells(TStringGrid& grid, int fromCol, int fromRow, int toCol, int toRow);
// Drags the right edge of a column's title by dx pixels.
void QtDragColumnEdge(TStringGrid& grid, int col, int dx);

enum class GridKey { Enter, Escape, Left, Right, Up, Down, Home, End };
// Keys go to the cell editor while it is open, else to the grid (the grid
// takes the focus first when its window's focus is elsewhere).
void QtKey(TStringGrid& grid, GridKey key);
void QtType(TStringGrid& grid, const std::string& ascii);

// What the widget shows: its current cell, how many cells are selected, and
// the open editor's text ("" without one).
void QtCurrentCell(TStringGrid& grid, int& col, int& row);
int QtSelectedCells(TStringGrid& grid);
std::string QtEditorText(TStringGrid& grid);

// A key pressed and released in the form's window (it goes to the window's focus).
// key: 13 Enter, 27 Escape, 9 Tab, 32 blank, or a printable character.
void SimulateKey(TForm& form, int key);

// A left double-click at (x, y) of the control's client area.
void SimulateDblClick(TControl& control, int x, int y);

class TMemo;
// A real double-click on the character at (line, column) of the memo's text.
void QtDoubleClickMemo(TMemo& memo, int line, int column);

// ---------------------------------------------------------------- windows, menus, boxes

// A left click (or right, with right = true) at (x, y) of the control, or at
// its centre when x < 0.
void QtClick(TControl& control, int x = -1, int y = -1, bool right = false);
void QtClickWidget(QWidget* widget, int x = -1, int y = -1, bool right = false);
// The window manager's close box of the form's window (or any top-level widget).
void QtCloseBox(TForm& form);
void QtCloseBoxWidget(QWidget* window);
// A key pressed and released in the window: a Qt::Key code and its text.
void QtKeyWidget(QWidget* window, int qtKey, const std::string& text = "", bool alt = false);

// Types UTF-8 text into the window, one key per character, then Enter.
void QtTypeLine(QWidget* window, const std::string& utf8);
// In an open or save dialog, pastes a folder's path (UTF-8) into the name
// field and clicks the dialog's Open or Save button, waits until the dialog
// shows that folder, then types the file's name and clicks the button again. False when the window is no file dialog or the
// folder never came.
bool QtChooseInFileDialog(QWidget* window, const std::string& folder, const std::string& name);

// Opens a main-menu title of the form's menu bar with a click.
void QtOpenMenu(TForm& form, TMenuItem& title);
// Clicks an item of the open pop-up menu or drop-down menu.
void QtChooseItem(TMenuItem& item);
// The open pop-up or drop-down menu, or null.
QWidget* QtOpenPopup();
// The height of the item's row in the open menu (0 when it is not there).
int QtMenuRowHeight(TMenuItem& item);
// Escape to each open menu until none is open.
void QtCloseMenus();

// The top-level window Qt holds modal now (a modal form or a message box), or null.
QWidget* QtModalWindow();
// A shown top-level window with exactly this title (Shift-JIS), or null.
QWidget* QtWindowTitled(const std::string& sjisTitle);
// The titles of every shown top-level window, in Shift-JIS.
std::vector<std::string> QtWindowTitles();
// The open message box: its text and title (Shift-JIS); false without one.
bool QtMessageBoxUp(std::string* text = nullptr, std::string* title = nullptr);
// Clicks the message box's button of that answer (IDOK, IDCANCEL, IDYES, IDNO).
void QtAnswerBox(int id);

// Steps run from the event loop in order, each as soon as its condition
// holds, so that a test can work a modal window or a pop-up menu while the
// call that opened it waits. A modal window or pop-up menu that opens when
// no step is left for it is recorded and closed, and so is everything still
// open when a step's condition has not come after a long while, so that a
// wrong path fails the test instead of hanging it.
class QtSteps {
public:
    QtSteps();
    ~QtSteps();
    QtSteps(const QtSteps&) = delete;
    QtSteps& operator=(const QtSteps&) = delete;

    QtSteps& When(std::string what, std::function<bool()> ready, std::function<void()> act);
    // Shorthands: a step that waits for a modal window / message box / pop-up menu.
    QtSteps& OnModal(std::string what, std::function<void(QWidget*)> act);
    QtSteps& OnBox(std::string what, std::function<void(const std::string& text)> act);
    QtSteps& OnPopup(std::string what, std::function<void()> act);

    bool AllRan() const;
    // Steps that never came, and windows that opened beyond the steps.
    std::vector<std::string> Missed() const;
    std::vector<std::string> Unexpected() const;

private:
    struct Impl;
    Impl* impl_;
};

// ---- the window system's input path: what the operator's keyboard and mouse
// give a shown window, shortcuts and the window's focus widget included.

// A left click at the centre of a cell.
void WindowClickCell(TStringGrid& grid, int col, int row);
// A left click at the centre of a control.
void WindowClick(TControl& control);
// The same click as the window system queues it while the GUI thread is busy:
// the call may run on any thread, and Qt delivers the click when the GUI
// thread next reads its input. The place is taken now.
std::function<void()> QueuedWindowClick(TControl& control);
// One key press and release per character, each carrying that character.
void WindowType(TControl& control, const std::u32string& text);
enum class WindowKeyName { Enter, Left, End, Paste };  // Paste: Ctrl+V
void WindowKey(TControl& control, WindowKeyName key);
// The system clipboard's text.
void SetClipboardText(const std::u32string& text);
// The text of the line edit that holds the focus of the control's window
// (the grid's cell editor, the send box's field), as the widget shows it.
std::u32string FocusedLineText(TControl& control);

// The text of the lowest line the memo shows whole ("" when it shows none).
std::string QtLastVisibleLine(TMemo& memo);
