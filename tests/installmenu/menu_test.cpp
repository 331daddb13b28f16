// The install menu's window: what it shows for its settings, its actions and
// the hidden edit mode.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "menu_fixture.h"
#include "qt_driver.h"

namespace {

// Text the window is expected to show when the settings name no APP_CMT_. It is compared as a
// whole string, so the two blanks between the sentences count. The adjacent literals join into
// one.
const std::string kAppComment =
    "本アプリケーションのインストールを実行します。  "
    "既にインストールされている場合は、コントロールパネルからプログラムのアンインストールを実行して下さい。";
const std::string kDocComment = "本アプリケーションのドキュメントファイル（PDF）が収納されているフォルダーを表示します。";

// Puts a folder in front of PATH for the life of the object.
class PathFront {
public:
    explicit PathFront(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~PathFront() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

using Window = MenuTest;

// The window is created here but not shown, so these are the values before its OnShow has run.
// Open() in the fixture does both steps, which is why this test calls CreateForm itself.
TEST_F(Window, CreationFramesThePanelAndStartsInNormalMode) {
    Application->CreateForm(frmMain);
    EXPECT_EQ(Application->MainForm, frmMain);
    EXPECT_EQ(frmMain->BorderStyle(), bsNone);
    EXPECT_EQ(frmMain->pnlBase->Left, 2);
    EXPECT_EQ(frmMain->pnlBase->Top, 2);
    EXPECT_EQ(frmMain->ClientWidth(), 681);
    EXPECT_EQ(frmMain->ClientHeight(), 345);
    EXPECT_EQ(frmMain->lblTitle->Caption(), "MORKEL Application Install Menu");
    EXPECT_FALSE(frmMain->edtAppName->Visible());
    // The memo starts with this design text. Later tests look for the same text as the sign that
    // no comment file was loaded into the memo.
    EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "USB_Driver_Comment.Txt\r\n");
    EXPECT_TRUE(frmMain->rb32->Checked());
    EXPECT_FALSE(frmMain->rb64->Checked());
    EXPECT_EQ(frmMain->imgApp->Picture->Width(), 32);
    EXPECT_EQ(frmMain->imgApp->Picture->Height(), 32);
    EXPECT_FALSE(frmMain->imgLogo->Picture->Empty());
    EXPECT_EQ(frmMain->sBar->PanelCount(), 2);
    EXPECT_EQ(frmMain->sBar->Panels(0)->Width(), 50);
    EXPECT_EQ(frmMain->dlgOpen->Filter, "All File (*.*)|*.*");
    EXPECT_EQ(MenuSettings.UsbPath, "") << "the settings are read when the window is shown";
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST_F(Window, OpensCentredWithTheFocusOnDriverInstall) {
    LayDefaultMedium();
    Open();
    EXPECT_EQ(frmMain->Left, (Screen->Width() - frmMain->Width) / 2);
    EXPECT_EQ(frmMain->Top, (Screen->Height() - frmMain->Height) / 2);
    EXPECT_TRUE(frmMain->btnUSB->Focused());
}

TEST_F(Window, TabVisitsTheActionsInOrderAndTheNameBoxOnlyInEditMode) {
    LayDefaultMedium();
    Open();
    // Gives the first listed control that has the focus, or null when none has it, so a Tab that
    // lands elsewhere fails the comparison. Both returns must have the same type for the lambda's
    // result to be deduced, hence the cast of nullptr.
    auto focused = [] {
        for (TControl* c : std::initializer_list<TControl*>{frmMain->btnUSB, frmMain->rb32, frmMain->rb64, frmMain->btnApp,
                                                             frmMain->btnDoc, frmMain->btnClose, frmMain->edtAppName,
                                                             frmMain->memoUSB})
            if (c->Focused()) return c;
        return static_cast<TControl*>(nullptr);
    };
    // One full round of Tab (key 9), starting from btnUSB, which has the focus after opening, and
    // ending there again. rb64 is left out: the two radio buttons take one stop, on the checked
    // one. The name box is hidden and is no stop either.
    std::vector<TControl*> normal = {frmMain->rb32, frmMain->btnApp, frmMain->btnDoc, frmMain->btnClose, frmMain->btnUSB};
    for (TControl* want : normal) {
        SimulateKey(*frmMain, 9);
        EXPECT_EQ(focused(), want);
    }
    SimulateDblClick(*frmMain->sBar, 100, 8);
    ASSERT_TRUE(frmMain->edtAppName->Visible());
    // The name box comes right after btnClose in the tab order, so one Tab from there is enough to
    // reach it in edit mode.
    frmMain->btnClose->SetFocus();
    SimulateKey(*frmMain, 9);
    EXPECT_EQ(focused(), frmMain->edtAppName);
}

// ---------------------------------------------------------------- showing the settings

using Showing = MenuTest;

TEST_F(Showing, DefaultMediumWithoutSettingsFile) {
    LayDefaultMedium();
    Open();
    EXPECT_EQ(responder.log.size(), 0u);
    EXPECT_TRUE(frmMain->rb32->Visible());
    EXPECT_TRUE(frmMain->rb64->Visible());
    EXPECT_TRUE(frmMain->rb32->Checked());
    EXPECT_EQ(frmMain->btnUSB->Height, 25);
    // Items holds the lines without their ends, while Text gives every line a CR LF. The file's
    // two lines therefore compare here as two plain strings.
    EXPECT_EQ(frmMain->memoUSB->Lines.Items(),
              (std::vector<std::string>{"STM32 仮想COMポートのドライバーです。", "Windows 10/11 対応"}));
    EXPECT_EQ(frmMain->gboxApp->Caption(), " Application ");
    EXPECT_EQ(frmMain->lblApp->Caption(), kAppComment);
    EXPECT_EQ(frmMain->lblDoc->Caption(), kDocComment);
    EXPECT_TRUE(frmMain->pnlDoc->Visible());
    EXPECT_FALSE(frmMain->imgApp->Visible()) << "no picture: the panel's None Image shows";
    EXPECT_EQ(frmMain->pnlTJ->Caption(), "None Image");
    EXPECT_EQ(frmMain->ClientHeight(), 345);
    EXPECT_FALSE(fs::exists(IniPath())) << "showing writes nothing";
}

TEST_F(Showing, ConfiguredTextsAndPictures) {
    LayDefaultMedium();
    WriteFileBytes(Folder() + "logo.jpg", SolidJpeg(40, 10, 200, 0, 0));
    WriteFileBytes(Folder() + "app.jpeg", SolidJpeg(60, 30, 0, 0, 200));
    WriteIni("[FILE]\r\nIMG_LOGO=" + Folder() + "logo.jpg\r\nAPP_NAME=リモコン Pro\r\nAPP_IMG_=" + Folder() +
             "app.jpeg\r\nAPP_CMT_=セットアップします\r\nDOC_CMT_=説明書\r\n");
    Open();
    EXPECT_EQ(responder.log.size(), 0u);
    EXPECT_EQ(frmMain->imgLogo->Picture->Width(), 40);
    EXPECT_EQ(frmMain->gboxApp->Caption(), "リモコン Pro");
    EXPECT_TRUE(frmMain->imgApp->Visible());
    EXPECT_EQ(frmMain->imgApp->Picture->Width(), 60);
    EXPECT_EQ(frmMain->lblApp->Caption(), "セットアップします");
    EXPECT_EQ(frmMain->lblDoc->Caption(), "説明書");
}

// The texts under drv/ are the cases for the search for "STM32" in the driver folder. A hit keeps
// both radio buttons and a button height of 25; a miss hides them and makes the button 41 high.
TEST_F(Showing, DriverFolderDecidesRadioButtonsAndButtonHeight) {
    struct Case {
        const char* folder;
        bool radios;
        int height;
    } cases[] = {
        {"drv/STM32/", true, 25},
        {"drv/stm32/", false, 41},  // the search minds the case
        {"drv/Stm32_x/", false, 41},
        {"drv/other/", false, 41},
        {"drv/xSTM32y/", true, 25},  // anywhere in the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The test framework has already called SetUp once and will call TearDown once more at the
        // end. The extra pair gives every case a new window and fresh settings. The second
        // TearDown finds frmMain null, and deleting null does nothing. The temporary folder and
        // the responder live on through all cases.
        SetUp();
        std::string folder = Folder() + c.folder;
        fs::create_directories(folder);
        WriteFileBytes(folder + "USB_Driver_Comment.Txt", "line\r\n");
        WriteIni("[FILE]\r\nUSB_PATH=" + folder + "\r\n");
        Open();
        EXPECT_EQ(frmMain->rb32->Visible(), c.radios);
        EXPECT_EQ(frmMain->rb64->Visible(), c.radios);
        EXPECT_EQ(frmMain->btnUSB->Height, c.height);
        EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "line\r\n");
        TearDown();
    }
}

// Hiding the radio buttons does not change which one is checked: rb32 stays checked from the
// design, so the 32-bit installer starts. Both installers are on the medium, so the log tells
// which of them was chosen.
TEST_F(Showing, LowerCaseFolderHidesRadiosAndStartsThe32BitInstaller) {
    std::string folder = Folder() + "usb/stm32/";
    MakeProgram(folder + "VCP_V1.3.1_Setup.exe");
    MakeProgram(folder + "VCP_V1.3.1_Setup_x64.exe");
    WriteFileBytes(folder + "USB_Driver_Comment.Txt", "c\r\n");
    WriteIni("[FILE]\r\nUSB_PATH=" + folder + "\r\n");
    Open();
    ASSERT_FALSE(frmMain->rb32->Visible());
    EXPECT_EQ(frmMain->btnUSB->Height, 41);
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "VCP_V1.3.1_Setup.exe|\n");
}

// With an empty USB_PATH the installer's name has no folder in front, and the system finds it
// through PATH. Empty is not the same as missing: without the key the default driver folder is
// used.
TEST_F(Showing, EmptyDriverFolderKeepsTheDesignAndStartsTheBareName) {
    fs::create_directories(Folder() + "bin");
    MakeProgram(Folder() + "bin/VCP_V1.3.1_Setup.exe");
    WriteIni("[FILE]\r\nUSB_PATH=\r\n");
    Open();
    EXPECT_EQ(responder.log.size(), 0u) << "no comment file is read";
    EXPECT_TRUE(frmMain->rb32->Visible());
    EXPECT_TRUE(frmMain->rb64->Visible());
    EXPECT_EQ(frmMain->btnUSB->Height, 25);
    EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "USB_Driver_Comment.Txt\r\n");
    // PATH matters at the moment the program is started, so it is enough to change it after the
    // window has opened and before the click.
    PathFront path(Folder() + "bin");
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "VCP_V1.3.1_Setup.exe|\n");
}

// DOC_CMT_ is given as well to show that an empty DOC_PATH also skips the documents' text: the
// label of the hidden panel keeps its design caption.
TEST_F(Showing, EmptyDocumentsFolderHidesTheDocumentsPanel) {
    LayDefaultMedium();
    WriteIni("[FILE]\r\nDOC_PATH=\r\nDOC_CMT_=never shown\r\n");
    Open();
    EXPECT_FALSE(frmMain->pnlDoc->Visible());
    EXPECT_EQ(frmMain->lblDoc->Caption(), kDocComment);
}

// Reading the comment file is the last step of showing the settings, so the captions and radio
// buttons are already set when it fails. An empty USB_CMT_ does not fall back to the default name:
// the path is then UsbFolder() alone, which is a folder and cannot be read as a file.
TEST_F(Showing, MissingCommentFileStopsOnlyTheCommentAfterAllElse) {
    // No such file, and an empty name that leaves the bare folder: the box
    // names the file and the system's reason.
    const std::pair<std::string, std::string> cases[] = {{"Gone.Txt", "No such file or directory"}, {"", "Is a directory"}};
    for (const auto& [comment, reason] : cases) {
        SCOPED_TRACE(comment);
        SetUp();
        LayDefaultMedium();
        WriteIni("[FILE]\r\nAPP_NAME=Named\r\nAPP_CMT_=cmt\r\nDOC_CMT_=doc\r\nUSB_CMT_=" + comment + "\r\n");
        Open();
        ASSERT_EQ(responder.Count("exception"), 1);
        EXPECT_EQ(responder.Last("exception")->text, "Cannot open file \"" + UsbFolder() + comment + "\". " + reason);
        EXPECT_EQ(responder.Last("exception")->caption, MenuTitle);
        EXPECT_EQ(frmMain->gboxApp->Caption(), "Named");
        EXPECT_EQ(frmMain->lblApp->Caption(), "cmt");
        EXPECT_EQ(frmMain->lblDoc->Caption(), "doc");
        EXPECT_TRUE(frmMain->rb32->Visible());
        EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "USB_Driver_Comment.Txt\r\n");
        EXPECT_TRUE(frmMain->Showing());
        TearDown();
        // TearDown leaves the responder's log as it is. Without this the second case would count
        // two exceptions instead of one.
        responder.log.clear();
    }
}

// The logo is loaded before the other steps, and its failure ends them. That shows in what stays
// as designed: APP_NAME does not reach the caption, the empty DOC_PATH does not hide its panel,
// and imgApp stays visible although no picture is configured. The three cases fail at opening the
// file, at its extension and at decoding it.
TEST_F(Showing, PictureThatCannotBeLoadedSkipsTheStepsAfterIt) {
    struct Case {
        const char* name;
        const char* file;      // written beside the program, "" for none
        const char* expected;  // in the message
    } cases[] = {
        {"missing.jpg", "", "Cannot open file"},
        {"logo.png", "x", "Unknown picture file extension (.png)"},
        {"broken.jpg", "not a jpeg at all", "JPEG error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LayDefaultMedium();
        // An empty text means that no file is made, so "missing.jpg" is really missing when the
        // window looks for it.
        if (*c.file) WriteFileBytes(Folder() + c.name, c.file);
        WriteIni("[FILE]\r\nIMG_LOGO=" + Folder() + c.name + "\r\nAPP_NAME=Named\r\nDOC_PATH=\r\n");
        Open();
        ASSERT_EQ(responder.Count("exception"), 1);
        EXPECT_NE(responder.Last("exception")->text.find(c.expected), std::string::npos) << responder.Last("exception")->text;
        EXPECT_EQ(frmMain->imgLogo->Picture->Width(), 154) << "the built-in logo stays";
        EXPECT_EQ(frmMain->gboxApp->Caption(), " Application ");
        EXPECT_TRUE(frmMain->imgApp->Visible());
        EXPECT_TRUE(frmMain->pnlDoc->Visible());
        EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "USB_Driver_Comment.Txt\r\n");
        EXPECT_EQ(MenuSettings.DocPath, "") << "the settings are read all the same";
        TearDown();
        responder.log.clear();
    }
}

// ---------------------------------------------------------------- actions

using Actions = MenuTest;

TEST_F(Actions, DriverInstallStartsTheChosenInstallerAndWaits) {
    LayDefaultMedium();
    Open();
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "VCP_V1.3.1_Setup.exe|\n") << "the line is there: the call waited";
    EXPECT_TRUE(frmMain->btnUSB->Enabled());
    frmMain->rb64->Checked = true;
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "VCP_V1.3.1_Setup.exe|\nVCP_V1.3.1_Setup_x64.exe|\n");
    EXPECT_EQ(responder.log.size(), 0u);
}

// MakeProgram's script logs its base name, a "|" and its arguments. A path split at a blank would
// start another name or leave words behind the "|", so "Set up.exe|" shows that name and path
// arrived whole. The two equal lines come from the two buttons.
TEST_F(Actions, PathsWithBlanksStayWhole) {
    std::string usb = Folder() + "USB Driver/STM32 set/";
    MakeProgram(usb + "Set up.exe");
    WriteFileBytes(usb + "USB_Driver_Comment.Txt", "");
    MakeProgram(Folder() + "pmv App/Set up.exe");
    WriteIni("[FILE]\r\nUSB_PATH=" + usb + "\r\nUSB_FILE32=Set up.exe\r\nAPP_FILE=" + Folder() + "pmv App/Set up.exe\r\n");
    Open();
    frmMain->btnUSB->Click();
    frmMain->btnApp->Click();
    EXPECT_EQ(Ran(), "Set up.exe|\nSet up.exe|\n");
    EXPECT_EQ(responder.log.size(), 0u);
}

// A program that holds until released, so the test can look at the window
// while the menu waits for it: two named pipes, opened here for both ends so
// that neither side blocks on opening. Each start is noted in ran.log.
class HeldProgram {
public:
    // The folder must exist, and the pipes must be made before they are opened. Any program
    // already at path is replaced. The script logs its name, writes "go" to the started pipe, then
    // blocks until it can read one line from the release pipe. The test's open ends keep unread
    // lines in the pipes between the script's own opens and closes.
    HeldProgram(const std::string& folder, const std::string& path) : started_(folder + "/started"), release_(folder + "/release") {
        mkfifo(started_.c_str(), 0600);
        mkfifo(release_.c_str(), 0600);
        startedFd_ = open(started_.c_str(), O_RDWR | O_NONBLOCK);
        releaseFd_ = open(release_.c_str(), O_RDWR | O_NONBLOCK);
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, "#!/bin/sh\nprintf '%s|\\n' \"$(basename \"$0\")\" >> '" + folder + "/ran.log'\necho go > '" +
                                 started_ + "'\nread x < '" + release_ + "'\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // A thread from Watch uses these descriptors, so it must be joined before the object goes.
    ~HeldProgram() {
        close(startedFd_);
        close(releaseFd_);
    }
    // On another thread: waits for the program's start, runs look, releases it.
    std::thread Watch(std::function<void()> look) {
        // The wait ends after 5000 ms at the latest. If no program has started by then, started
        // stays false and look is skipped, but the release line is still written, so that a late
        // start does not block for good. "go" is not read out of the pipe, so a second Watch on
        // the same object would see a start at once.
        return std::thread([this, look] {
            pollfd p{startedFd_, POLLIN, 0};
            if (poll(&p, 1, 5000) == 1) {
                started = true;
                look();
            }
            ssize_t n = write(releaseFd_, "x\n", 2);
            (void)n;
        });
    }
    // Lets the next starts run through at once.
    void ReleaseAhead(int starts) {
        // One line lets one start through, since the shell's read takes a single line from the
        // pipe and leaves the rest. The lines wait in the pipe until a program asks for them.
        for (int i = 0; i < starts; ++i) {
            ssize_t n = write(releaseFd_, "x\n", 2);
            (void)n;
        }
    }
    // Set on the watching thread. Tests assert it after the join: if look did not run, its results
    // would be empty and a loop over them would pass without checking anything.
    std::atomic<bool> started{false};

private:
    std::string started_, release_;
    int startedFd_, releaseFd_;
};

// Each action greys its own button while its program runs, and only that one.
TEST_F(Actions, ButtonIsDisabledWhileItsProgramRuns) {
    LayDefaultMedium();
    // The bin folder does not exist yet. HeldProgram makes it together with xdg-open in the third
    // case, before the button is pressed.
    PathFront path(Folder() + "bin");
    Open();
    struct Case {
        TBitBtn* TfrmMain::*button;
        std::string program;
    } cases[] = {
        {&TfrmMain::btnUSB, UsbFolder() + "VCP_V1.3.1_Setup.exe"},
        {&TfrmMain::btnApp, Folder() + "pmvApp/Setup.exe"},
        {&TfrmMain::btnDoc, Folder() + "bin/xdg-open"},
    };
    TBitBtn* buttons[] = {frmMain->btnUSB, frmMain->btnApp, frmMain->btnDoc};
    int n = 0;
    for (const Case& c : cases) {
        TBitBtn* pressed = frmMain->*c.button;
        SCOPED_TRACE(pressed->Caption());
        // The pipes have fixed names, so every case gets its own folder: held0, held1, held2. In a
        // shared one mkfifo would fail, and the "go" left from the case before could be taken for
        // a new start.
        std::string folder = dir / ("held" + std::to_string(n++));
        fs::create_directories(folder);
        HeldProgram held(folder, c.program);
        std::vector<bool> enabled;
        // Click on this thread returns only when the program has ended, and the program ends only
        // when it is released, so the look and the release have to come from another thread. The
        // vector is read after the join, when that thread has finished writing.
        std::thread watcher = held.Watch([&] {
            for (TBitBtn* b : buttons) enabled.push_back(b->Enabled());
        });
        pressed->Click();
        watcher.join();
        ASSERT_TRUE(held.started);
        // The pressed button must be the one disabled: for btnApp the expected row is true, false,
        // true.
        for (size_t i = 0; i < enabled.size(); ++i) EXPECT_EQ(enabled[i], buttons[i] != pressed) << buttons[i]->Caption();
        EXPECT_TRUE(pressed->Enabled());
    }
}

// Clicks given while a program runs wait in the window system's queue; once
// it has ended they start nothing: neither the same action again on its
// re-enabled button nor another one.
TEST_F(Actions, ClicksGivenWhileAProgramRunsAreDropped) {
    LayDefaultMedium();
    // Made after LayDefaultMedium, because it replaces the Setup.exe laid out there. Its folder is
    // the test's own, so its starts are logged in the ran.log that Ran() reads.
    HeldProgram held(dir.path(), Folder() + "pmvApp/Setup.exe");
    Open();
    auto clickApp = QueuedWindowClick(*frmMain->btnApp), clickUsb = QueuedWindowClick(*frmMain->btnUSB);
    // Five release lines are written in all: four by ReleaseAhead and one by Watch after it. The
    // first click's program takes one and the last click's program another, which has no watcher
    // of its own and would block without it. The spare lines cover the two extra clicks on btnApp
    // if they did start something.
    std::thread watcher = held.Watch([&] {
        clickApp();
        clickApp();
        clickUsb();
        // Only now may the program end (the first of these lets it go); a start
        // that should not come runs through instead of holding the test.
        held.ReleaseAhead(4);
    });
    WindowClick(*frmMain->btnApp);
    watcher.join();
    ASSERT_TRUE(held.started);
    // Lets a click that is still queued arrive before the log is checked. Otherwise it could start
    // its program later, unseen by this check.
    Application->ProcessMessages();
    EXPECT_EQ(Ran(), "Setup.exe|\n") << "one start, nothing after it";
    EXPECT_TRUE(frmMain->btnApp->Enabled());
    // Input after the wait reaches the window again.
    WindowClick(*frmMain->btnApp);
    EXPECT_EQ(Ran(), "Setup.exe|\nSetup.exe|\n");
}

// After an action the focus is where the operator left it, so that Enter or
// a blank runs the same action again, whichever button was pressed.
TEST_F(Actions, FocusStaysOnThePressedButton) {
    LayDefaultMedium();
    fs::create_directories(Folder() + "bin");
    WriteFileBytes(Folder() + "bin/xdg-open", "#!/bin/sh\nprintf 'viewer|\\n' >> '" + (dir / "ran.log") + "'\n");
    fs::permissions(Folder() + "bin/xdg-open", fs::perms::owner_all);
    PathFront path(Folder() + "bin");
    Open();
    struct Case {
        TBitBtn* TfrmMain::*button;
        int key;
        const char* ran;
    } cases[] = {
        {&TfrmMain::btnUSB, 13, "VCP_V1.3.1_Setup.exe|\n"},
        {&TfrmMain::btnApp, ' ', "Setup.exe|\n"},
        {&TfrmMain::btnDoc, 13, "viewer|\n"},
    };
    for (const Case& c : cases) {
        TBitBtn* b = frmMain->*c.button;
        SCOPED_TRACE(b->Caption());
        // Every case starts with an empty log, so the expected text is exactly two lines: one from
        // the mouse click and one from the key (13 is Enter). In the first pass the file does not
        // exist yet, and remove accepts that.
        fs::remove(dir / "ran.log");
        WindowClick(*b);
        EXPECT_TRUE(b->Focused());
        SimulateKey(*frmMain, c.key);
        EXPECT_EQ(Ran(), std::string(c.ran) + c.ran) << "the key ran the same action";
        EXPECT_TRUE(b->Focused());
    }
}

TEST_F(Actions, SetupProgramThatCannotStartIsReportedAndTheButtonComesBack) {
    LayDefaultMedium();
    WriteFileBytes(Folder() + "plain.exe", "not a program");
    // The cases are a path that does not exist, a text file that is no program, and an empty
    // APP_FILE, which stays empty and does not turn into the default Setup.exe. The files laid out
    // above stay for all cases, because TearDown does not touch the folder.
    for (std::string appFile : {Folder() + "nothing/Setup.exe", Folder() + "plain.exe", std::string()}) {
        SCOPED_TRACE(appFile);
        SetUp();
        WriteIni("[FILE]\r\nAPP_FILE=" + appFile + "\r\n");
        Open();
        frmMain->btnApp->Click();
        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, "Can't Process Start!");
        EXPECT_EQ(responder.Last("box")->caption, "Warnning");
        EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_TRUE(frmMain->btnApp->Enabled());
        TearDown();
        responder.log.clear();
    }
}

TEST_F(Actions, DocumentsOpenTheFolderInTheViewer) {
    LayDefaultMedium();
    fs::create_directories(Folder() + "bin");
    WriteFileBytes(Folder() + "bin/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + (dir / "viewer.log") + "'\n");
    fs::permissions(Folder() + "bin/xdg-open", fs::perms::owner_all);
    PathFront path(Folder() + "bin");
    Open();
    frmMain->btnDoc->Click();
    // Changed in memory while the window is open, to show that the button reads the setting at the
    // click. The folder does not exist, and its name is passed on all the same.
    MenuSettings.DocPath = Folder() + "pmv Doc/manuals/";
    frmMain->btnDoc->Click();
    EXPECT_EQ(ReadFileBytes(dir / "viewer.log"), "1|" + Folder() + "pmvDoc/\n1|" + Folder() + "pmv Doc/manuals/\n")
        << "a folder with blanks reaches the viewer whole";
    EXPECT_EQ(responder.log.size(), 0u);
}

TEST_F(Actions, CloseEndsTheProgramAndTheCommentBoxPassesTheFocusOn) {
    LayDefaultMedium();
    Open();
    // btnUSB already has the focus after opening. Moving it away first makes the later check prove
    // that the click on the memo brought it back.
    frmMain->btnClose->SetFocus();
    frmMain->memoUSB->Click();
    EXPECT_TRUE(frmMain->btnUSB->Focused());
    frmMain->btnClose->Click();
    EXPECT_FALSE(frmMain->Showing());
    EXPECT_TRUE(Application->Terminated);
}

// ---------------------------------------------------------------- edit mode

using EditMode = MenuTest;

TEST_F(EditMode, DoubleClicksOnTheStatusBarShowAndHideTheNameBox) {
    LayDefaultMedium();
    WriteIni("[FILE]\r\nAPP_NAME=Known\r\n");
    std::string before = ReadFileBytes(IniPath());
    Open();
    // The first status panel is 50 wide, so x = 300 lies outside it and x = 20 within it. The
    // double-click switches the mode in both places. Text typed without Enter is dropped when the
    // box is hidden.
    SimulateDblClick(*frmMain->sBar, 300, 8);
    EXPECT_TRUE(frmMain->edtAppName->Visible());
    EXPECT_EQ(frmMain->edtAppName->Text(), "Known");
    frmMain->edtAppName->Text = "typed";
    SimulateDblClick(*frmMain->sBar, 20, 8);
    EXPECT_FALSE(frmMain->edtAppName->Visible());
    EXPECT_EQ(MenuSettings.AppName, "Known");
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "VCP_V1.3.1_Setup.exe|\n") << "normal mode again";
}

// The folder is one setting for both installers, while each has its own file name. A pick with
// rb64 checked replaces UsbPath and UsbFile64 and leaves UsbFile32. The comment's name goes back
// to the default, which is why the test starts with Other.Txt. The new folder lacks "STM32", so
// the radio buttons disappear.
TEST_F(EditMode, DriverPickIn64BitModeMovesBothInstallersToTheNewFolder) {
    LayDefaultMedium();
    WriteIni("[FILE]\r\nUSB_CMT_=Other.Txt\r\n");
    WriteFileBytes(UsbFolder() + "Other.Txt", "other\r\n");
    std::string folder = Folder() + "drivers/cp210x/";
    MakeProgram(folder + "CP210x_x64.exe");
    WriteFileBytes(folder + "USB_Driver_Comment.Txt", "new comment\r\n");
    Open();
    frmMain->rb64->Checked = true;
    frmMain->sBarDblClick(frmMain->sBar);
    PickInDialog(folder + "CP210x_x64.exe");
    frmMain->btnUSB->Click();

    ASSERT_EQ(responder.Count("open"), 1);
    EXPECT_EQ(responder.Last("open")->text, UsbFolder() + "VCP_V1.3.1_Setup_x64.exe") << "the dialog starts at the installer";
    EXPECT_EQ(MenuSettings.UsbPath, folder);
    EXPECT_EQ(MenuSettings.UsbFile64, "CP210x_x64.exe");
    EXPECT_EQ(MenuSettings.UsbFile32, "VCP_V1.3.1_Setup.exe");
    EXPECT_EQ(MenuSettings.UsbCmt, "USB_Driver_Comment.Txt");
    EXPECT_EQ(frmMain->sBar->Panels(1)->Text(), folder + "CP210x_x64.exe");
    EXPECT_EQ(frmMain->sBar->Panels(0)->Text(), "");
    EXPECT_FALSE(frmMain->rb32->Visible());
    EXPECT_FALSE(frmMain->rb64->Visible());
    EXPECT_EQ(frmMain->btnUSB->Height, 41);
    EXPECT_EQ(frmMain->memoUSB->Lines.Text(), "new comment\r\n");
    EXPECT_TRUE(frmMain->btnUSB->Enabled());
    EXPECT_FALSE(fs::exists(dir / "ran.log")) << "nothing is started in edit mode";
    std::string ini = ReadFileBytes(IniPath());
    // The CR LF in the searched text pins the end of the value, so a longer value that merely
    // begins the same way does not match.
    EXPECT_NE(ini.find("USB_PATH=" + folder + "\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("USB_FILE64=CP210x_x64.exe\r\n"), std::string::npos);
    EXPECT_NE(ini.find("USB_CMT_=USB_Driver_Comment.Txt\r\n"), std::string::npos);

    // Back in normal mode the hidden radio button still says 64 bits.
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->btnUSB->Click();
    EXPECT_EQ(Ran(), "CP210x_x64.exe|\n");
}

// The pick is written to the settings file before the new folder's comment is read. The missing
// comment file then raises its box, but the chosen installer is already stored. "STM32new/"
// contains "STM32", so the radio buttons stay.
TEST_F(EditMode, DriverPickIntoAFolderWithoutCommentWritesFirst) {
    LayDefaultMedium();
    std::string folder = Folder() + "STM32new/";
    MakeProgram(folder + "Setup32.exe");
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    PickInDialog(folder + "Setup32.exe");
    frmMain->btnUSB->Click();
    EXPECT_EQ(responder.Count("exception"), 1);
    EXPECT_NE(ReadFileBytes(IniPath()).find("USB_FILE32=Setup32.exe\r\n"), std::string::npos);
    EXPECT_TRUE(frmMain->rb32->Visible());
    EXPECT_EQ(frmMain->btnUSB->Height, 25);
}

TEST_F(EditMode, CancelledPicksChangeNothing) {
    LayDefaultMedium();
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->btnUSB->Click();
    frmMain->btnApp->Click();
    EXPECT_EQ(responder.Count("open"), 2);
    // Entry 0 is the dialog for the driver and entry 1 the one for the setup program. This holds
    // because nothing else is logged before them.
    EXPECT_EQ(responder.log[1].text, Folder() + "pmvApp/Setup.exe");
    EXPECT_EQ(MenuSettings.UsbPath, UsbFolder());
    EXPECT_EQ(MenuSettings.AppFile, Folder() + "pmvApp/Setup.exe");
    EXPECT_EQ(frmMain->sBar->Panels(1)->Text(), "");
    EXPECT_FALSE(fs::exists(IniPath()));
    EXPECT_FALSE(fs::exists(dir / "ran.log"));
}

// Unlike a driver pick, a setup pick changes just MenuSettings. The final click in normal mode
// starts Install.exe from memory while no settings file exists.
TEST_F(EditMode, SetupPickIsUsedAtOnceButWrittenOnlyWithTheNextWrite) {
    LayDefaultMedium();
    MakeProgram(Folder() + "other/Install.exe");
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    PickInDialog(Folder() + "other/Install.exe");
    frmMain->btnApp->Click();
    EXPECT_EQ(MenuSettings.AppFile, Folder() + "other/Install.exe");
    EXPECT_EQ(frmMain->sBar->Panels(1)->Text(), Folder() + "other/Install.exe");
    EXPECT_FALSE(fs::exists(IniPath()));
    EXPECT_TRUE(frmMain->btnApp->Enabled());
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->btnApp->Click();
    EXPECT_EQ(Ran(), "Install.exe|\n");
}

TEST_F(EditMode, NameAndPictureAreEnteredWithEnter) {
    LayDefaultMedium();
    fs::create_directories(Folder() + "pics");
    WriteFileBytes(Folder() + "pics/Remote.JPG", SolidJpeg(20, 10, 0, 128, 0));
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    // The keys are sent to the window, so the name box needs the focus to receive them.
    frmMain->edtAppName->SetFocus();
    frmMain->edtAppName->Text = "ProRemote";
    PickInDialog(Folder() + "pics/Remote.JPG");
    SimulateKey(*frmMain, 'a');
    EXPECT_EQ(responder.Count("open"), 0) << "only Enter acts";
    // Set again so that the name checked below does not depend on what the key 'a' did to the
    // text.
    frmMain->edtAppName->Text = "ProRemote";
    SimulateKey(*frmMain, 13);

    EXPECT_EQ(frmMain->gboxApp->Caption(), "ProRemote");
    EXPECT_EQ(MenuSettings.AppName, "ProRemote");
    EXPECT_EQ(MenuSettings.AppImg, "Remote.JPG") << "the bare name is kept";
    EXPECT_EQ(frmMain->imgApp->Picture->Width(), 20);
    EXPECT_FALSE(frmMain->imgApp->Visible()) << "a hidden picture shows from the next start on";
    EXPECT_EQ(responder.Count("exception"), 0);
    std::string ini = ReadFileBytes(IniPath());
    EXPECT_NE(ini.find("APP_NAME=ProRemote\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("APP_IMG_=Remote.JPG\r\n"), std::string::npos);
}

// The plain caption is "Application" without the blanks of the design's " Application ", so the
// two cases can be told apart. No dialog answer is scripted, which counts as cancelling, and a
// cancelled picture dialog skips the write.
TEST_F(EditMode, EmptyNameGivesThePlainCaption) {
    LayDefaultMedium();
    WriteIni("[FILE]\r\nAPP_NAME=Old\r\n");
    std::string before = ReadFileBytes(IniPath());
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->edtAppName->Text = "";
    char key = 13;
    frmMain->edtAppNameKeyPress(frmMain->edtAppName, key);
    EXPECT_EQ(frmMain->gboxApp->Caption(), "Application");
    EXPECT_EQ(MenuSettings.AppName, "");
    EXPECT_EQ(responder.Count("open"), 1);
    EXPECT_EQ(ReadFileBytes(IniPath()), before) << "cancelled: the name changes only in memory";
}

TEST_F(EditMode, PictureThatCannotBeLoadedStopsBeforeTheWrite) {
    LayDefaultMedium();
    WriteFileBytes(Folder() + "bad.bmp", "BM not really");
    Open();
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->edtAppName->Text = "Name";
    PickInDialog(Folder() + "bad.bmp");
    char key = 13;
    // Run through Dispatch so that the failed load ends in the scripted exception box and not as
    // an exception in the test body. Name and picture name are set before the load and the file is
    // written after it, so memory holds the new values while no settings file appears.
    Dispatch([&] { frmMain->edtAppNameKeyPress(frmMain->edtAppName, key); });
    ASSERT_EQ(responder.Count("exception"), 1);
    EXPECT_NE(responder.Last("exception")->text.find("Bitmap image is not valid"), std::string::npos);
    EXPECT_EQ(MenuSettings.AppName, "Name");
    EXPECT_EQ(MenuSettings.AppImg, "bad.bmp");
    EXPECT_EQ(frmMain->imgApp->Picture->Width(), 32) << "the old picture stays";
    EXPECT_FALSE(fs::exists(IniPath()));
}

}  // namespace

namespace {

// A quote inside a path would end the program's name early and start the
// program its first part names; such a path starts nothing.
TEST_F(Actions, AQuoteInsideAPathStartsNothing) {
    LayDefaultMedium();
    // This program makes a wrong start visible. If the quote in a" b/Setup.exe ended the name, "a"
    // would run and leave a line in ran.log; the empty log below shows that it did not.
    MakeProgram(Folder() + "a");
    WriteIni("[FILE]\r\nAPP_FILE=" + Folder() + "a\" b/Setup.exe\r\n");
    Open();
    frmMain->btnApp->Click();
    ASSERT_EQ(responder.Count("box"), 1);
    EXPECT_EQ(responder.Last("box")->text, "Can't Process Start!");
    EXPECT_EQ(Ran(), "");
    EXPECT_TRUE(frmMain->btnApp->Enabled());
}

}  // namespace
