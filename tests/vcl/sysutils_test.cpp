/*
 * Checks the helpers for numbers, strings, file names and dates, mostly by running tables of
 * inputs with their expected results. The Japanese literals must reach the program as Shift-JIS
 * bytes, since several cases turn on trail bytes that look like ASCII letters or separators. Only
 * the date test changes state outside itself: its fixture switches the time zone of the whole
 * process and puts it back afterwards.
 */
#include "vcl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// One text and its expected outcome; value counts only where ok is true.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(TryStrToInt, FollowsTheLibraryRules) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    // Hex may fill all 32 bits, so $80000000 is that lowest value and $FFFFFFFF is -1, while
    // $100000000 is too large. Leading zeros do not count towards the limit.
    const IntCase cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"007", true, 7},
        {"+5", true, 5},
        {"-5", true, -5},
        {"  42", true, 42},
        {"\t42", true, 42},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"0XfF", true, 255},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, 2147483647},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, -2147483647 - 1},
        {"$0000000000FF", true, 255},
        {"$100000000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"42 ", false, 0},      // nothing may follow, not even a blank
        {"42\r", false, 0},
        {"4 2", false, 0},
        {"- 5", false, 0},
        {"+-5", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"$1G", false, 0},
        {"0x-5", false, 0},
        {"１２", false, 0},     // full-width digits are not digits
    };
    for (const IntCase& c : cases) {
        // 12345 is not among the expected values, so a call that reports success without storing a
        // result is caught.
        int v = 12345;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        }
    }
}

TEST(TryStrToInt, EmbeddedNulIsNotADigit) {
    int v = 0;
    // The explicit length keeps the NUL as a third character; without it the text would be a valid
    // "12".
    EXPECT_FALSE(TryStrToInt(std::string("12\0", 3), v));
}

TEST(StrToInt, RaisesConvertErrorNamingTheText) {
    EXPECT_EQ(StrToInt(" -17"), -17);
    try {
        StrToInt("12ab");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // "'12ab' は整数ではありません" in Shift-JIS
        EXPECT_EQ(e.Message(), "'12ab' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0"
                               "\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
        EXPECT_EQ(std::string(e.what()), e.Message());
    }
    // The text is inserted as given, blanks and all.
    try {
        StrToInt(" 1 ");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // Five characters: two quotes, two blanks and the digit. The handler takes the base class,
        // so this also shows that the conversion error derives from it.
        EXPECT_EQ(e.Message().substr(0, 5), "' 1 '");
    }
}

TEST(StrToIntDef, GivesTheDefaultOnlyForBadText) {
    EXPECT_EQ(StrToIntDef("", 9), 9);
    EXPECT_EQ(StrToIntDef("abc", -1), -1);
    EXPECT_EQ(StrToIntDef("0", 9), 0);
    EXPECT_EQ(StrToIntDef("$FF", 9), 255);
}

TEST(IntToStr, WritesSignedDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(57600), "57600");
    // The lowest 64-bit value, so the argument must not be narrowed to int on the way.
    EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(Format, HandlesAnyLength) {
    EXPECT_EQ(Format("%s=%d", "BaudRate", 57600), "BaudRate=57600");
    EXPECT_EQ(Format("%s", ""), "");
    std::string big(100000, 'x');
    std::string out = Format("[%s]%05d", big.c_str(), 42);
    // Two brackets and the five digits of the padded number make the 7.
    ASSERT_EQ(out.size(), big.size() + 7);
    EXPECT_EQ(out.substr(0, 3), "[xx");
    EXPECT_EQ(out.substr(out.size() - 6), "]00042");
}

TEST(Trim, RemovesBlanksAndControlsAtTheEndsOnly) {
    struct Case {
        std::string in, both, left, right;
    };
    // Bytes from 00 to 20 count as blanks at the ends, 7F does not. The strings holding a NUL are
    // given a length, since they would otherwise end there.
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n", "", "", ""},
        {" a b ", "a b", "a b ", " a b"},
        {std::string("\0\x01x\x1f", 4), "x", "x\x1f", std::string("\0\x01x", 3)},
        {"\x7Fx\x7F", "\x7Fx\x7F", "\x7Fx\x7F", "\x7Fx\x7F"},
        // Shift-JIS bytes, including trail bytes, are never blanks.
        {" 無し ", "無し", "無し ", " 無し"},
        {"\x81\x40", "\x81\x40", "\x81\x40", "\x81\x40"},  // full-width space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.in), c.both) << c.in;
        EXPECT_EQ(TrimLeft(c.in), c.left) << c.in;
        EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
    }
}

TEST(UpperCase, ChangesAsciiLettersButNotDoubleByteCharacters) {
    EXPECT_EQ(UpperCase("com1 Baud-rate_z"), "COM1 BAUD-RATE_Z");
    // "ツ" is 83 63: its trail byte is a "c", and "イ" (83 43) must not come out.
    ASSERT_EQ(std::string("ツ"), "\x83\x63");
    EXPECT_EQ(UpperCase("aツb"), "AツB");
    // A half-width character stands alone, so the z after it is a plain letter. Taking B1 for a
    // lead byte would leave the z small.
    EXPECT_EQ(UpperCase("\xB1z"), "\xB1Z");  // half-width katakana is one byte
}

TEST(PosAndCopy, AreOneBasedAndSafe) {
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("abcb", "abcb"), 1);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);

    struct Case {
        int index, count;
        const char* out;
    };
    // An index below 1 counts as 1 and does not shorten the count: {-5, 2} still gives "ab". The
    // cases with 2147483647 would overflow an int if index and count were simply added.
    const Case cases[] = {
        {1, 3, "abc"}, {2, 2, "bc"}, {3, 100, "cde"}, {5, 1, "e"}, {6, 1, ""},
        {0, 2, "ab"},  {-5, 2, "ab"}, {2, 0, ""},      {2, -1, ""}, {1, 2147483647, "abcde"},
        {2147483647, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy("abcde", c.index, c.count), c.out) << c.index << "," << c.count;
    EXPECT_EQ(Copy("", 1, 1), "");
}

TEST(FileNames, SplitAtTheLastSlash) {
    struct Case {
        const char* in;
        const char* path;
        const char* name;
        const char* ext;
        const char* changed;  // ChangeFileExt(in, ".ini")
    };
    // The path keeps its slash, so path and name together give the input again. Only a dot after
    // the last slash starts an extension, which is why "dir.d/name" has none. In "/.profile" the
    // whole name is the extension, so changing it leaves "/.ini".
    const Case cases[] = {
        {"/opt/kvx5/KVX5", "/opt/kvx5/", "KVX5", "", "/opt/kvx5/KVX5.ini"},
        {"/opt/kvx5/KVX5.exe", "/opt/kvx5/", "KVX5.exe", ".exe", "/opt/kvx5/KVX5.ini"},
        {"a.b.c", "", "a.b.c", ".c", "a.b.ini"},
        {"dir.d/name", "dir.d/", "name", "", "dir.d/name.ini"},
        {"dir/", "dir/", "", "", "dir/.ini"},
        {"name.", "", "name.", ".", "name.ini"},
        {"/.profile", "/", ".profile", ".profile", "/.ini"},
        {"", "", "", "", ".ini"},
        {"pmvDoc/説明書.pdf", "pmvDoc/", "説明書.pdf", ".pdf", "pmvDoc/説明書.ini"},
        // "表" is 95 5C: a backslash as trail byte is no separator here.
        {"表/表.txt", "表/", "表.txt", ".txt", "表/表.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
        EXPECT_EQ(ChangeFileExt(c.in, ".ini"), c.changed) << c.in;
    }
    EXPECT_EQ(ChangeFileExt("a/b.txt", ""), "a/b");
}

// Fixes the local zone and one moment in it, so that the expected texts hold on a machine in any
// zone.
class FormatDateTimeTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Remembers whether the variable was set at all, as an empty value and an absent one are
        // restored differently. The text is copied because setenv may make the pointer from getenv
        // invalid.
        hadTz_ = tz != nullptr;
        if (hadTz_) oldTz_ = tz;
        // The sign in a POSIX zone counts westward, so JST-9 lies nine hours ahead of UTC. tzset
        // makes the C library take up the change.
        setenv("TZ", "JST-9", 1);
        tzset();
        // 2024-03-05 07:08:09 in JST
        std::tm tm{};
        // Years count from 1900 and months from 0, so 124 and 2 mean March 2024.
        tm.tm_year = 124;
        tm.tm_mon = 2;
        tm.tm_mday = 5;
        tm.tm_hour = 7;
        tm.tm_min = 8;
        tm.tm_sec = 9;
        tm.tm_isdst = -1;
        t_ = std::mktime(&tm);
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::time_t t_ = 0;

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(FormatDateTimeTest, WritesTheFieldsInLocalTime) {
    // This is 22:08:09 UTC on the day before. Had the zone stayed at UTC, mktime would have given
    // 32400 more.
    ASSERT_EQ(t_, 1709590089);  // the local zone really is used
    struct Case {
        const char* fmt;
        const char* out;
    };
    // Outside quotes, m means the month unless it follows an hour field: "hh:mm" ends in 08, "mm
    // hh" starts with 03. Quoted letters are copied as they are.
    const Case cases[] = {
        {"yyyymmdd", "20240305"},
        {"yyyy/mm/dd", "2024/03/05"},
        {"yy/m/d", "24/3/5"},
        {"hh:nn:ss", "07:08:09"},
        {"h:n:s", "7:8:9"},
        {"hh:mm", "07:08"},         // m after h is the minute
        {"mm hh", "03 07"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"yyyy'mm'dd", "2024mm05"},
        {"\"d\"d", "d5"},
        {"yyyy年mm月dd日", "2024年03月05日"},  // 年 ends in an "N" byte
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, t_), c.out) << c.fmt;
}

}  // namespace
