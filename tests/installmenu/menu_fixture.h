// Runs the install menu's window inside a test: its program file in a
// temporary folder that stands for the medium, every modal question scripted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "M_Main.h"
#include "responder.h"
#include "tempdir.h"

namespace fs = std::filesystem;
// The install menu's tests speak its names.
using namespace installmenu;

// A JPEG of the given pixels (rows of w * components bytes) by libjpeg's compressor.
inline std::string MakeJpeg(int w, int h, J_COLOR_SPACE space, int components, const std::vector<unsigned char>& px,
                            bool adobe = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.write_Adobe_marker = adobe;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(px.data()) + cinfo.next_scanline * w * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// A plain-coloured RGB picture.
inline std::string SolidJpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
    return MakeJpeg(w, h, JCS_RGB, 3, px);
}

// A responder that can act while an exception box is open.
class MenuResponder : public ScriptedResponder {
public:
    std::function<void(const std::string&)> onException;
    void ShowException(const std::string& message, const std::string& caption) override {
        ScriptedResponder::ShowException(message, caption);
        if (onException) onException(message);
    }
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->Title = MenuTitle;
        Application->ExeName = dir / "InstallDeck";
        WriteFileBytes(Application->ExeName, "");
        MenuSettings = TMenuSettings{};
    }

    void TearDown() override {
        Application->ProcessMessages();
        delete frmMain;
        frmMain = nullptr;
        Application->MainForm = nullptr;
        MenuSettings = TMenuSettings{};
    }

    std::string Folder() const { return dir.path() + "/"; }
    std::string UsbFolder() const { return Folder() + "USB_Driver/STM32_VCP_DriverInstaller/"; }
    std::string IniPath() const { return dir / "InstallDeck.ini"; }
    void WriteIni(const std::string& text) { WriteFileBytes(IniPath(), text); }

    // A program that, after a pause, notes its name and arguments in ran.log:
    // the line is there when the call returns only if the call waited.
    void MakeProgram(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, "#!/bin/sh\nsleep 0.2\nprintf '%s|%s\\n' \"$(basename \"$0\")\" \"$*\" >> '" + (dir / "ran.log") +
                                 "'\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string Ran() const { return ReadFileBytes(dir / "ran.log"); }

    // The medium laid out as the defaults say.
    void LayDefaultMedium() {
        MakeProgram(UsbFolder() + "VCP_V1.3.1_Setup.exe");
        MakeProgram(UsbFolder() + "VCP_V1.3.1_Setup_x64.exe");
        WriteFileBytes(UsbFolder() + "USB_Driver_Comment.Txt", kComment);
        MakeProgram(Folder() + "pmvApp/Setup.exe");
        fs::create_directories(Folder() + "pmvDoc");
    }

    // The window as start-up creates it, then shown (its OnShow runs).
    void Open() {
        Application->CreateForm(frmMain);
        frmMain->Show();
        Application->ProcessMessages();
    }

    // Picks path in the next open dialog.
    void PickInDialog(const std::string& path) {
        responder.onFileDialog = [path](TOpenDialog& d) {
            d.FileName = path;
            return true;
        };
    }

    static constexpr const char* kComment = "STM32 仮想COMポートのドライバーです。\r\nWindows 10/11 対応\r\n";

    TempDir dir;
    MenuResponder responder;
};
