// Text-mode files: line ends on disk, fgets-style reading and its limit, and
// what cannot be opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "os/textfile.h"
#include "tempdir.h"

namespace {

// Every line ReadLine gives with the given size, until the end.
std::vector<std::string> Lines(const std::string& path, int size) {
    // A failed open is recorded but does not end the helper; ReadLine then gives nothing and the
    // result is empty.
    os::TextFile f;
    EXPECT_TRUE(f.Open(path));
    std::vector<std::string> out;
    std::string line;
    while (f.ReadLine(line, size)) out.push_back(line);
    return out;
}

using Lns = std::vector<std::string>;

TEST(TextFile, TextModeWritesEveryLineFeedAsCrLf) {
    // Only the line feed is changed: the lone CR stays as it is, and an empty line becomes a CR LF
    // of its own.
    EXPECT_EQ(os::TextModeBytes("one\ntwo\n\nCR\ralone\n"), "one\r\ntwo\r\n\r\nCR\ralone\r\n");
    EXPECT_EQ(os::TextModeBytes("no line end"), "no line end");
}

TEST(TextFile, ReadsLinesAsTheRuntimeDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        int size;
        Lns lines;
    };
    // The size includes one byte for the end of the string, as with fgets, so 4 lets three bytes
    // through.
    const Case cases[] = {
        {"CR LF and bare LF both end a line", "a\r\nb\nc\r\n", 100, {"a\n", "b\n", "c\n"}},
        {"a lone CR stays", "a\rb\r\n\r", 100, {"a\rb\n", "\r"}},
        {"an empty line is one LF", "\r\n\r\nx", 100, {"\n", "\n", "x"}},
        {"the last line without line end", "ab\r\ncd", 100, {"ab\n", "cd"}},
        {"at most size-1 bytes; the rest is the next line", "abcdefg\r\n", 4, {"abc", "def", "g\n"}},
        {"CR LF at the limit counts as one byte", "abc\r\nd\n", 5, {"abc\n", "d\n"}},
        {"the limit falls just before CR LF", "abc\r\nd\n", 4, {"abc", "\n", "d\n"}},
        {"NUL bytes are kept", std::string("a\0b\n", 4), 100, {std::string("a\0b\n", 4)}},
        {"an empty file has no line", "", 100, {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "r.txt";
        WriteFileBytes(path, c.bytes);
        // CR LF becomes LF before it is counted: with size 5, abc and its line end make four bytes
        // and fit, while with size 4 the line end is left over and comes as a line of its own.
        EXPECT_EQ(Lines(path, c.size), c.lines);
    }
}

TEST(TextFile, ReadLineDropRestUsesUpTheWholeLine) {
    TempDir dir;
    std::string path = dir / "r.txt";
    WriteFileBytes(path, "abcdefg\r\nshort\r\nlast");
    os::TextFile f;
    ASSERT_TRUE(f.Open(path));
    std::string line;
    // The limit keeps abc, and defg goes with its line end, so the next call begins at short and
    // not at def.
    ASSERT_TRUE(f.ReadLineDropRest(line, 4));
    EXPECT_EQ(line, "abc");
    ASSERT_TRUE(f.ReadLineDropRest(line, 10));
    EXPECT_EQ(line, "short\n");
    // Here the dropped rest ends with the file instead of a line end, and nothing is left to read.
    ASSERT_TRUE(f.ReadLineDropRest(line, 3));
    EXPECT_EQ(line, "la");
    EXPECT_FALSE(f.ReadLine(line, 10));
}

TEST(TextFile, WhatCannotBeOpenedFailsAtOnce) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // A pipe without a partner would block a plain open.
    for (const std::string& path : {std::string(), dir / "missing", dir / "folder", dir / "pipe"}) {
        SCOPED_TRACE(path);
        os::TextFile f;
        EXPECT_FALSE(f.Open(path));
        EXPECT_FALSE(f.IsOpen());
        std::string line = "x";
        EXPECT_FALSE(f.ReadLine(line, 10));
    }
    // A failed open must not create the file it was asked for.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
