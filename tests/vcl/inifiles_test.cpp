/*
 * Checks TIniFile against real files in a temporary folder made for each test. A test lays down
 * raw bytes, reads or writes through TIniFile, and often compares the whole file byte for byte, so
 * that line ends, comments and foreign lines count too. The cases settle how names and values are
 * read, where new keys and sections are placed, and what stays untouched when a write fails.
 * TIniFile objects on the same path are expected to share nothing but the file itself.
 */
#include "vcl/inifiles.h"
#include "vcl/sysutils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives each test its own folder, so the tests may reuse file names and count the entries that are
// left behind.
class IniFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kvx5-ini-XXXXXX").string();
        // mkdtemp creates the folder and overwrites the six X in the string's own buffer, so tmpl
        // holds the real name only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void Put(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps CR LF and lone LF as given, and the write below goes by size, so NUL
        // bytes get through. An existing file is replaced, which some tests use to play a change
        // from outside.
        std::ofstream f(PathOf(name), std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(f.good());
    }

    std::string Get(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so a comparison with the expected
        // bytes fails instead of crashing.
        std::ifstream f(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // An ini file holding bytes, written afresh.
    TIniFile With(const std::string& bytes) const {
        // The name is fixed: tests read the result back as "t.ini", and a second call in the same
        // test replaces the first file.
        Put("t.ini", bytes);
        return TIniFile(PathOf("t.ini"));
    }

    fs::path dir_;
};

TEST_F(IniFileTest, FreshFileIsWrittenByteExact) {
    TIniFile ini(PathOf("KVX5.ini"));
    EXPECT_EQ(ini.FileName(), PathOf("KVX5.ini"));
    // The three writes take three different paths: creating the file with its section, adding to
    // an existing section, and appending a new section.
    ini.WriteString("COMPORT", "PortName", "COM1");
    ini.WriteInteger("COMPORT", "BaudRate", 57600);
    ini.WriteInteger("WAVE", "H_Range_", 20);
    EXPECT_EQ(Get("KVX5.ini"),
              "[COMPORT]\r\nPortName=COM1\r\nBaudRate=57600\r\n[WAVE]\r\nH_Range_=20\r\n");
    EXPECT_EQ(ini.ReadString("COMPORT", "PortName", ""), "COM1");
    EXPECT_EQ(ini.ReadInteger("COMPORT", "BaudRate", 0), 57600);
    EXPECT_EQ(ini.ReadInteger("WAVE", "H_Range_", 0), 20);
}

TEST_F(IniFileTest, ReadsValuesAsTheWindowsFunction) {
    TIniFile ini = With(
        "top=before any section\r\n"
        "[A]\r\n"
        "plain=abc\r\n"
        "  spaced  =   a b c   \r\n"
        "tabbed\t=\tx\t\r\n"
        "empty=\r\n"
        "blank=    \r\n"
        "dq=\" padded \"\r\n"
        "sq=' single '\r\n"
        "mixed=\"abc'\r\n"
        "onequote=\"\r\n"
        "inner=a\"b\"c\r\n"
        "twoeq=a=b\r\n"
        "noequals\r\n"
        ";comment=hidden\r\n"
        "  ;indented=hidden\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "lf=bare line feed\n"
        "jp=無し\r\n"
        "[ B ]\r\n"
        "plain=in B\r\n"
        "[A]\r\n"
        "later=second A section\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* out;
    };
    // The default "DEF" is stored nowhere in the file, so it means "not found", while an empty
    // result means the key is there without a value. Blanks are trimmed before one matching pair
    // of quotes is removed, which is why "dq" keeps its inner blanks. An unmatched quote, or a
    // single one, stays in the value.
    const Case cases[] = {
        {"A", "plain", "abc"},
        {"a", "PLAIN", "abc"},
        {" A ", " plain ", "abc"},
        {"A", "spaced", "a b c"},
        {"A", "tabbed", "x"},
        {"A", "empty", ""},
        {"A", "blank", ""},
        {"A", "dq", " padded "},
        {"A", "sq", " single "},
        {"A", "mixed", "\"abc'"},
        {"A", "onequote", "\""},
        {"A", "inner", "a\"b\"c"},
        {"A", "twoeq", "a=b"},
        {"A", "noequals", "DEF"},
        {"A", ";comment", "DEF"},
        {"A", "comment", "DEF"},
        {"A", ";indented", "DEF"},
        {"A", "dup", "first"},
        {"A", "lf", "bare line feed"},
        {"A", "jp", "無し"},
        {"B", "plain", "in B"},
        {"A", "later", "DEF"},   // only the first section of a name is looked at
        {"", "top", "DEF"},      // lines before any section are ignored
        {"A", "top", "DEF"},
        {"C", "plain", "DEF"},
        {"A", "missing", "DEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), c.out) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
    TIniFile ini(PathOf("none.ini"));
    EXPECT_EQ(ini.ReadString("COMPORT", "PortName", "COM1"), "COM1");
    EXPECT_EQ(ini.ReadString("COMPORT", "PortName", ""), "");
    EXPECT_EQ(ini.ReadInteger("COMPORT", "BaudRate", 9600), 9600);
    // As the Windows function, trailing blanks of the default are dropped.
    EXPECT_EQ(ini.ReadString("COMPORT", "PortName", " COM2  "), " COM2");
    // Reading must not create the file.
    EXPECT_FALSE(fs::exists(PathOf("none.ini")));
}

TEST_F(IniFileTest, ReadIntegerTakesHexAndFallsBack) {
    TIniFile ini = With(
        "[N]\r\nhex=0x1A\r\nHEX=0X1a\r\ndollar=$10\r\nneg=-5\r\nspaced=  12  \r\n"
        "empty=\r\nword=abc\r\nbarehex=0x\r\nbig=99999999999\r\nall=0xFFFFFFFF\r\n"
        "quoted=\"7\"\r\nfrac=1.5\r\n");
    struct Case {
        const char* key;
        int out;
    };
    // The fallback -99 is no stored value, so it shows that the text was not a number. Hex fills
    // 32 bits, so 0xFFFFFFFF gives -1, while decimal 99999999999 is out of range and falls back.
    // The quoted 7 counts as a number because the quotes are gone before the conversion.
    const Case cases[] = {
        {"hex", 26},   {"dollar", 16}, {"neg", -5},   {"spaced", 12}, {"empty", -99},
        {"word", -99}, {"barehex", -99}, {"big", -99}, {"all", -1},    {"quoted", 7},
        {"frac", -99}, {"missing", -99},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.key, -99), c.out) << c.key;
}

TEST_F(IniFileTest, ReplacesAKeyInPlaceAndLeavesTheRestAlone) {
    const std::string before =
        "; settings\n"
        "[Other]\r\n"
        "Unknown = keep me \n"
        "\r\n"
        "[comport]\r\n"
        "  portname = COM3 \n"
        "BaudRate=9600\r\n"
        "\r\n"
        "[WAVE]\n"
        "H_Range_=5";
    TIniFile ini = With(before);
    // Section and key are found although the file spells both in lower case and puts blanks around
    // the key.
    EXPECT_EQ(ini.ReadString("COMPORT", "PortName", ""), "COM3");

    ini.WriteString("COMPORT", "PortName", "COM1");
    const std::string head =
        "; settings\n"
        "[Other]\r\n"
        "Unknown = keep me \n"
        "\r\n"
        "[comport]\r\n"
        "PortName=COM1\r\n"  // the caller's spelling, CR LF
        "BaudRate=9600\r\n"
        "\r\n"
        "[WAVE]\n";
    // The key's line is replaced as a whole, with its indent, its blanks and its bare LF. The
    // other lines keep their bytes, mixed line ends included.
    EXPECT_EQ(Get("t.ini"), head + "H_Range_=5");

    // The last line of the file has no line end; its replacement has.
    ini.WriteInteger("wave", "h_range_", -20);
    EXPECT_EQ(Get("t.ini"), head + "h_range_=-20\r\n");
    EXPECT_EQ(ini.ReadInteger("WAVE", "H_Range_", 0), -20);
    EXPECT_EQ(ini.ReadString("Other", "Unknown", ""), "keep me");
}

TEST_F(IniFileTest, AddsAKeyAfterTheLastKeyOfItsSection) {
    TIniFile ini = With(
        "[A]\r\n"
        "k=1\r\n"
        "; note\r\n"
        "\r\n"
        "\r\n"
        "[B]\r\n"
        "x=1\r\n");
    // The new line goes behind the last key, not to the end of the section, so the note and the
    // blank lines still stand between the keys and [B].
    ini.WriteString("A", "n", "2");
    EXPECT_EQ(Get("t.ini"),
              "[A]\r\n"
              "k=1\r\n"
              "n=2\r\n"
              "; note\r\n"
              "\r\n"
              "\r\n"
              "[B]\r\n"
              "x=1\r\n");
}

TEST_F(IniFileTest, AddsKeysToAnEmptySectionRightAfterItsHeader) {
    struct Case {
        const char* before;
        const char* after;
    };
    // A line without an equals sign is no key, so in the last case the new key goes ahead of it. A
    // header at the end of the file without a line end is given CR LF first; one that ends in LF
    // keeps it.
    const Case cases[] = {
        {"[A]", "[A]\r\nk=v\r\n"},
        {"[A]\n", "[A]\nk=v\r\n"},
        {"[A]\r\n\r\n[B]\r\n", "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"[A]\r\nnoequals\r\n", "[A]\r\nk=v\r\nnoequals\r\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini = With(c.before);
        ini.WriteString("A", "k", "v");
        EXPECT_EQ(Get("t.ini"), c.after) << c.before;
    }
}

TEST_F(IniFileTest, AddsAMissingSectionAtTheEnd) {
    struct Case {
        const char* before;
        const char* after;
    };
    // An unfinished last line is closed with CR LF before the header is added; otherwise "[S]"
    // would become part of "x=1". Blank lines at the end stay where they are.
    const Case cases[] = {
        {"", "[S]\r\nk=v\r\n"},
        {"[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n[S]\r\nk=v\r\n"},
        {"[A]\nx=1\n\n", "[A]\nx=1\n\n[S]\r\nk=v\r\n"},
        {"[A]\r\nx=1", "[A]\r\nx=1\r\n[S]\r\nk=v\r\n"},
        {"stray", "stray\r\n[S]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini = With(c.before);
        ini.WriteString("S", "k", "v");
        EXPECT_EQ(Get("t.ini"), c.after) << c.before;
    }
}

TEST_F(IniFileTest, DoubleByteNamesMatchExactly) {
    // "ツ" (83 63) and "イ" (83 43) differ only in a trail byte that looks like a letter.
    TIniFile ini = With("[ツ]\r\nキー=1\r\n");
    EXPECT_EQ(ini.ReadString("ツ", "キー", ""), "1");
    // Ignoring case byte by byte would turn 63 into 43 and take one name for the other. The write
    // below would then change the first section instead of adding a second.
    EXPECT_EQ(ini.ReadString("イ", "キー", "none"), "none");
    ini.WriteString("イ", "キー", "2");
    EXPECT_EQ(Get("t.ini"), "[ツ]\r\nキー=1\r\n[イ]\r\nキー=2\r\n");
}

TEST_F(IniFileTest, EveryCallGoesToTheDisk) {
    TIniFile a(PathOf("t.ini"));
    TIniFile b(PathOf("t.ini"));
    a.WriteString("S", "k", "1");
    EXPECT_EQ(b.ReadString("S", "k", ""), "1");
    Put("t.ini", "[S]\r\nk=changed outside\r\n");
    EXPECT_EQ(a.ReadString("S", "k", ""), "changed outside");
    b.WriteString("S", "j", "2");
    a.WriteString("S", "k", "3");  // must not bring back a stale copy without j
    // The key j stands behind k because it was added after the last key; k was then replaced where
    // it stood.
    EXPECT_EQ(Get("t.ini"), "[S]\r\nk=3\r\nj=2\r\n");
}

TEST_F(IniFileTest, LongLinesAreReadAndKept) {
    const std::string junk(100000, '#');
    const std::string longValue(100000, 'v');
    const std::string before =
        "[A]\r\n" + junk + "\r\nlong=" + longValue + "\r\nafter=ok\r\n";
    TIniFile ini = With(before);
    // Values come through the library's 2048-byte buffer.
    EXPECT_EQ(ini.ReadString("A", "long", ""), longValue.substr(0, 2047));
    EXPECT_EQ(ini.ReadString("A", "after", ""), "ok");
    // The limit holds for values handed out, not for the file: the rewrite must carry the full
    // 100000 bytes through.
    ini.WriteString("A", "new", "1");
    EXPECT_EQ(Get("t.ini"), before + "new=1\r\n");
}

TEST_F(IniFileTest, CutValuesKeepDoubleByteCharactersWhole) {
    // 2046 ASCII bytes then "無": byte 2047 would be a lone lead byte.
    TIniFile ini = With("[A]\r\nk=" + std::string(2046, 'a') + "無無\r\n");
    // One byte of the 2047 is left after the letters, too little for a two-byte character, so the
    // value ends at 2046.
    EXPECT_EQ(ini.ReadString("A", "k", ""), std::string(2046, 'a'));
}

TEST_F(IniFileTest, BinaryJunkNeverBreaksReadingOrWriting) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string junk;
    for (int i = 0; i < 20000; ++i) junk += static_cast<char>(rng() & 0xFF);
    // The s suffix keeps the NUL bytes, where a plain literal would end at the first. The junk
    // ends in an open bracket, and the line break that starts the next string keeps it apart from
    // the real header.
    junk += "\0[\0]=\0\n["s;
    const std::string section = "\r\n[A]\r\nnul=ab\0cd\r\n"s;
    const std::string tail = "\0\0\xFF"s;
    TIniFile ini = With(junk + section + "later=ok\r\n" + tail);
    EXPECT_EQ(ini.ReadString("A", "nul", ""), "ab");  // a NUL ends the value
    EXPECT_EQ(ini.ReadString("A", "later", ""), "ok");
    EXPECT_EQ(ini.ReadString("Z", "z", "d"), "d");
    ini.WriteString("A", "later", "new");
    // The bytes after the NUL were cut from the value that was read, yet the rewrite must keep
    // them in the file, as it must the tail without a line end.
    EXPECT_EQ(Get("t.ini"), junk + section + "later=new\r\n" + tail);
    EXPECT_EQ(ini.ReadString("A", "later", ""), "new");
}

TEST_F(IniFileTest, RewriteKeepsModeAndLinkAndLeavesNoTemporaries) {
    Put("real.ini", "[A]\r\nk=1\r\n");
    fs::permissions(PathOf("real.ini"), fs::perms(0640));
    // The link is relative and resolves in its own folder. A rewrite that simply renamed a new
    // file over the path would replace the link and leave real.ini at its old value.
    fs::create_symlink("real.ini", PathOf("link.ini"));
    TIniFile ini(PathOf("link.ini"));
    ini.WriteString("A", "k", "2");
    EXPECT_TRUE(fs::is_symlink(PathOf("link.ini")));
    EXPECT_EQ(Get("real.ini"), "[A]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(PathOf("real.ini")).permissions() & fs::perms::all, fs::perms(0640));
    size_t entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    // Just real.ini and the link.
    EXPECT_EQ(entries, 2u);
}

// The tests run as root, which may write read-only files, so permissions cannot make a
// file unwritable. A path that no one can write is used instead: below a regular file
// (ENOTDIR) for a file that cannot be created, and a directory in the file's place for
// one that cannot be replaced.
TEST_F(IniFileTest, WriteFailuresRaiseAndLeaveEverythingAsItWas) {
    Put("plain", "not a folder");
    const std::string underFile = PathOf("plain") + "/KVX5.ini";
    fs::create_directory(PathOf("taken.ini"));
    Put("taken.ini/inside", "x");
    const std::string missingFolder = PathOf("nofolder") + "/KVX5.ini";

    for (const std::string& path : {underFile, PathOf("taken.ini"), missingFolder}) {
        TIniFile ini(path);
        // Caught by hand because the message is checked too: it must name the path that failed.
        try {
            ini.WriteString("COMPORT", "PortName", "COM1");
            ADD_FAILURE() << "no exception for " << path;
        } catch (const EIniFileException& e) {
            EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
        }
        EXPECT_THROW(ini.WriteInteger("COMPORT", "BaudRate", 1), EIniFileException) << path;
        // The same paths raise nothing on reading; they give the default like a missing file.
        EXPECT_EQ(ini.ReadString("COMPORT", "PortName", "d"), "d") << path;
    }
    EXPECT_EQ(Get("plain"), "not a folder");
    EXPECT_TRUE(fs::is_directory(PathOf("taken.ini")));
    EXPECT_EQ(Get("taken.ini/inside"), "x");
    EXPECT_FALSE(fs::exists(PathOf("nofolder")));
    size_t entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    EXPECT_EQ(entries, 2u);  // no temporary left behind
}

}  // namespace

namespace {

// A line break cannot stand in a value: it would end it early and plant a
// line of its own. Such a write is refused and the file stays as it was.
TEST_F(IniFileTest, ValuesWithALineBreakAreRefused) {
    TIniFile ini = With("[FILE]\r\nAPP_FILE=/a/Setup.exe\r\n");
    // CR LF, a lone LF, and a lone CR with nothing after it: each is refused by itself.
    for (const std::string value : {"x\r\nUSB_PATH=/evil/", "x\nUSB_PATH=/evil/", "x\r"}) {
        EXPECT_THROW(ini.WriteString("FILE", "APP_FILE", value), EIniFileException);
        EXPECT_EQ(Get("t.ini"), "[FILE]\r\nAPP_FILE=/a/Setup.exe\r\n");
    }
}

}  // namespace
