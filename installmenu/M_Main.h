// The install menu's window: driver install, application setup, documents.
#pragma once

#include <string>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/graphics.h"
#include "vcl/stdctrls.h"

// The install menu's names, apart from the tool's, so that both programs can
// be linked into one binary.
namespace installmenu {

inline constexpr const char* MenuTitle = "MORKEL Application Install Menu";

// What differs from one installation medium to the next; read from the
// settings file beside the program when the window is shown (M_Ini.cpp).
struct TMenuSettings {
    std::string UsbPath;    // folder of both driver installers and the comment file, ends with "/"
    std::string UsbFile32;
    std::string UsbFile64;
    std::string UsbCmt;
    std::string ImgLogo;
    std::string AppName;
    std::string AppFile;
    std::string AppImg;
    std::string AppCmt;
    std::string DocPath;
    std::string DocCmt;
};

extern TMenuSettings MenuSettings;

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* Owner);

    // Window description (M_Main_dfm.cpp).
    TPanel* pnlBase;
    TLabel* lblTitle;
    TImage* imgLogo;
    TGroupBox* gboxUSB;
    TBitBtn* btnUSB;
    TMemo* memoUSB;
    TRadioButton* rb32;
    TRadioButton* rb64;
    TGroupBox* gboxApp;
    TPanel* pnlTJ;
    TImage* imgApp;
    TPanel* pnlApp;
    TLabel* lblApp;
    TBitBtn* btnApp;
    TPanel* pnlDoc;
    TLabel* lblDoc;
    TBitBtn* btnDoc;
    TButton* btnClose;
    TStatusBar* sBar;
    TEdit* edtAppName;
    TOpenDialog* dlgOpen;

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void btnUSBClick(TObject* Sender);
    void btnAppClick(TObject* Sender);
    void btnDocClick(TObject* Sender);
    void btnCloseClick(TObject* Sender);
    void memoUSBClick(TObject* Sender);
    void sBarDblClick(TObject* Sender);
    void edtAppNameKeyPress(TObject* Sender, char& Key);

    // Starts the command line and returns when its program has ended.
    void RunAndWait(const std::string& CommandLine);

    // The settings file (M_Ini.cpp).
    void ReadIniFile();
    void WriteIniFile();

private:
    void CreateControls();
    bool EditMode() const { return edtAppName->Visible(); }
    // Radio buttons, button height and comment text for the driver folder.
    void LayoutUsbDriver();
    // The installer the radio buttons choose.
    std::string& UsbFile();
};

extern TfrmMain* frmMain;

// The program: application, window, message loop. Returns the exit code.
int RunInstallMenu();

}  // namespace installmenu
