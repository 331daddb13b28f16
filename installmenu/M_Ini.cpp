// The install menu's settings file: section FILE beside the program.
#include "M_Main.h"

#include "vcl/inifiles.h"

namespace installmenu {

// Shared by the window's handlers: filled by ReadIniFile on show, changed by the edit-mode actions
// and saved by WriteIniFile.
TMenuSettings MenuSettings;

namespace {

const char* const kSection = "FILE";

// Only the extension changes: /media/Menu.exe gives /media/Menu.ini.
std::string IniFileName() { return ChangeFileExt(Application->ExeName, ".ini"); }

}  // namespace

void TfrmMain::ReadIniFile() {
    std::string folder = ExtractFilePath(Application->ExeName);
    // ExtractFilePath leaves the closing separator on the folder, so names are appended directly.
    // This default contains "STM32", the text LayoutUsbDriver looks for before it shows the 32-bit
    // and 64-bit choice.
    std::string usbPath = folder + "USB_Driver/STM32_VCP_DriverInstaller/";
    std::string appFile = folder + "pmvApp/Setup.exe";
    std::string docPath = folder + "pmvDoc/";

    TIniFile ini(IniFileName());
    // An empty default means "not configured": FormShow then leaves the built-in logo and captions
    // as designed, and hides the application picture.
    MenuSettings.ImgLogo = ini.ReadString(kSection, "IMG_LOGO", "");
    MenuSettings.AppName = ini.ReadString(kSection, "APP_NAME", "");
    MenuSettings.AppFile = ini.ReadString(kSection, "APP_FILE", appFile);
    MenuSettings.AppImg = ini.ReadString(kSection, "APP_IMG_", "");
    MenuSettings.AppCmt = ini.ReadString(kSection, "APP_CMT_", "");
    MenuSettings.UsbPath = ini.ReadString(kSection, "USB_PATH", usbPath);
    MenuSettings.UsbFile32 = ini.ReadString(kSection, "USB_FILE32", "VCP_V1.3.1_Setup.exe");
    MenuSettings.UsbFile64 = ini.ReadString(kSection, "USB_FILE64", "VCP_V1.3.1_Setup_x64.exe");
    MenuSettings.UsbCmt = ini.ReadString(kSection, "USB_CMT_", "USB_Driver_Comment.Txt");
    MenuSettings.DocPath = ini.ReadString(kSection, "DOC_PATH", docPath);
    MenuSettings.DocCmt = ini.ReadString(kSection, "DOC_CMT_", "");
}

// A medium that cannot be written keeps what it has; the values stay in memory.
void TfrmMain::WriteIniFile() {
    std::string name = IniFileName();
    try {
        TIniFile ini(name);
        // Keys must match those in ReadIniFile letter for letter, trailing underscores included; a
        // key spelled differently would be read back as its default.
        ini.WriteString(kSection, "IMG_LOGO", MenuSettings.ImgLogo);
        ini.WriteString(kSection, "APP_NAME", MenuSettings.AppName);
        ini.WriteString(kSection, "APP_FILE", MenuSettings.AppFile);
        ini.WriteString(kSection, "APP_IMG_", MenuSettings.AppImg);
        ini.WriteString(kSection, "APP_CMT_", MenuSettings.AppCmt);
        ini.WriteString(kSection, "USB_PATH", MenuSettings.UsbPath);
        ini.WriteString(kSection, "USB_FILE32", MenuSettings.UsbFile32);
        ini.WriteString(kSection, "USB_FILE64", MenuSettings.UsbFile64);
        ini.WriteString(kSection, "USB_CMT_", MenuSettings.UsbCmt);
        ini.WriteString(kSection, "DOC_PATH", MenuSettings.DocPath);
        ini.WriteString(kSection, "DOC_CMT_", MenuSettings.DocCmt);
    } catch (...) {
    }
}

}  // namespace installmenu
