// Real Qt input for the component layer's controls, and window images: what
// the operator's mouse and keyboard send, for the paths a test cannot reach
// through the controls' own entry points.
#pragma once

#include <string>

class TControl;
class TForm;
class TStringGrid;

// Saves an image of the control (a form: its client area) as a PNG file.
bool SaveScreenshot(TControl& control, const std::string& path);

enum class GridButton { Left, Right };
// Press and release on a cell; a right click also sends the context-menu request.
void QtClickCell(TStringGrid& grid, int col, int row, GridButton button = GridButton::Left);
void QtDoubleClickCell(TStringGrid& grid, int col, int row);
// Presses on one cell, moves to another with the button held and releases there.
void QtDragCells(TStringGrid& grid, int fromCol, int fromRow, int toCol, int toRow);
// Drags the right edge of a column's title by dx pixels.
void QtDragColumnEdge(TStringGrid& grid, int col, int dx);

enum class GridKey { Enter, Escape, Left, Right, Up, Down, Home, End };
// Keys go to the cell editor while it is open, else to the grid.
void QtKey(TStringGrid& grid, GridKey key);
void QtType(TStringGrid& grid, const std::string& ascii);

// What the widget shows: its current cell, how many cells are selected, and
// the open editor's text ("" without one).
void QtCurrentCell(TStringGrid& grid, int& col, int& row);
int QtSelectedCells(TStringGrid& grid);
std::string QtEditorText(TStringGrid& grid);

// A key pressed and released on the control that holds the form's focus.
// key: 13 Enter, 27 Escape, 9 Tab, 32 blank, or a printable character.
void SimulateKey(TForm& form, int key);

// A left double-click at (x, y) of the control's client area, given to the
// widget under that point as the mouse gives it (passed up where ignored).
void SimulateDblClick(TControl& control, int x, int y);

class TMemo;
// A real double-click on the character at (line, column) of the memo's text.
void QtDoubleClickMemo(TMemo& memo, int line, int column);

// ---- the window system's input path: what the operator's keyboard and mouse
// give a shown window, shortcuts and the window's focus widget included.

// A left click at the centre of a cell.
void WindowClickCell(TStringGrid& grid, int col, int row);
// A left click at the centre of a control.
void WindowClick(TControl& control);
// One key press and release per character, each carrying that character.
void WindowType(TControl& control, const std::u32string& text);
enum class WindowKeyName { Enter, Left, End, Paste };  // Paste: Ctrl+V
void WindowKey(TControl& control, WindowKeyName key);
// The system clipboard's text.
void SetClipboardText(const std::u32string& text);
// The text of the line edit that holds the focus of the control's window
// (the grid's cell editor, the send box's field), as the widget shows it.
std::u32string FocusedLineText(TControl& control);
