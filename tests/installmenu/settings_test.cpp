// The install menu's settings file: defaults, values as they stand, and the
// writer's order.
#include "menu_fixture.h"
#include "refusing_folder.h"

namespace {

// Gives each test a main form and the two calls under test. Values travel through the global
// MenuSettings: a test reads the file into it, changes or checks fields, and writes it back. Where
// the file and the default folders lie follows from Application->ExeName, so a test that moves the
// program sets that before it reads.
class Settings : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Read and Write go through frmMain, so the form has to exist before any test body runs.
        Application->CreateForm(frmMain);
    }
    void Read() { frmMain->ReadIniFile(); }
    void Write() { frmMain->WriteIniFile(); }
};

TEST_F(Settings, WithoutAFileEveryFieldTakesItsDefault) {
    Read();
    EXPECT_EQ(MenuSettings.UsbPath, Folder() + "USB_Driver/STM32_VCP_DriverInstaller/");
    EXPECT_EQ(MenuSettings.UsbFile32, "VCP_V1.3.1_Setup.exe");
    EXPECT_EQ(MenuSettings.UsbFile64, "VCP_V1.3.1_Setup_x64.exe");
    EXPECT_EQ(MenuSettings.UsbCmt, "USB_Driver_Comment.Txt");
    EXPECT_EQ(MenuSettings.AppFile, Folder() + "pmvApp/Setup.exe");
    EXPECT_EQ(MenuSettings.DocPath, Folder() + "pmvDoc/");
    for (const std::string* empty : {&MenuSettings.ImgLogo, &MenuSettings.AppName, &MenuSettings.AppImg,
                                     &MenuSettings.AppCmt, &MenuSettings.DocCmt})
        EXPECT_EQ(*empty, "");
    EXPECT_FALSE(fs::exists(IniPath())) << "reading creates nothing";
}

TEST_F(Settings, AProgramAtTheRootHasOneSeparatorBeforeEachFolder) {
    // The program's folder is here "/" itself, which already ends in a separator. Adding another
    // one would give "//pmvApp/Setup.exe".
    Application->ExeName = "/InstallDeck";
    Read();
    EXPECT_EQ(MenuSettings.UsbPath, "/USB_Driver/STM32_VCP_DriverInstaller/");
    EXPECT_EQ(MenuSettings.AppFile, "/pmvApp/Setup.exe");
    EXPECT_EQ(MenuSettings.DocPath, "/pmvDoc/");
}

// A file written by hand: any order, any case of the names, other sections
// around; a key that is there gives its value even when that is empty.
TEST_F(Settings, PresentKeysGiveTheirValuesAndMissingOnesTheDefault) {
    // Also covered: blanks around the equals sign are dropped while the one inside "a b.exe"
    // stays, and lines may end with or without a carriage return. DOC_PATH under [OTHER] and
    // APP_CMT_ under [LATER] are decoys that must not be picked up.
    WriteIni("; medium B\r\n[OTHER]\r\nDOC_PATH=/wrong/\r\n\r\n[file]\n"
             "doc_cmt_=マニュアル一式\n"
             "USB_PATH = /media/cd/drv/\r\n"
             "APP_NAME=\r\n"
             "USB_FILE32=a b.exe\r\n"
             "DOC_PATH=\r\n"
             "APP_IMG_=pic.bmp\r\n"
             "[LATER]\r\nAPP_CMT_=not this one\r\n");
    // One stale field has an empty key in the file, the other has no key in [FILE]. Reading must
    // overwrite both.
    MenuSettings.AppName = "stale";
    MenuSettings.AppCmt = "stale";
    Read();
    EXPECT_EQ(MenuSettings.UsbPath, "/media/cd/drv/");
    EXPECT_EQ(MenuSettings.UsbFile32, "a b.exe");
    EXPECT_EQ(MenuSettings.UsbFile64, "VCP_V1.3.1_Setup_x64.exe");
    EXPECT_EQ(MenuSettings.AppName, "");
    EXPECT_EQ(MenuSettings.AppImg, "pic.bmp");
    EXPECT_EQ(MenuSettings.AppCmt, "") << "every field is replaced";
    EXPECT_EQ(MenuSettings.AppFile, Folder() + "pmvApp/Setup.exe");
    EXPECT_EQ(MenuSettings.DocPath, "") << "present and empty: no documents";
    EXPECT_EQ(MenuSettings.DocCmt, "マニュアル一式");
}

// Used to check that each key is present; the order itself is held by the comparison of the whole
// file in the next test.
const char* const kOrder[] = {"IMG_LOGO", "APP_NAME", "APP_FILE", "APP_IMG_", "APP_CMT_", "USB_PATH",
                              "USB_FILE32", "USB_FILE64", "USB_CMT_", "DOC_PATH", "DOC_CMT_"};

TEST_F(Settings, TheFirstWriteSpellsOutEveryKeyInTheWritersOrder) {
    Read();
    MenuSettings.AppName = "名前";
    Write();
    // Compared byte for byte, so the line ends, the empty values and the defaults written out in
    // full all count.
    std::string want = "[FILE]\r\n"
                       "IMG_LOGO=\r\n"
                       "APP_NAME=名前\r\n"
                       "APP_FILE=" + Folder() + "pmvApp/Setup.exe\r\n"
                       "APP_IMG_=\r\n"
                       "APP_CMT_=\r\n"
                       "USB_PATH=" + Folder() + "USB_Driver/STM32_VCP_DriverInstaller/\r\n"
                       "USB_FILE32=VCP_V1.3.1_Setup.exe\r\n"
                       "USB_FILE64=VCP_V1.3.1_Setup_x64.exe\r\n"
                       "USB_CMT_=USB_Driver_Comment.Txt\r\n"
                       "DOC_PATH=" + Folder() + "pmvDoc/\r\n"
                       "DOC_CMT_=\r\n";
    EXPECT_EQ(ReadFileBytes(IniPath()), want);

    // Moved to another place, the written folders still name the old one.
    std::string old = Folder();
    // The defaults were written as full paths, so a copy read from another folder finds them as
    // present values, and no default is worked out from the new place.
    TempDir other;
    fs::copy_file(IniPath(), other / "InstallDeck.ini");
    Application->ExeName = other / "InstallDeck";
    Read();
    EXPECT_EQ(MenuSettings.UsbPath, old + "USB_Driver/STM32_VCP_DriverInstaller/");
    EXPECT_EQ(MenuSettings.AppName, "名前");
}

TEST_F(Settings, RewritingKeepsWhatElseTheFileHolds) {
    WriteIni("; prepared for medium B\r\n[FILE]\r\nDOC_CMT_=docs\r\nUSB_PATH=/old/\r\nEXTRA=kept\r\n[MORE]\r\nx=1\r\n");
    Read();
    MenuSettings.UsbPath = "/new/";
    Write();
    std::string ini = ReadFileBytes(IniPath());
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with". Keys already there keep their lines and their order, with DOC_CMT_ still ahead of
    // USB_PATH, and only the value changes.
    EXPECT_EQ(ini.rfind("; prepared for medium B\r\n[FILE]\r\nDOC_CMT_=docs\r\nUSB_PATH=/new/\r\nEXTRA=kept\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("[MORE]\r\nx=1\r\n"), std::string::npos);
    // The newline in front ties the match to the start of a line.
    for (const char* key : kOrder) EXPECT_NE(ini.find(std::string("\n") + key + "="), std::string::npos) << key;
    size_t more = ini.find("[MORE]");
    // DOC_PATH was not in the file before, so it shows where added keys go. Had it not been
    // written, find would return npos, the largest value, and this would fail too.
    EXPECT_LT(ini.find("DOC_PATH="), more) << "the new keys go into their section";
    Read();
    EXPECT_EQ(MenuSettings.UsbPath, "/new/");
    EXPECT_EQ(MenuSettings.DocCmt, "docs");
}

// The tests run as root, who may write read-only files; a folder in the
// file's place, or a program folder below a file, refuses even root.
TEST_F(Settings, APlaceThatCannotBeWrittenTakesNothingAndSaysNothing) {
    struct Case {
        const char* what;
        // Run when its case comes up, not when the table is built, so the second case's change of
        // ExeName doesn't touch the first.
        std::function<void()> arrange;
    } cases[] = {
        {"a folder in the file's place", [this] { fs::create_directory(IniPath()); }},
        {"a folder that is a file", [this] {
             WriteFileBytes(dir / "medium", "a file");
             Application->ExeName = dir / "medium/InstallDeck";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        Read();
        // Set after reading, since reading replaces every field.
        MenuSettings.AppName = "in memory";
        Write();
        EXPECT_EQ(MenuSettings.AppName, "in memory");
        EXPECT_EQ(responder.log.size(), 0u);
        fs::remove_all(IniPath());
        Application->ExeName = dir / "InstallDeck";
    }
    EXPECT_FALSE(fs::exists(dir / "medium/InstallDeck.ini"));
    EXPECT_EQ(ReadFileBytes(dir / "medium"), "a file");
}

TEST_F(Settings, ALinkedFileIsWrittenThrough) {
    fs::create_directory(dir / "medium");
    WriteFileBytes(dir / "medium/InstallDeck.ini", "[FILE]\r\nAPP_NAME=old\r\n");
    // The target is relative, so it is resolved from the folder that holds the link.
    fs::create_symlink("medium/InstallDeck.ini", IniPath());
    Read();
    MenuSettings.AppName = "new";
    Write();
    // A writer that renamed a new file over this path would leave a plain file here and the old
    // text in the target. Both checks together rule that out.
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadFileBytes(dir / "medium/InstallDeck.ini").rfind("[FILE]\r\nAPP_NAME=new\r\n", 0), 0u);
}

// Adds the way of refusing as a parameter, so the test below runs once for each value listed under
// Ways.
class RefusedSettings : public Settings, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSettings, KeepTheOldFileAndSayNothing) {
    RefusingFolder place(GetParam());
    if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
    Application->ExeName = place / "InstallDeck";
    const std::string old = "[FILE]\r\nAPP_NAME=old\r\n";
    // The file is put in place and read before the refusal is armed, so only the write meets it.
    place.Put("InstallDeck.ini", old);
    Read();
    MenuSettings.AppName = "in memory";
    std::string why = place.Arm();
    if (!why.empty()) GTEST_SKIP() << why;
    // Listed after arming and again before disarming, so whatever those two steps do to the folder
    // can't show up as a difference.
    const auto names = place.Names();
    Write();
    const auto namesAfter = place.Names();
    place.Disarm();

    EXPECT_EQ(responder.log.size(), 0u);
    EXPECT_EQ(MenuSettings.AppName, "in memory");
    // The control case: with nothing refusing, the same steps must change the file. Without it, a
    // writer that never writes would pass all the others.
    if (GetParam() == Refusal::None) {
        EXPECT_EQ(ReadFileBytes(place / "InstallDeck.ini").rfind("[FILE]\r\nAPP_NAME=in memory\r\n", 0), 0u);
        return;
    }
    EXPECT_EQ(ReadFileBytes(place / "InstallDeck.ini"), old);
    // Catches a temporary file left behind by a write that failed halfway.
    EXPECT_EQ(namesAfter, names);
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedSettings,
                         ::testing::Values(Refusal::None, Refusal::FullDisk, Refusal::ReadOnlyFile,
                                           Refusal::ReadOnlyFolder, Refusal::OthersFile, Refusal::OthersOpenFile),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return RefusalTestName(info.param); });

}  // namespace
