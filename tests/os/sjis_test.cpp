// The one conversion between Shift-JIS and UTF-8: one "?" per character the
// other side cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "os/paths.h"
#include "os/sjis.h"

namespace {

// Tables of input and expected output cover each direction of the conversion, and then its use on
// file names. Plain literals hold the Shift-JIS side, so the build must use Shift-JIS as its
// execution character set; u8 literals passed through U8 hold the UTF-8 side. KeepPath leaves a
// record that NativePath consults later, so the order of those calls affects the result.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Sjis, FromUtf8OneQuestionMarkPerCharacter) {
    struct Case {
        const char* name;
        std::string utf8, sjis;
    };
    // A literal such as the one for the wave dash is split after \x60, because a hex escape would
    // otherwise take the digits 2024 as its own.
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"kanji and kana", U8(u8"資料あｱ"), "資料あｱ"},
        {"two-byte character Shift-JIS lacks", U8(u8"café"), "caf?"},
        {"three-byte character", U8(u8"a\u20ACb"), "a?b"},
        {"four-byte character", U8(u8"\U00020BB7野家"), "?野家"},
        {"two emoji", U8(u8"\U0001F600\U0001F600"), "??"},
        {"a combining mark is a character of its own", U8(u8"e\u0301"), "e?"},
        {"wave dash", U8(u8"資料\u301C2024"), "資料\x81\x60" "2024"},
        {"fullwidth tilde", U8(u8"\uFF5E"), "\x81\x60"},
        {"a continuation byte alone", "a\x80z", "a?z"},
        {"a lead byte without its continuation", "\xE3\x81z", "?z"},
        {"cut off at the end", "ab\xE3\x81", "ab?"},
        {"bytes that begin no character", "\xC0\xAF\xFF", "???"},
    };
    // Broken input is counted by piece: E3 81 before z is one character cut short and gives one
    // mark, while none of C0, AF and FF begins a character, so they give three.
    for (const Case& c : cases) EXPECT_EQ(os::SjisFromUtf8(c.utf8), c.sjis) << c.name;
}

TEST(Sjis, ToUtf8OneQuestionMarkPerByteThatBeginsNoCharacter) {
    struct Case {
        const char* name;
        std::string sjis, utf8;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"kanji, kana and half-width kana", "資料あｱ", U8(u8"資料あｱ")},
        {"0x8160 reads as the fullwidth tilde", "\x81\x60", U8(u8"\uFF5E")},
        {"a lead byte at the end", "ab\x82", "ab?"},
        {"a lead byte before a byte that ends no character", "\x82\x20z", "? z"},
        {"a byte that is no character", "a\xA0z", "a?z"},
    };
    // A lead byte whose partner does not fit costs only itself: from 0x82 0x20 z come a mark, the
    // space and z.
    for (const Case& c : cases) EXPECT_EQ(os::Utf8FromSjis(c.sjis), c.utf8) << c.name;
}

// File names take the same conversion both ways.
TEST(Sjis, PathsConvertAsText) {
    const std::string latin = U8(u8"/tmp/café/M\u00FCller.Csv"), japanese = U8(u8"/tmp/データ/表.Csv");
    EXPECT_EQ(os::SjisPath(latin), "/tmp/caf?/M?ller.Csv");
    EXPECT_EQ(os::NativePath("/tmp/データ/表.Csv"), japanese);
}

}  // namespace

namespace {

// A path whose name does not convert back keeps its own bytes, for itself and
// for the paths made from it: another extension, another name in its folders.
TEST(Sjis, AKeptPathComesBackAsItsOwnBytes) {
    const std::string folder = U8(u8"/tmp/k/資料\u301C2024"), name = U8(u8"/M\u00FCller");
    const std::string text = os::KeepPath(folder + name + ".Csv");
    ASSERT_EQ(text, "/tmp/k/資料\x81\x60" "2024/M?ller.Csv") << "the text is Shift-JIS";
    struct Case {
        std::string sjis, native;
    };
    // The closest kept part decides. The same stem brings back the kept name under any extension,
    // another name in the folder brings back only the folder, and in an unknown folder M?ller
    // keeps its question mark.
    const Case cases[] = {
        {text, folder + name + ".Csv"},
        {"/tmp/k/資料\x81\x60" "2024/M?ller.VX5", folder + name + ".VX5"},
        {"/tmp/k/資料\x81\x60" "2024/M?ller", folder + name},
        {"/tmp/k/資料\x81\x60" "2024/表.Csv", folder + U8(u8"/表.Csv")},
        {"/tmp/k/資料\x81\x60" "2024", folder},
        {"/tmp/k/資料\x81\x60" "2024/sub/a?.Csv", folder + "/sub/a?.Csv"},
        {"/tmp/other/M?ller.Csv", "/tmp/other/M?ller.Csv"},
        {"relative/資料", U8(u8"relative/資料")},
    };
    for (const Case& c : cases) EXPECT_EQ(os::NativePath(c.sjis), c.native) << c.sjis;

    // A later choice of the same text wins.
    const std::string tilde = U8(u8"/tmp/k/資料\uFF5E2024/M?ller.Csv");
    // This path shares its Shift-JIS text with the one kept above, but the question mark in its
    // name is a real one. The lookup that follows must therefore give the tilde folder and no ü.
    EXPECT_EQ(os::KeepPath(tilde), "/tmp/k/資料\x81\x60" "2024/M?ller.Csv");
    EXPECT_EQ(os::NativePath("/tmp/k/資料\x81\x60" "2024/M?ller.VX5"), U8(u8"/tmp/k/資料\uFF5E2024/M?ller.VX5"));
}

}  // namespace
