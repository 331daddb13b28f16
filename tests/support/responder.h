// Answers and records every modal question of the program during a test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/menus.h"

struct ModalRecord {
    std::string kind;  // "box", "message", "exception", "modal", "popup", "open", "save", "print"
    std::string text;
    std::string caption;
    int flags = 0;
    int x = 0, y = 0;
};

class ScriptedResponder : public TModalSeam {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;

    std::vector<ModalRecord> log;
    // Answers for message boxes, in order; when empty the first button answers.
    std::deque<int> answers;
    // Runs when a form is shown modally; it should set the form's ModalResult
    // (by clicking a button). Without it the form ends with mrCancel.
    std::function<void(TForm&)> onModal;
    // Chooses an item of an opened pop-up menu; without it nothing is chosen.
    std::function<TMenuItem*(TPopupMenu&)> onPopup;
    // Answers an open or save dialog (it may set FileName and FilterIndex);
    // without it every dialog is cancelled.
    std::function<bool(TOpenDialog&)> onFileDialog;
    // The answer of the print dialog.
    bool printAnswer = false;
    // Runs inside a message box, while it is "open" (for waits that pump).
    std::function<void(const ModalRecord&)> whileOpen;

    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowException(const std::string& message, const std::string& caption) override;
    int ShowModal(TForm& form) override;
    TMenuItem* Popup(TPopupMenu& menu, int x, int y) override;
    bool ExecuteFileDialog(TOpenDialog& dialog) override;
    bool ExecutePrintDialog(TPrintDialog& dialog) override;

    int Count(const std::string& kind) const;
    const ModalRecord* Last(const std::string& kind) const;
};
