/*
 * Takes the place of the program's modal dialogs, so that no question waits for a user. While an
 * object lives it is the registered seam, and each call is first logged and then answered from the
 * queue, a callback or a fixed default. Because the log entry comes first, a callback can already
 * find its own question there.
 */
#include "responder.h"

ScriptedResponder::ScriptedResponder() { SetModalSeam(this); }

// Clears the seam whoever holds it, so keep one responder alive at a time.
ScriptedResponder::~ScriptedResponder() { SetModalSeam(nullptr); }

int ScriptedResponder::MessageBox(const std::string& text, const std::string& caption, int flags) {
    ModalRecord r{"box", text, caption, flags};
    log.push_back(r);
    // Gets the local record, not the one in log: a question asked meanwhile may grow the vector
    // and move its elements. It runs before answers is read, so it can still queue the reply.
    if (whileOpen) whileOpen(r);
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The low four bits select the button set; the mask drops icon and other flags.
    return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

void ScriptedResponder::ShowMessage(const std::string& text, const std::string& caption) {
    log.push_back({"message", text, caption, 0});
}

void ScriptedResponder::ShowException(const std::string& message, const std::string& caption) {
    log.push_back({"exception", message, caption, MB_ICONSTOP});
}

int ScriptedResponder::ShowModal(TForm& form) {
    log.push_back({"modal", form.Caption(), "", 0});
    // Shown without a modal loop: onModal does its work and returns, and a form still at mrNone
    // counts as cancelled.
    form.Show();
    if (onModal) onModal(form);
    if (form.ModalResult == mrNone) form.ModalResult = mrCancel;
    return form.ModalResult;
}

TMenuItem* ScriptedResponder::Popup(TPopupMenu& menu, int x, int y) {
    ModalRecord r{"popup", "", "", 0};
    r.x = x;
    r.y = y;
    log.push_back(r);
    return onPopup ? onPopup(menu) : nullptr;
}

int ScriptedResponder::Count(const std::string& kind) const {
    int n = 0;
    for (const auto& r : log) n += r.kind == kind;
    return n;
}

// Searches from the newest back. The pointer goes into log, so use it before another question is
// recorded.
const ModalRecord* ScriptedResponder::Last(const std::string& kind) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

bool ScriptedResponder::ExecuteFileDialog(TOpenDialog& dialog) {
    // Keeps the name and filter (in flags) as the program offered them, before the handler changes
    // them.
    ModalRecord r{dialog.IsSave() ? "save" : "open", dialog.FileName, dialog.Title, dialog.FilterIndex};
    log.push_back(r);
    return onFileDialog ? onFileDialog(dialog) : false;
}

bool ScriptedResponder::ExecutePrintDialog(TPrintDialog&) {
    log.push_back({"print", "", "", 0});
    return printAnswer;
}
