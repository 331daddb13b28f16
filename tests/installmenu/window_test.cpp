// The program's start-up, real mouse input and the window's looks. Compiled
// as UTF-8: it asks Qt whether the window is on the screen yet.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <QWindow>

#include "menu_fixture.h"

namespace {

using StartUp = MenuTest;

bool OnScreen() {
    QWindow* w = frmMain && frmMain->Widget() ? frmMain->Widget()->windowHandle() : nullptr;
    return w && w->isVisible();
}

// A missing comment file: its box comes while the window is not yet on the
// screen; closing the window then ends the program with 0.
TEST_F(StartUp, EntryShowsExceptionsBeforeTheWindowAndEndsWithZero) {
    LayDefaultMedium();
    fs::remove(UsbFolder() + "USB_Driver_Comment.Txt");
    bool shownBefore = true;
    responder.onException = [&](const std::string&) {
        shownBefore = OnScreen();
        frmMain->Close();
    };
    Application->Title = "something else";
    EXPECT_EQ(RunInstallMenu(), 0);
    ASSERT_EQ(responder.Count("exception"), 1);
    EXPECT_FALSE(shownBefore);
    EXPECT_EQ(responder.Last("exception")->caption, "MORKEL Application Install Menu");
    EXPECT_EQ(Application->Title(), "MORKEL Application Install Menu");
    EXPECT_EQ(frmMain, nullptr) << "the window went with the program";
}

TEST_F(StartUp, ClickInTheCommentBoxMovesTheFocusToDriverInstall) {
    LayDefaultMedium();
    Open();
    auto* edit = static_cast<QPlainTextEdit*>(frmMain->memoUSB->Widget());
    QWidget* vp = edit->viewport();
    QPoint at(20, 8);
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    frmMain->btnClose->SetFocus();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_TRUE(frmMain->btnUSB->Focused());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(frmMain->memoUSB->Lines.Count(), 2) << "a click changes nothing in the box";
}

// The comment box looks like part of its group: no frame, no scroll bars
// however long the comment, the group's face colour, skipped by Tab.
TEST_F(StartUp, CommentBoxBlendsIntoItsGroup) {
    LayDefaultMedium();
    WriteFileBytes(UsbFolder() + "USB_Driver_Comment.Txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    Open();
    auto* edit = static_cast<QPlainTextEdit*>(frmMain->memoUSB->Widget());
    EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit->palette().color(QPalette::Base), frmMain->gboxUSB->Widget()->palette().color(QPalette::Window));
    EXPECT_EQ(edit->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// A disabled button is drawn greyed, also where its design fixes the text
// colour: no pixel of it as dark as the enabled button's text.
TEST_F(StartUp, DisabledButtonsLookDisabled) {
    LayDefaultMedium();
    Open();
    auto darkPixels = [](TControl& c) {
        QApplication::processEvents();
        QImage img = c.Widget()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 96;
        return n;
    };
    for (TBitBtn* b : {frmMain->btnUSB, frmMain->btnApp, frmMain->btnDoc}) {
        SCOPED_TRACE(b->Caption());
        EXPECT_GT(darkPixels(*b), 20) << "the enabled caption is dark";
        b->Enabled = false;
        EXPECT_EQ(darkPixels(*b), 0) << "the disabled caption is grey";
        b->Enabled = true;
        EXPECT_GT(darkPixels(*b), 20);
    }
}

// Pictures for a person to look at when KVX5_SCREENSHOT_DIR names a folder.
TEST_F(StartUp, Screenshots) {
    const char* shots = std::getenv("KVX5_SCREENSHOT_DIR");
    if (!shots) GTEST_SKIP() << "KVX5_SCREENSHOT_DIR not set";
    LayDefaultMedium();
    WriteFileBytes(UsbFolder() + "USB_Driver_Comment.Txt",
                   "\x53\x54\x4d\x33\x32\x20\x89\xbc\x91\x7a\x43\x4f\x4d\x83\x7c\x81\x5b\x83\x67\x82\xcc\x83\x68\x83\x89"
                   "\x83\x43\x83\x6f\x81\x5b\x82\xc5\x82\xb7\x81\x42\r\nWindows 10/11\r\n");
    Open();
    auto grab = [&](const std::string& name) {
        QApplication::processEvents();
        EXPECT_TRUE(frmMain->Widget()->grab().save(QString::fromStdString(std::string(shots) + "/" + name), "PNG"));
    };
    grab("installmenu.png");
    frmMain->sBarDblClick(frmMain->sBar);
    std::string folder = Folder() + "drivers/other/";
    fs::create_directories(folder);
    WriteFileBytes(folder + "USB_Driver_Comment.Txt", "Other driver\r\n");
    PickInDialog(folder + "Setup.exe");
    frmMain->btnUSB->Click();
    frmMain->imgApp->Visible = true;
    grab("installmenu-edit.png");
}

}  // namespace
