/*
 * Checks how the settings travel between the ini file and the globals ComPara, HRange, WRange and
 * LTime. Most tests put a file in place, call ReadSettings, look at the globals, then call
 * WriteSettings and compare the bytes on disk. The later tests make the write fail and expect the
 * old content to survive, with the file panel as the only report. Those that look at the panel
 * call StartTool first. The file's place follows Application->ExeName, which some tests redirect
 * before writing.
 */
#include <sys/stat.h>

#include "refusing_folder.h"
#include "tool_fixture.h"

namespace {

// The exact bytes of a first write, including key order, underscore padding and CR LF ends.
// Failure tests also use it as the old content that must survive, so a change to the format has to
// be made here too.
const std::string kDefaults =
    "[COMPORT]\r\nPortName=COM1\r\nBaudRate=57600\r\nByteSize=8\r\nStopBits=1\r\nParity__=NONE\r\n"
    "SendHead=無し\r\nSendDlmt=CRLF\r\nRecvDlmt=CRLF\r\nRecvTout=100\r\n"
    "[WAVE]\r\nH_Range_=20\r\nW_Range_=15\r\nL_Time__=500000\r\n";

using SettingsFile = ToolTest;

TEST_F(SettingsFile, MissingFileGivesDefaultsAndFirstWriteCreatesAllKeys) {
    // Both flags start out true to show that reading resets this run-time state along with loading
    // the stored values.
    ComPara.PortOpen = true;
    ComPara.ThreadRunning = true;
    ReadSettings();
    EXPECT_EQ(ComPara.PortName, "COM1");
    EXPECT_EQ(ComPara.BaudRate, 57600);
    EXPECT_EQ(ComPara.ByteSize, 8);
    EXPECT_EQ(ComPara.StopBits, 1);
    EXPECT_EQ(ComPara.Parity, "NONE");
    // Spelled out in Shift-JIS bytes, so the check pins the encoding held in memory and not just
    // the look of the text.
    EXPECT_EQ(ComPara.SendHead, "\x96\xb3\x82\xb5");  // 無し
    EXPECT_EQ(ComPara.SendDlmt, "CRLF");
    EXPECT_EQ(ComPara.RecvDlmt, "CRLF");
    EXPECT_EQ(ComPara.RecvTout, 100u);
    EXPECT_EQ(HRange, 20);
    EXPECT_EQ(WRange, 15);
    EXPECT_EQ(LTime, 500000);
    EXPECT_FALSE(ComPara.PortOpen);
    EXPECT_FALSE(ComPara.ThreadRunning);
    EXPECT_FALSE(PortNotify);
    // This has to come before WriteSettings, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "reading must not create the file";

    WriteSettings();
    EXPECT_EQ(Ini(), kDefaults);
}

TEST_F(SettingsFile, ValuesAreHeldAndWrittenBackUnchanged) {
    WriteIni(
        "[COMPORT]\r\nPortName=\r\nBaudRate=12345\r\nByteSize=5\r\nStopBits=0\r\nParity__=odd\r\n"
        "SendHead=STX\r\nSendDlmt=ETX\r\nRecvDlmt=crlf\r\nRecvTout=-1\r\n"
        "[WAVE]\r\nH_Range_=0\r\nW_Range_=0\r\nL_Time__=0\r\n");
    ReadSettings();
    EXPECT_EQ(ComPara.PortName, "") << "an empty value is not the default";
    // Reading does not validate: the odd rate stays in ComPara and goes back to the file, and only
    // opening the port substitutes 56000 for it.
    EXPECT_EQ(ComPara.BaudRate, 12345);
    EXPECT_EQ(ComPara.ByteSize, 5);
    EXPECT_EQ(ComPara.StopBits, 0);
    EXPECT_EQ(ComPara.Parity, "odd");
    EXPECT_EQ(ComPara.RecvDlmt, "crlf");
    // The time-out is held unsigned, so -1 becomes 2^32 - 1 = 4294967295; writing turns it back
    // into -1.
    EXPECT_EQ(ComPara.RecvTout, 4294967295u);
    // Zero is replaced by the default for these two ranges, so they are the values that differ in
    // the file written below.
    EXPECT_EQ(HRange, 20);
    EXPECT_EQ(WRange, 15);
    EXPECT_EQ(LTime, 0) << "no zero rule for L_Time__";

    WriteSettings();
    EXPECT_EQ(Ini(),
              "[COMPORT]\r\nPortName=\r\nBaudRate=12345\r\nByteSize=5\r\nStopBits=0\r\nParity__=odd\r\n"
              "SendHead=STX\r\nSendDlmt=ETX\r\nRecvDlmt=crlf\r\nRecvTout=-1\r\n"
              "[WAVE]\r\nH_Range_=20\r\nW_Range_=15\r\nL_Time__=0\r\n");
}

TEST_F(SettingsFile, BadContentFallsBackToDefaultsAndKeepsForeignLines) {
    // Long enough to expose a reader or writer that cuts lines at a fixed buffer size.
    std::string longValue(200000, 'x');
    WriteIni(
        "junk without equals\n[OTHER]\nKeep=me\n[COMPORT]\nBaudRate=fast\nByteSize=0x7\nStopBits=\nRecvTout=1e3\n"
        "Junk=" + longValue + "\n[WAVE]\nH_Range_=  33\nL_Time__=12");  // no final line end
    ReadSettings();
    EXPECT_EQ(ComPara.PortName, "COM1");
    EXPECT_EQ(ComPara.BaudRate, 57600);
    EXPECT_EQ(ComPara.ByteSize, 7) << "0x hexadecimal is read";
    EXPECT_EQ(ComPara.StopBits, 1) << "empty integer gives the default";
    // "1e3" is rejected as a whole: neither 1 nor 1000 comes out, but the default 100.
    EXPECT_EQ(ComPara.RecvTout, 100u);
    EXPECT_EQ(HRange, 33);
    EXPECT_EQ(LTime, 12);

    WriteSettings();
    std::string text = Ini();
    // Foreign lines keep their bare LF while rewritten keys end in CR LF, so the file may mix
    // both. The last key, which had no line end, gains one.
    EXPECT_NE(text.find("[OTHER]\nKeep=me\n"), std::string::npos);
    EXPECT_NE(text.find("Junk=" + longValue), std::string::npos);
    EXPECT_NE(text.find("BaudRate=57600\r\n"), std::string::npos);
    EXPECT_NE(text.find("L_Time__=12\r\n"), std::string::npos);
}

TEST_F(SettingsFile, UnwritableFileIsReportedInFilePanelOnly) {
    StartTool();
    // A folder in the file's place refuses the write even for root.
    std::filesystem::create_directory(IniPath());
    WriteSettings();
    EXPECT_EQ(frmMain->FilePanel()->Text(), "NG ... " + IniPath());
    EXPECT_EQ(responder.log.size(), 0u) << "no message box";
    EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
}

TEST_F(SettingsFile, UnwritableFolderKeepsTheOldFile) {
    StartTool();
    WriteIni(kDefaults);
    // Differs from the stored COM1, so a write that got through would show in the final
    // comparison.
    ComPara.PortName = "COM9";
    // A read-only file: root may still write it, so replace the folder by a file path below a file.
    Application->ExeName = IniPath() + "/KVX5";
    // The target is now a path below a regular file, which cannot be created. IniPath() still
    // names the original file, so the old content can be checked there.
    WriteSettings();
    EXPECT_EQ(frmMain->FilePanel()->Text(), "NG ... " + IniPath() + "/KVX5.ini");
    EXPECT_EQ(Ini(), kDefaults);
}

// Each write goes through a link to the file it names; the link stays.
TEST_F(SettingsFile, ALinkedFileIsWrittenThrough) {
    StartTool();
    std::filesystem::create_directory(dir / "shared");
    WriteFileBytes(dir / "shared/KVX5.ini", kDefaults);
    std::filesystem::create_symlink("shared/KVX5.ini", IniPath());
    // Wiped so that the port values written below come from reading through the link, not from
    // start-up.
    ComPara = RS232C{};
    ReadSettings();
    ComPara.PortName = "COM9";
    WriteSettings();
    // Renaming a finished temporary file onto the link's own path would replace the link with a
    // plain file; this check catches that.
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_NE(ReadFileBytes(dir / "shared/KVX5.ini").find("PortName=COM9\r\n"), std::string::npos);
    EXPECT_EQ(frmMain->FilePanel()->Text(), "");
}

class RefusedSettings : public SettingsFile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSettings, KeepTheOldFileAndShowNGInTheFilePanel) {
    RefusingFolder place(GetParam());
    if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
    StartTool();
    Application->ExeName = place / "KVX5";
    // The old file must be stored and read before Arm, after which the folder may refuse access.
    place.Put("KVX5.ini", kDefaults);
    ReadSettings();
    ComPara.PortName = "COM9";
    std::string why = place.Arm();
    if (!why.empty()) GTEST_SKIP() << why;
    // Listed after arming and again before disarming, so the two lists differ only by what the
    // write did. Equal lists mean that a refused write leaves no temporary file behind.
    const auto names = place.Names();
    WriteSettings();
    const auto namesAfter = place.Names();
    place.Disarm();

    EXPECT_EQ(responder.log.size(), 0u) << "no message box";
    // The control case: the same steps with nothing refused must succeed, which shows that the
    // other failures come from the refusal and not from the setup.
    if (GetParam() == Refusal::None) {
        EXPECT_NE(ReadFileBytes(place / "KVX5.ini").find("PortName=COM9\r\n"), std::string::npos);
        EXPECT_EQ(frmMain->FilePanel()->Text(), "");
        return;
    }
    EXPECT_EQ(ReadFileBytes(place / "KVX5.ini"), kDefaults);
    EXPECT_EQ(namesAfter, names);
    EXPECT_EQ(frmMain->FilePanel()->Text(), "NG ... " + place / "KVX5.ini");
}

// Each case is named after its Refusal value instead of an index, so a failure tells which way of
// refusing broke.
INSTANTIATE_TEST_SUITE_P(Ways, RefusedSettings,
                         ::testing::Values(Refusal::None, Refusal::FullDisk, Refusal::ReadOnlyFile,
                                           Refusal::ReadOnlyFolder, Refusal::OthersFile, Refusal::OthersOpenFile),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return RefusalTestName(info.param); });

}  // namespace
