// Operator input through Qt, as the keyboard and the mouse give it: for tests
// of the paths that a control's own entry points do not reach.
#pragma once

class TControl;
class TForm;

// A key pressed and released on the control that holds the form's focus.
// key: 13 Enter, 27 Escape, 9 Tab, 32 blank, or a printable character.
void SimulateKey(TForm& form, int key);

// A left double-click at (x, y) of the control's client area, given to the
// widget under that point as the mouse gives it (passed up where ignored).
void SimulateDblClick(TControl& control, int x, int y);
