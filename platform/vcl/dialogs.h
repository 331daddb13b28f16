// The open, save and print dialogs. Showing them passes through the modal seam.
#pragma once

#include <string>

#include "vcl/controls.h"

enum TOpenOption {
    ofHideReadOnly = 1 << 0,
    ofOverwritePrompt = 1 << 1,
    ofNoReadOnlyReturn = 1 << 2,
    ofEnableSizing = 1 << 3,
    ofFileMustExist = 1 << 4,
};
using TOpenOptions = int;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    std::string FileName;
    std::string DefaultExt;
    // "description|pattern|description|pattern..."
    std::string Filter;
    int FilterIndex = 1;  // 1-based, as the operator left it
    std::string InitialDir;
    std::string Title;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    // Shows the dialog; true when the operator chose a file (FileName and
    // FilterIndex then hold the choice).
    bool Execute();
    virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool IsSave() const override { return true; }
};

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // Lets the operator pick the printer and its settings; true to print.
    bool Execute();
};

class QPrinter;
// The printer the print dialog sets up and the printer object prints on.
QPrinter& QtPrinter();

// The Qt side of the dialogs (production seam).
bool ExecuteQtFileDialog(TOpenDialog& dialog);
bool ExecuteQtPrintDialog(TPrintDialog& dialog);
