#include "M_Main.h"

#include "os/winbase.h"

namespace installmenu {

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmMain::FormCreate(TObject* Sender) {
    pnlBase->Top = 2;
    pnlBase->Left = 2;
    // Each call changes one dimension and keeps the other. The designed panel of 677 x 341 gives a
    // client area of 681 x 345, a margin of 2 on each side.
    SetClientSize(ClientWidth(), pnlBase->Height + 4);
    SetClientSize(pnlBase->Width + 4, ClientHeight());
    lblTitle->Caption = Application->Title();
    edtAppName->Visible = false;
}

void TfrmMain::FormShow(TObject* Sender) {
    ReadIniFile();
    SetClientSize(ClientWidth(), pnlBase->Height + 4);
    if (!MenuSettings.ImgLogo.empty()) imgLogo->Picture->LoadFromFile(MenuSettings.ImgLogo);
    if (!MenuSettings.AppName.empty()) gboxApp->Caption = MenuSettings.AppName;
    // With no picture configured the image is hidden, which uncovers the "None Image" caption of
    // the panel behind it.
    if (!MenuSettings.AppImg.empty()) imgApp->Picture->LoadFromFile(MenuSettings.AppImg);
    else imgApp->Visible = false;
    if (!MenuSettings.AppCmt.empty()) lblApp->Caption = MenuSettings.AppCmt;
    // The Documents button lies on this panel, so an empty folder removes the button along with
    // its text.
    if (MenuSettings.DocPath.empty()) pnlDoc->Visible = false;
    else if (!MenuSettings.DocCmt.empty()) lblDoc->Caption = MenuSettings.DocCmt;
    if (!MenuSettings.UsbPath.empty()) LayoutUsbDriver();
}

void TfrmMain::LayoutUsbDriver() {
    // Pos counts from 1 and gives 0 when the text is absent.
    bool stm32 = Pos("STM32", MenuSettings.UsbPath) > 0;
    rb32->Visible = stm32;
    rb64->Visible = stm32;
    // At top 12 a height of 25 ends at 37, clear of the radio buttons at 40; without them 41 fills
    // the space down to 53.
    btnUSB->Height = stm32 ? 25 : 41;
    memoUSB->Lines.LoadFromFile(MenuSettings.UsbPath + MenuSettings.UsbCmt);
}

// Returns a reference, so btnUSBClick can replace the chosen file name as well as read it.
std::string& TfrmMain::UsbFile() { return rb32->Checked() ? MenuSettings.UsbFile32 : MenuSettings.UsbFile64; }

namespace {

// A path in double quotes, as the command line names the program. A quote
// inside the path would end the program's name early and start another
// program, so such a path gives no command line at all.
std::string Quoted(const std::string& path) {
    if (path.find('"') != std::string::npos) return {};
    return "\"" + path + "\"";
}

}  // namespace

void TfrmMain::RunAndWait(const std::string& CommandLine) {
    // The caller's disabled button is drawn so before the wait holds the window.
    Application->ProcessMessages();
    if (os::CreateProcessAndWait(CommandLine)) {
        // Clicks and keys given while the window waited would start an action
        // again the moment its button comes back.
        Application->DiscardInput();
        return;
    }
    Application->MessageBox("Can't Process Start!", "Warnning", MB_OK | MB_ICONEXCLAMATION);
}

void TfrmMain::btnUSBClick(TObject* Sender) {
    if (!EditMode()) {
        // Disabled across the wait, so a click handled by the ProcessMessages call in RunAndWait
        // cannot start a second installer.
        btnUSB->Enabled = false;
        RunAndWait(Quoted(MenuSettings.UsbPath + UsbFile()));
        btnUSB->Enabled = true;
        return;
    }
    dlgOpen->FileName = MenuSettings.UsbPath + UsbFile();
    if (!dlgOpen->Execute()) return;
    // Picking /media/usb/a.exe stores "/media/usb/" as the folder and "a.exe" under the variant
    // whose radio button is checked.
    MenuSettings.UsbPath = ExtractFilePath(dlgOpen->FileName);
    UsbFile() = ExtractFileName(dlgOpen->FileName);
    sBar->Panels(1)->Text = MenuSettings.UsbPath + UsbFile();
    MenuSettings.UsbCmt = "USB_Driver_Comment.Txt";
    WriteIniFile();
    if (!MenuSettings.UsbPath.empty()) LayoutUsbDriver();
}

void TfrmMain::btnAppClick(TObject* Sender) {
    if (!EditMode()) {
        btnApp->Enabled = false;
        RunAndWait(Quoted(MenuSettings.AppFile));
        btnApp->Enabled = true;
        return;
    }
    dlgOpen->FileName = MenuSettings.AppFile;
    if (!dlgOpen->Execute()) return;
    MenuSettings.AppFile = dlgOpen->FileName;
    sBar->Panels(1)->Text = MenuSettings.AppFile;
}

void TfrmMain::btnDocClick(TObject* Sender) {
    // Greyed while the viewer starts, as the other actions' buttons are.
    btnDoc->Enabled = false;
    RunAndWait("explorer.exe " + MenuSettings.DocPath);
    btnDoc->Enabled = true;
}

void TfrmMain::btnCloseClick(TObject* Sender) { Close(); }

void TfrmMain::memoUSBClick(TObject* Sender) { btnUSB->SetFocus(); }

void TfrmMain::sBarDblClick(TObject* Sender) {
    // The box's visibility is the edit mode itself; EditMode reads nothing else.
    edtAppName->Visible = !edtAppName->Visible();
    if (edtAppName->Visible()) edtAppName->Text = MenuSettings.AppName;
}

void TfrmMain::edtAppNameKeyPress(TObject* Sender, char& Key) {
    // Only Enter (13) commits the name; other keys go on to the edit box.
    if (Key != 13) return;
    if (edtAppName->Text().empty()) {
        MenuSettings.AppName = "";
        gboxApp->Caption = "Application";
    } else {
        gboxApp->Caption = edtAppName->Text();
        MenuSettings.AppName = edtAppName->Text();
    }
    if (!dlgOpen->Execute()) return;
    MenuSettings.AppImg = ExtractFileName(dlgOpen->FileName);
    // The file the operator just picked, wherever the current folder is; the
    // settings keep the bare name.
    imgApp->Picture->LoadFromFile(dlgOpen->FileName);
    WriteIniFile();
}

}  // namespace installmenu
