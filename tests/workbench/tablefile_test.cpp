// The table file through the real Open and Save handlers: the bytes written,
// the reader's fields, forms, limits and conversion errors, the header
// question, the analysis-log echo, and the layout file beside the table.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "os/paths.h"
#include "qt_driver.h"
#include "refusing_folder.h"
#include "tool_fixture.h"

namespace {

// The pattern fields of an empty record: a hex digit for the pattern number, then High in five
// digits and Width in six. Patterns({}) gives the same text.
const std::string kZeroPatterns =
    "Twp:0:00000 000000,Twp:1:00000 000000,Twp:2:00000 000000,Twp:3:00000 000000,"
    "Twp:4:00000 000000,Twp:5:00000 000000,Twp:6:00000 000000,Twp:7:00000 000000,"
    "Twp:8:00000 000000,Twp:9:00000 000000,Twp:A:00000 000000,Twp:B:00000 000000,"
    "Twp:C:00000 000000,Twp:D:00000 000000,Twp:E:00000 000000,Twp:F:00000 000000,";
// Twc is Carry, Twb DataBits, Twr RepeatBit, each Twp one pair of High and Width, and Twd the
// symbols. With DataBits 0, Twd has no digits, but its comma stays.
const std::string kEmptyRecord = "Twc:000,Twb:000,Twr:000," + kZeroPatterns + "Twd:,";
// Sixteen characters and a CR LF; the header question test counts with this length.
const std::string kHeader = "K-VX6 Table File\r\n";

// The sixteen pattern fields with the given ones filled ("HHHHH WWWWWW").
std::string Patterns(const std::map<int, std::string>& filled) {
    std::string s;
    for (int k = 0; k < 16; ++k) {
        auto it = filled.find(k);
        // %X turns pattern number 10 into "A", and a number missing from the map gets zeros. Every
        // field, the last included, ends in a comma.
        s += Format("Twp:%X:", k) + (it == filled.end() ? "00000 000000" : it->second) + ",";
    }
    return s;
}

// A row line of the file with the record fields that follow the text cells.
std::string RowLine(int n, const std::string& cells, const std::string& record = kEmptyRecord) {
    // The caller gives the cells with a comma after each one, so ",,,," is a row of four empty
    // texts. RowLine(2, "B,,,,") starts with "[002],B,,,,Twc:000,".
    return Format("[%03d],", n) + cells + record + "\r\n";
}

// Row 2 of several tests: texts with blanks around them, three symbols.
const std::string kSampleRecord =
    "Twc:380,Twb:003,Twr:002," + Patterns({{0, "00560 001125"}, {15, "99999 999999"}}) + "Twd:1233,";

// The same values as kSampleRecord in their binary form; the two have to be changed together.
WaveInfo SampleRecord() {
    WaveInfo w;
    w.Carry = 380;
    w.DataBits = 3;
    w.RepeatBit = 2;
    w.High[0] = 560;
    w.Width[0] = 1125;
    w.High[15] = 99999;
    w.Width[15] = 999999;
    w.Pcode[0] = 1;
    w.Pcode[1] = 2;
    w.Pcode[2] = 3;
    return w;
}

// The sample as it reads back: the repeated last digit lands after the three.
WaveInfo SampleRead() {
    WaveInfo w = SampleRecord();
    // The file holds "Twd:1233" for three symbols. DataBits stays 3, so the extra 3 lies just
    // behind the counted symbols.
    w.Pcode[3] = 3;
    return w;
}

// rfind with position 0 tries the start of the text alone, so a long file is not searched through.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Whether this process still holds the file open.
bool HeldOpen(const std::string& path) {
    // Linux lists the open files of a process here as links to their paths. The error code keeps
    // an entry that has meanwhile vanished from throwing; its empty path then matches nothing.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == path) return true;
    }
    return false;
}

// Compares field by field, so that a failure names the field and its value. For the 4096 symbols
// it reports the first difference and stops.
void ExpectRecord(const WaveInfo& got, const WaveInfo& want) {
    EXPECT_EQ(got.Carry, want.Carry);
    EXPECT_EQ(got.DataBits, want.DataBits);
    EXPECT_EQ(got.RepeatBit, want.RepeatBit);
    EXPECT_EQ(std::vector<int>(got.High, got.High + 16), std::vector<int>(want.High, want.High + 16));
    EXPECT_EQ(std::vector<int>(got.Width, got.Width + 16), std::vector<int>(want.Width, want.Width + 16));
    for (int i = 0; i < 4096; ++i)
        if (got.Pcode[i] != want.Pcode[i]) {
            ADD_FAILURE() << "Pcode[" << i << "] is " << int(got.Pcode[i]) << ", not " << int(want.Pcode[i]);
            break;
        }
}

// The tests go through the real menu handlers: Choose prepares the answer to the file dialog, and
// Open and Save click the menu item. What is left is read from the file, the grid, WaveTable and
// the panels.
class TableFileTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Starts each test with empty records, because Save writes all seventy rows, including
        // those a test does not fill.
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
        StartTool();
        grid = frmMain->sGrid;
    }

    std::string Path(const std::string& name) const { return dir / name; }

    // The next file dialog chooses this path and is left with this filter entry.
    void Choose(const std::string& path, int filter) {
        responder.onFileDialog = [this, path, filter](TOpenDialog& d) {
            // What the tool had set is noted before the dialog's answer overwrites it. Path and
            // filter are captured by value, since the dialog runs after Choose has returned.
            shownExt = d.DefaultExt;
            shownFilter = d.FilterIndex;
            d.FileName = path;
            d.FilterIndex = filter;
            return true;
        };
    }
    void Open(const std::string& path, int filter = 2) {
        Choose(path, filter);
        frmMain->mmFileOpen->Click();
        // Without this, a later dialog in the same test would silently get the old path again.
        responder.onFileDialog = nullptr;
    }
    void Save(const std::string& path, int filter = 2) {
        Choose(path, filter);
        frmMain->mmFileSave->Click();
        responder.onFileDialog = nullptr;
    }
    // Opens a file holding these bytes.
    void OpenBytes(const std::string& bytes) {
        WriteFileBytes(Path("t.Csv"), bytes);
        Open(Path("t.Csv"));
    }

    void SetTexts(int r, const std::vector<std::string>& texts) {
        for (int c = 1; c <= 4; ++c) grid->Cells[c][r] = texts[static_cast<size_t>(c - 1)];
    }
    std::vector<std::string> Texts(int r) const {
        std::vector<std::string> t;
        for (int c = 1; c <= 4; ++c) t.push_back(grid->Cells[c][r]);
        return t;
    }
    // ExpectEmptyFrom(1) checks the whole table; with 71 the loop does not run, which suits a file
    // that fills all rows.
    void ExpectEmptyFrom(int first) {
        static const WaveInfo empty{};
        for (int r = first; r <= kTableRows; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(Texts(r), std::vector<std::string>(4));
            ExpectRecord(WaveTable[r - 1], empty);
        }
    }
    // Something in the table, the pane and the panels that a failed read must keep.
    void Prefill() {
        SetTexts(1, {"old", "1", "kept", "yes"});
        WaveTable[0] = SampleRecord();
        frmMain->memoRecv->Lines.Clear();
        frmMain->memoRecv->Lines.Add("received before");
        frmMain->FilePanel()->Text = "/earlier/table.Csv";
        frmLayout->sGrid->Cells[1][1] = "001(F03:W01)";
        frmLayout->sBar->Panels(1)->Text = "/earlier/table.VX5";
        frmMain->dlgSave->FileName = "/earlier/table.Csv";
        // Away from row 1 and column 1, where a successful Open puts the cursor, so that a moved
        // cursor shows.
        grid->SetRow(5);
        grid->SetCol(3);
    }
    // The file panel is left out on purpose: a failed read empties it and a cancelled dialog keeps
    // it, so each test checks it on its own.
    void ExpectPrefillKept() {
        EXPECT_EQ(Texts(1), (std::vector<std::string>{"old", "1", "kept", "yes"}));
        ExpectRecord(WaveTable[0], SampleRecord());
        EXPECT_EQ(frmMain->memoRecv->Lines.Items(), std::vector<std::string>{"received before"});
        EXPECT_EQ(frmLayout->sGrid->Cells[1][1].str(), "001(F03:W01)");
        EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), "/earlier/table.VX5");
        EXPECT_EQ(frmMain->dlgSave->FileName, "/earlier/table.Csv");
        EXPECT_EQ(grid->Row(), 5);
        EXPECT_EQ(grid->Col(), 3);
        EXPECT_FALSE(frmLayout->Visible());
    }

    TStringGrid* grid = nullptr;
    std::string shownExt;
    int shownFilter = 0;
};

TEST_F(TableFileTest, SaveWritesTheHeaderAndSeventyRowLinesByteForByte) {
    // Blanks, a tab and a control character at the ends of the texts. The file must hold "380",
    // "3" and "ok", while the blank inside "TV power" stays.
    SetTexts(2, {" 380 ", "\t3", "TV power", "ok \x01"});
    WaveTable[1] = SampleRecord();
    frmMain->NoticePanel()->Text = "sendLen:5 ResultLen:2";
    // Planted values that differ from the expected ones, so that the checks on shownExt and
    // shownFilter prove the handler sets both before the dialog opens.
    frmMain->dlgSave->FilterIndex = 4;
    frmMain->dlgSave->DefaultExt = "";

    Save(Path("remo.Csv"));

    EXPECT_EQ(shownExt, "Csv");
    EXPECT_EQ(shownFilter, 2) << "filter entry 2 is selected before every showing";
    const std::string emptyRow5 = "[005],,,,," + kEmptyRecord;
    // The length adds up from "[005]," with four commas (10), three number fields of 8 (24),
    // sixteen pattern fields of 19 (304) and "Twd:," (5).
    EXPECT_EQ(emptyRow5.size(), 343u);
    std::string want = kHeader;
    for (int r = 1; r <= kTableRows; ++r)
        want += r == 2 ? RowLine(2, "380,3,TV power,ok,", kSampleRecord) : RowLine(r, ",,,,");
    EXPECT_EQ(ReadFileBytes(Path("remo.Csv")), want);
    EXPECT_NE(want.find("\r\n" + emptyRow5 + "\r\n"), std::string::npos);
    EXPECT_EQ(grid->Cells[1][2].str(), " 380 ") << "the grid keeps its untrimmed text";
    // A finished save names the file in one panel and clears the notice planted above in the
    // other.
    EXPECT_EQ(frmMain->FilePanel()->Text(), Path("remo.Csv"));
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "");
    EXPECT_TRUE(StartsWith(ReadFileBytes(Path("remo.VX5")), "K-VX5 Layout File : remo.VX5\r\n"));
    EXPECT_EQ(responder.Count("box"), 0);
}

TEST_F(TableFileTest, WriterFormatsNumbersAndBoundsTheSymbolCount) {
    struct Case {
        const char* name;
        WaveInfo w;
        std::string record;
    };
    std::vector<Case> cases;
    {
        WaveInfo w;
        w.Carry = 1000;
        w.DataBits = 4;
        // The minimum width of three counts the sign: -5 is written as -05, and 1000 simply takes
        // four places. The four symbols 15, 0, 10, 1 become F0A1, an even count that needs no
        // repeated digit.
        w.RepeatBit = -5;
        w.High[10] = 7;
        w.Width[10] = 12;
        w.Pcode[0] = 15, w.Pcode[1] = 0, w.Pcode[2] = 10, w.Pcode[3] = 1;
        cases.push_back({"wide, negative and even", w,
                         "Twc:1000,Twb:004,Twr:-05," + Patterns({{10, "00007 000012"}}) + "Twd:F0A1,"});
    }
    {
        WaveInfo w;
        w.DataBits = -3;
        w.Pcode[0] = 1;
        cases.push_back({"a negative count writes no symbol", w, "Twc:000,Twb:-03,Twr:000," + kZeroPatterns + "Twd:,"});
    }
    {
        WaveInfo w;
        // The count goes into the file as it stands, but the digits stop at the 4096 that Pcode
        // holds.
        w.DataBits = 5000;
        for (int i = 0; i < 4096; ++i) w.Pcode[i] = static_cast<std::uint8_t>(i % 16);
        std::string digits;
        for (int i = 0; i < 4096; ++i) digits += "0123456789ABCDEF"[i % 16];
        cases.push_back({"more than the record holds writes its 4096 symbols", w,
                         "Twc:000,Twb:5000,Twr:000," + kZeroPatterns + "Twd:" + digits + ","});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveTable[0] = c.w;
        Save(Path("w.Csv"));
        // The expected start runs on to "[002],", so the row must end exactly where it should; a
        // digit too many would fail.
        EXPECT_TRUE(StartsWith(ReadFileBytes(Path("w.Csv")), kHeader + RowLine(1, ",,,,", c.record) + "[002],"));
    }
}

TEST_F(TableFileTest, SaveThenOpenGivesEveryRowBack) {
    std::vector<WaveInfo> recs(kTableRows);
    for (int r = 1; r <= kTableRows; ++r) {
        WaveInfo& w = recs[static_cast<size_t>(r - 1)];
        w.Carry = r == 70 ? 1000 : 300 + r;
        // Gives counts from 0 to 40, odd and even: row 1 has 7 symbols and row 41 has none.
        w.DataBits = (r * 7) % 41;
        w.RepeatBit = r == 70 ? -5 : r % 4;
        for (int k = 0; k < 16; ++k) {
            // The remainders keep High within the five digits and Width within the six of a
            // pattern field, and make the values differ from row to row.
            w.High[k] = (r * 3001 + k * 7) % 100000;
            w.Width[k] = (r * 97711 + k * 13) % 1000000;
        }
        for (int i = 0; i < w.DataBits; ++i) w.Pcode[i] = static_cast<std::uint8_t>((i * r + 5) % 16);
        WaveTable[r - 1] = w;
        // Blanks and a tab at the ends must be gone after reading. The two bytes in Result are one
        // Shift-JIS character and have to come back unchanged.
        SetTexts(r, {" C" + std::to_string(r), "F" + std::to_string(r) + "\t", "comment " + std::to_string(r),
                     "\x82\xa0 R" + std::to_string(r) + " "});
    }
    frmLayout->sGrid->Cells[2][1] = "012(F03:W01)";
    frmLayout->sGrid->Cells[8][15] = "070(F01:W09)";
    Save(Path("all.Csv"));

    // With table and layout emptied first, whatever Open shows must come from the files and not
    // from the saving half of the test.
    frmMain->mmCleate->Click();
    ExpectEmptyFrom(1);
    ASSERT_EQ(frmLayout->sGrid->Cells[2][1].str(), "");
    grid->SetRow(9);
    grid->SetCol(3);
    frmMain->dlgSave->FileName = "";
    ASSERT_FALSE(frmLayout->Visible());

    Open(Path("all.Csv"));

    EXPECT_EQ(shownExt, "Csv");
    EXPECT_EQ(shownFilter, 2);
    // The dialog lets a missing name through, and the Open handler then gives the reason itself.
    EXPECT_FALSE(frmMain->dlgOpen->Options & ofFileMustExist);
    for (int r = 1; r <= kTableRows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(Texts(r), (std::vector<std::string>{"C" + std::to_string(r), "F" + std::to_string(r),
                                                      "comment " + std::to_string(r),
                                                      "\x82\xa0 R" + std::to_string(r)}));
        WaveInfo want = recs[static_cast<size_t>(r - 1)];
        // An odd count is written with its last digit repeated, and the reader stores that digit
        // too. Row 1 has 7 symbols, the last being 11, so Pcode[7] also reads back as 11.
        if (want.DataBits % 2) want.Pcode[want.DataBits] = want.Pcode[want.DataBits - 1];
        ExpectRecord(WaveTable[r - 1], want);
    }
    EXPECT_EQ(frmMain->FilePanel()->Text(), Path("all.Csv"));
    EXPECT_EQ(frmMain->dlgSave->FileName, Path("all.Csv")) << "the next Save proposes the opened file";
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Tag, 0) << "row mode";
    EXPECT_EQ(frmLayout->sGrid->Cells[2][1].str(), "012(F03:W01)");
    EXPECT_EQ(frmLayout->sGrid->Cells[8][15].str(), "070(F01:W09)");
    EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), Path("all.VX5"));
    EXPECT_TRUE(frmLayout->Visible()) << "a hidden layout window is shown";
    EXPECT_EQ(responder.Count("box"), 0);

    // With the layout window showing, Open leaves it so.
    Open(Path("all.Csv"));
    EXPECT_TRUE(frmLayout->Visible());

    const char* shots = std::getenv("KVX5_SCREENSHOT_DIR");
    // Pictures are taken only when the environment names a folder for them; otherwise the test
    // ends with the checks above.
    if (shots) {
        frmMain->Show();
        EXPECT_TRUE(SaveScreenshot(*frmMain, std::string(shots) + "/tablefile-opened.png"));
        EXPECT_TRUE(SaveScreenshot(*frmLayout, std::string(shots) + "/layoutfile-opened.png"));
    }
}

TEST_F(TableFileTest, CellTextsThatLookLikeFieldsAreNotReadBack) {
    // Written as "380,3,TV, power,mine,". The first four fields go to the four texts by their
    // place, so " power" becomes Result. "mine" is the fifth and has no known prefix, so it is
    // skipped.
    SetTexts(1, {"380", "3", "TV, power", "mine"});
    SetTexts(2, {"380", "3", "TV", "Twr:7 pressed"});
    WaveTable[0] = SampleRecord();
    WaveTable[1] = SampleRecord();
    Save(Path("c.Csv"));
    Open(Path("c.Csv"));

    EXPECT_EQ(Texts(1), (std::vector<std::string>{"380", "3", "TV", " power"}))
        << "the comma splits Comments; the row's own Result is lost";
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"380", "3", "TV", ""})) << "a Result with a prefix";
    ExpectRecord(WaveTable[0], SampleRead());
    // RepeatBit must be 2, from the record's own Twr:002, and not the 7 in the Result text that
    // looks like the same field.
    ExpectRecord(WaveTable[1], SampleRead());
}

TEST_F(TableFileTest, OddAndZeroSymbolCounts) {
    WaveTable[0] = SampleRecord();
    WaveTable[1] = SampleRecord();
    // The symbols are still in the record, but with a count of 0 none is written, so after the
    // Open below Pcode[0] is 0.
    WaveTable[1].DataBits = 0;
    Save(Path("d.Csv"));
    std::string bytes = ReadFileBytes(Path("d.Csv"));
    EXPECT_NE(bytes.find(",Twd:1233,\r\n[002]"), std::string::npos);
    EXPECT_NE(bytes.find(",Twd:,\r\n[003]"), std::string::npos);

    Open(Path("d.Csv"));
    EXPECT_EQ(WaveTable[0].DataBits, 3);
    EXPECT_EQ((std::vector<int>(WaveTable[0].Pcode, WaveTable[0].Pcode + 5)), (std::vector<int>{1, 2, 3, 3, 0}));
    EXPECT_EQ(WaveTable[1].DataBits, 0);
    EXPECT_EQ(WaveTable[1].Pcode[0], 0);
}

// Row lines are read whole, however long: a long code or long cells keep
// every byte, and the rows after them are read.
TEST_F(TableFileTest, LongRowLinesAreReadWhole) {
    WaveInfo w;
    w.Carry = 380;
    w.DataBits = 700;
    // The values run from 1 to 15 and leave out 0, so a symbol lost on the way shows as a zero.
    // The even count of 700 needs no repeated digit, and w can be compared as it is.
    for (int i = 0; i < 700; ++i) w.Pcode[i] = static_cast<std::uint8_t>(1 + i % 15);
    WaveTable[0] = SampleRecord();
    WaveTable[2] = w;
    // An ordinary row after the long one shows that the reader finds the start of the next line
    // again.
    WaveTable[3] = SampleRecord();
    SetTexts(4, {"380", "", "", ""});
    Save(Path("long.Csv"));
    Open(Path("long.Csv"));

    ExpectRecord(WaveTable[0], SampleRead());
    ExpectRecord(WaveTable[2], w);
    ExpectRecord(WaveTable[3], SampleRead());
    EXPECT_EQ(grid->Cells[1][4].str(), "380");

    // The row label takes 6 bytes, so the first text ends at byte 1023 of its line. The line has
    // no record fields at all, and row 2 must still be found behind it.
    OpenBytes(kHeader + std::string("[001],") + std::string(1017, 'A') + ",,,,\r\n" + RowLine(2, "B,,,,"));
    EXPECT_EQ(grid->Cells[1][1].str(), std::string(1017, 'A'));
    EXPECT_EQ(grid->Cells[1][2].str(), "B");
}

// What the tool writes at the limits of what it holds opens again the same:
// cells as long as the cell editor takes, every symbol of the record, and
// numbers at their ends; saved again, the file is byte for byte the same.
TEST_F(TableFileTest, TheLongestRowsSaveAndOpenTheSame) {
    const std::string longest = [] {
        std::string s;
        // The limit counts characters, not bytes; size() of this text is larger, since each
        // character takes more than one byte.
        for (int i = 0; i < 32767; ++i) s += "漢";
        return s;
    }();
    std::vector<WaveInfo> recs(kTableRows);
    for (int r = 1; r <= kTableRows; ++r) {
        WaveInfo& w = recs[static_cast<size_t>(r - 1)];
        // The smallest int is written as a difference because the literal 2147483648 does not fit
        // an int.
        w.Carry = r % 2 ? 2147483647 : -2147483647 - 1;
        w.DataBits = r % 2 ? 4096 : 4095;
        w.RepeatBit = r;
        for (int k = 0; k < 16; ++k) {
            w.High[k] = 99999 - k;
            w.Width[k] = 999999 - k;
        }
        for (int i = 0; i < 4096; ++i) w.Pcode[i] = static_cast<std::uint8_t>((i + r) % 16);
        // With 4095 symbols the repeated digit falls on Pcode[4095], the last place there is.
        // Setting it here makes the record equal to what is read back, so the second save can
        // match the first.
        if (w.DataBits % 2) w.Pcode[w.DataBits] = w.Pcode[w.DataBits - 1];
        WaveTable[r - 1] = w;
        // The first, a middle and the last row get the longest texts; the others stay short, so a
        // shift between rows would show.
        if (r == 1 || r == 35 || r == 70) SetTexts(r, {longest, longest, longest, longest});
        else SetTexts(r, {std::to_string(r), "", "", ""});
    }
    Save(Path("max.Csv"));
    const std::string written = ReadFileBytes(Path("max.Csv"));
    // A lower bound from the symbols of seventy rows and the twelve long cells, to be sure that
    // the file really holds the large data.
    ASSERT_GT(written.size(), 70u * 4096u + 3u * 4u * longest.size());

    frmMain->mmCleate->Click();
    Open(Path("max.Csv"));
    for (int r = 1; r <= kTableRows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const bool wide = r == 1 || r == 35 || r == 70;
        EXPECT_EQ(grid->Cells[1][r].str().size(), wide ? longest.size() : std::to_string(r).size());
        // Compared as a bool, so that a failure prints true or false and not the long texts; the
        // file comparison at the end does the same.
        EXPECT_EQ(Texts(r) == std::vector<std::string>(4, longest), wide);
        ExpectRecord(WaveTable[r - 1], recs[static_cast<size_t>(r - 1)]);
    }
    Save(Path("again.Csv"));
    EXPECT_TRUE(ReadFileBytes(Path("again.Csv")) == written) << "saved again, the file differs";
}

TEST_F(TableFileTest, WhereTheReadingEnds) {
    struct Case {
        const char* name;
        std::string rows;
        int filled;  // rows 1..filled hold "R<n>" in Carry
    };
    std::string seventyOne;
    // The labels run from 101 to 171, so rows that land in 1 to 70 can only have been placed by
    // their order.
    for (int n = 1; n <= 71; ++n) seventyOne += RowLine(100 + n, "R" + std::to_string(n) + ",,,,");
    const Case cases[] = {
        {"an empty line between row lines", RowLine(1, "R1,,,,") + "\r\n" + RowLine(3, "R3,,,,"), 1},
        {"a line that does not begin with [", RowLine(1, "R1,,,,") + RowLine(2, "R2,,,,") + " [003],R3,,,,\r\n", 2},
        {"the 71st row line is ignored; the numbers do not place the rows", seventyOne, 70},
        {"bare line feeds", "[001],R1,,,,\n[002],R2,,,,\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the rows of the case before, so that the rows expected to be empty do not depend
        // on it.
        frmMain->mmCleate->Click();
        OpenBytes(kHeader + c.rows);
        for (int r = 1; r <= c.filled; ++r) ASSERT_EQ(grid->Cells[1][r].str(), "R" + std::to_string(r)) << "row " << r;
        ExpectEmptyFrom(c.filled + 1);
        EXPECT_EQ(frmMain->FilePanel()->Text(), Path("t.Csv"));
    }
}

TEST_F(TableFileTest, TheLastLineWithoutItsLineEndKeepsItsLastByte) {
    // The file ends with the comma of Twd and no CR LF. Both symbols must arrive, so the missing
    // line end must not cost a digit.
    OpenBytes(kHeader + RowLine(1, "A,,,,") + "[002],B,,,,Twc:380,Twb:002,Twr:000," + kZeroPatterns + "Twd:12,");
    EXPECT_EQ(grid->Cells[1][2].str(), "B");
    EXPECT_EQ(WaveTable[1].Carry, 380);
    EXPECT_EQ(WaveTable[1].DataBits, 2);
    EXPECT_EQ((std::vector<int>(WaveTable[1].Pcode, WaveTable[1].Pcode + 3)), (std::vector<int>{1, 2, 0}));
}

TEST_F(TableFileTest, ALineWithoutItsFinalCommaLosesTheLastByte) {
    OpenBytes(kHeader + "[001],A,,,,Twc:380,Twb:002,Twr:000," + kZeroPatterns + "Twd:12\r\n");
    EXPECT_EQ((std::vector<int>(WaveTable[0].Pcode, WaveTable[0].Pcode + 2)), (std::vector<int>{1, 0}));
}

TEST_F(TableFileTest, TheOlderTwoDigitForm) {
    const std::string tail = "Twb:004,Twr:001," + Patterns({{0, "00560 001125"}}) + "Twd:0110,\r\n";
    // In this form the label has two digits and three texts follow, without a Result. The fourth
    // field is then Carry, whatever its prefix: "Twx:455" gives 455.
    OpenBytes(kHeader + "[01],380,3,TV,Twc:380," + tail + "[02],A,B,C,Twx:455," + tail);
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"380", "3", "TV", ""}));
    EXPECT_EQ(WaveTable[0].Carry, 380);
    EXPECT_EQ(WaveTable[0].DataBits, 4);
    EXPECT_EQ(WaveTable[0].RepeatBit, 1);
    EXPECT_EQ(WaveTable[0].High[0], 560);
    EXPECT_EQ(WaveTable[0].Width[0], 1125);
    EXPECT_EQ((std::vector<int>(WaveTable[0].Pcode, WaveTable[0].Pcode + 4)), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"A", "B", "C", ""}));
    EXPECT_EQ(WaveTable[1].Carry, 455) << "the fourth field is Carry by its place";
}

TEST_F(TableFileTest, FieldsInAnyOrderAndLenientNumbers) {
    const std::string rec = "Twd:0aFb,Twr:12x,Twb:,Twc:abc," + Patterns({{10, "00560 001125"}});
    // Row 1 holds numbers that do not convert ("12x", an empty text, "abc"), which count as 0
    // without a message. Row 2 holds odd but valid ones: 0x10 is 16, and leading blanks and a sign
    // are accepted.
    OpenBytes(kHeader + RowLine(1, "A,,,,", rec) + RowLine(2, "B,,,,", "Twc:0x10,Twb:  7,Twr:-2,Twp:a:00001 000002,Twd:,"));
    EXPECT_EQ(responder.Count("box") + responder.Count("exception"), 0) << "no message for numbers that do not convert";
    const WaveInfo& a = WaveTable[0];
    EXPECT_EQ(a.Carry, 0);
    EXPECT_EQ(a.DataBits, 0);
    EXPECT_EQ(a.RepeatBit, 0);
    EXPECT_EQ((std::vector<int>(a.Pcode, a.Pcode + 5)), (std::vector<int>{0, 10, 15, 11, 0})) << "lower-case digits";
    EXPECT_EQ(a.High[10], 560);
    EXPECT_EQ(a.Width[10], 1125);
    const WaveInfo& b = WaveTable[1];
    EXPECT_EQ(b.Carry, 16);
    EXPECT_EQ(b.DataBits, 7);
    EXPECT_EQ(b.RepeatBit, -2);
    EXPECT_EQ(b.High[10], 1) << "a lower-case pattern number";
    EXPECT_EQ(b.Width[10], 2);
}

TEST_F(TableFileTest, AFieldThatDoesNotConvertEndsTheRead) {
    struct Case {
        std::string field;
        std::string message;
    };
    // Unlike the three plain numbers, symbols and pattern fields must convert. Each symbol and
    // pattern number is read as hex with "0x" in front, which the message shows: the G in "12G4"
    // gives '0xG', and a missing pattern number gives '0x'.
    const Case cases[] = {
        {"Twd:12G4", "'0xG' は整数ではありません"},
        {"Twp:G:00560 001125", "'0xG' は整数ではありません"},
        {"Twp:3:0056x 001125", "'0056x' は整数ではありません"},
        {"Twp:3:00560 00112y", "'00112y' は整数ではありません"},
        {"Twp:3", "'' は整数ではありません"},
        {"Twp:", "'0x' は整数ではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        responder.log.clear();
        // The double-click toggles the mode, so it is done only while the mode is off; after the
        // first case it stays on. An empty pane at the end then proves that the broken read did
        // not reach the echo.
        if (frmMain->sBar->Tag == 0) frmMain->sBar->DblClick();  // the echo would follow the read
        Prefill();
        // A good row, one that fails after several valid fields, and another good row that must
        // not be reached.
        WriteFileBytes(Path("bad.Csv"), kHeader + RowLine(1, "A,,,,", kSampleRecord) +
                                            RowLine(2, "B,,,,", "Twc:380,Twb:004,Twp:1:00007 000008," + c.field + ",") +
                                            RowLine(3, "C,,,,", kSampleRecord));
        Open(Path("bad.Csv"));

        ASSERT_EQ(responder.Count("exception"), 1);
        EXPECT_EQ(responder.Last("exception")->text, c.message);
        EXPECT_EQ(grid->Cells[1][1].str(), "A");
        ExpectRecord(WaveTable[0], SampleRead());
        EXPECT_EQ(grid->Cells[1][2].str(), "B") << "fields before the error keep their values";
        EXPECT_EQ(WaveTable[1].Carry, 380);
        EXPECT_EQ(WaveTable[1].High[1], 7);
        if (c.field == "Twd:12G4") {
            // Symbols are stored one at a time: 1 and 2 are in place when G fails, and the 4
            // behind it is not read.
            EXPECT_EQ((std::vector<int>(WaveTable[1].Pcode, WaveTable[1].Pcode + 3)), (std::vector<int>{1, 2, 0}));
        }
        // Row 3 is well formed but stays empty, because the error ends the whole read and not just
        // its row.
        ExpectEmptyFrom(3);
        EXPECT_EQ(frmMain->FilePanel()->Text(), "");
        EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0);
        // Open stops: the cursor, the save name and the layout stay.
        EXPECT_EQ(grid->Row(), 5);
        EXPECT_EQ(frmMain->dlgSave->FileName, "/earlier/table.Csv");
        EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), "/earlier/table.VX5");
        EXPECT_FALSE(frmLayout->Visible());
        EXPECT_FALSE(HeldOpen(Path("bad.Csv"))) << "the file is closed";
    }
}

TEST_F(TableFileTest, AFileWithoutTheHeaderBringsTheQuestion) {
    const std::string question = "K-VX6のテーブルファイルでは有りません。\n強制的に開きますか？";
    struct Case {
        const char* name;
        std::string bytes;
        int answer;  // 0: no question expected
        bool read;
        std::string row1;  // Carry cell of row 1 after a read
    };
    // The header is looked for in the first 254 bytes of the first line: 237 dashes and its 16
    // characters make 253, which is found, while 239 make 255, which is not. That line is used up
    // in either case, so after OK on a file that starts with row R1, the first row read is R2.
    const Case cases[] = {
        {"empty file, Cancel", "", IDCANCEL, false, ""},
        {"empty file, OK", "", IDOK, true, ""},
        {"a row line first, Cancel", RowLine(1, "R1,,,,") + RowLine(2, "R2,,,,"), IDCANCEL, false, ""},
        {"a row line first, OK: it is lost", RowLine(1, "R1,,,,") + RowLine(2, "R2,,,,"), IDOK, true, "R2"},
        {"other text around the header", "Saved by x: K-VX6 Table File v2\r\n" + RowLine(1, "R1,,,,"), 0, true, "R1"},
        {"the header within 254 bytes", std::string(237, '-') + kHeader + RowLine(1, "R1,,,,"), 0, true, "R1"},
        {"the header beyond 254 bytes", std::string(239, '-') + kHeader + RowLine(1, "R1,,,,"), IDOK, true, "R1"},
        {"a long header line is used up whole", kHeader.substr(0, 16) + std::string(400, '-') + "\r\n" + RowLine(1, "R1,,,,"), 0, true, "R1"},
        {"a header of another kind", "K-VX5 Layout File : t.VX5\r\n" + RowLine(1, "R1,,,,"), IDCANCEL, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder.log.clear();
        Prefill();
        // Assigned, not appended, so that no answer left from an earlier case is taken first.
        if (c.answer) responder.answers = {c.answer};
        WriteFileBytes(Path("q.Csv"), c.bytes);
        Open(Path("q.Csv"));

        if (c.answer) {
            ASSERT_EQ(responder.Count("box"), 1);
            const ModalRecord* box = responder.Last("box");
            EXPECT_EQ(box->text, question);
            EXPECT_EQ(box->caption, "警告");
            EXPECT_EQ(box->flags, MB_OKCANCEL);
        } else {
            EXPECT_EQ(responder.Count("box"), 0);
        }
        if (!c.read) {
            ExpectPrefillKept();
            // Cancel keeps the table, but the file panel is already empty by then.
            EXPECT_EQ(frmMain->FilePanel()->Text(), "");
        } else {
            EXPECT_EQ(grid->Cells[1][1].str(), c.row1);
            EXPECT_EQ(frmMain->FilePanel()->Text(), Path("q.Csv"));
            EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0);
        }
        // A successful read shows the layout window, and a later cancelled case expects it hidden.
        frmLayout->Hide();
    }
}

TEST_F(TableFileTest, AnalysisLogModeEchoesTheRowsWithACarry) {
    WaveTable[1] = SampleRecord();
    // Row 4 has a Carry text but an empty record, and it is missing from the echo: the record's
    // number decides, not the cell. Row 7 is echoed although its Carry is -1.
    SetTexts(4, {"380", "", "no record", ""});
    WaveTable[6].Carry = -1;
    Save(Path("e.Csv"));

    frmMain->memoRecv->Lines.Add("old line");
    Open(Path("e.Csv"));
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0) << "outside the mode the pane is emptied, nothing echoed";

    frmMain->sBar->DblClick();
    ASSERT_EQ(frmMain->sBar->Tag, 1);
    Open(Path("e.Csv"));
    // The echo is the record part of the line with a three-digit row label and a blank in front,
    // and without the texts and the final comma.
    EXPECT_EQ(frmMain->memoRecv->Lines.Items(),
              (std::vector<std::string>{
                  "[002] Twc:380,Twb:003,Twr:002," + Patterns({{0, "00560 001125"}, {15, "99999 999999"}}) + "Twd:1233",
                  "[007] Twc:-01,Twb:000,Twr:000," + kZeroPatterns + "Twd:"}));
}

// An Open that cannot open the file names it and the reason, and changes
// nothing but the file panel.
TEST_F(TableFileTest, AnOpenThatFailsNamesTheFileAndTheReason) {
    struct Case {
        std::string name, reason;
    };
    ASSERT_TRUE(std::filesystem::create_directory(Path("folder.Csv")));
    // Opening a pipe for reading normally waits until somebody writes to it, so a tool that did
    // not check the kind of file first would hang the test here.
    ASSERT_EQ(mkfifo(Path("pipe.Csv").c_str(), 0600), 0);
    const Case cases[] = {
        {"missing.Csv", "No such file or directory"},
        {"folder.Csv", "Is a directory"},
        {"pipe.Csv", "Not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder.log.clear();
        Prefill();
        Open(Path(c.name));
        EXPECT_EQ(frmMain->FilePanel()->Text(), "");
        ExpectPrefillKept();
        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, Path(c.name) + " を開けません。\n" + c.reason);
        EXPECT_EQ(responder.Last("box")->caption, "確認");
        EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(responder.Count("exception"), 0);
    }
}

TEST_F(TableFileTest, CancelledDialogsDoNothing) {
    Prefill();
    // No dialog answer is prepared, so both dialogs are shown, as the counts below prove, and left
    // without a choice.
    frmMain->mmFileOpen->Click();
    frmMain->mmFileSave->Click();
    EXPECT_EQ(responder.Count("open"), 1);
    EXPECT_EQ(responder.Count("save"), 1);
    ExpectPrefillKept();
    // Unlike after a failed Open, the file panel keeps its name.
    EXPECT_EQ(frmMain->FilePanel()->Text(), "/earlier/table.Csv");
}

TEST_F(TableFileTest, SaveWithTheBmpEntryIsRefused) {
    // The box offers OK and Cancel, but neither may write: the table and its layout must be
    // missing after both answers.
    for (int answer : {IDOK, IDCANCEL}) {
        responder.log.clear();
        responder.answers = {answer};
        Save(Path("t.Csv"), 3);
        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, "選択されたファイル形式では保存出来ません。");
        EXPECT_EQ(responder.Last("box")->caption, "警告");
        EXPECT_EQ(responder.Last("box")->flags, MB_OKCANCEL);
        EXPECT_FALSE(std::filesystem::exists(Path("t.Csv")));
        EXPECT_FALSE(std::filesystem::exists(Path("t.VX5")));
    }
    // Any other entry writes, whatever the name says.
    Save(Path("t.Bmp"), 4);
    EXPECT_TRUE(StartsWith(ReadFileBytes(Path("t.Bmp")), kHeader));
    EXPECT_TRUE(std::filesystem::exists(Path("t.VX5")));
}

// A failed save names the file and the system's reason, writes neither file
// and leaves the panels as they were.
TEST_F(TableFileTest, ATableThatCannotBeCreatedIsAFailedSave) {
    // A folder that already has the table's name makes the save fail.
    std::filesystem::create_directory(Path("x.Csv"));
    frmMain->FilePanel()->Text = "before";
    frmMain->NoticePanel()->Text = "note";
    Save(Path("x.Csv"));
    EXPECT_EQ(frmMain->FilePanel()->Text(), "before");
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "note");
    EXPECT_FALSE(std::filesystem::exists(Path("x.VX5"))) << "the layout belongs to the failed save";
    ASSERT_EQ(responder.Count("box"), 1);
    EXPECT_EQ(responder.Last("box")->text, Path("x.Csv") + " に保存出来ません。\nIs a directory");
    EXPECT_EQ(responder.Last("box")->caption, "確認");
    EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
}

// A link chosen as the table is written through; the layout lies beside the
// link, under the link's name.
TEST_F(TableFileTest, ASaveThroughALinkReplacesTheFileItNames) {
    std::filesystem::create_directory(Path("data"));
    WriteFileBytes(Path("data/real.Csv"), "old");
    // The target is relative and therefore counts from the folder that holds the link.
    std::filesystem::create_symlink("data/real.Csv", Path("t.Csv"));
    SetTexts(1, {"380", "", "", ""});
    Save(Path("t.Csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("t.Csv")));
    // Read under the file's own name, to show that the new table arrived there and did not take
    // the place of the link.
    EXPECT_NE(ReadFileBytes(Path("data/real.Csv")).find(kHeader + "[001],380,"), std::string::npos);
    EXPECT_TRUE(StartsWith(ReadFileBytes(Path("t.VX5")), "K-VX5 Layout File : t.VX5\r\n"));
    EXPECT_EQ(frmMain->FilePanel()->Text(), Path("t.Csv"));
}

struct RefusedSaveCase {
    Refusal how;
    bool layoutOnly;  // the table itself may be written
};

// Brings in the fixture's tool and helpers and runs the one test below for each listed way of
// refusing a save.
class RefusedSave : public TableFileTest, public ::testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(RefusedSave, KeepsBothOldFilesAndTellsWhy) {
    const RefusedSaveCase& c = GetParam();
    RefusingFolder place(c.how);
    // Not every machine can stage every refusal; such a case is skipped with its reason and not
    // counted as failed. Arm below can also answer with a reason.
    if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
    const std::string oldTable = kHeader + RowLine(1, "old,,,,");
    const std::string oldLayout = "K-VX5 Layout File : t.VX5\r\n[01],001(F03:W01),,,,,,,,\r\n";
    place.Put("t.Csv", oldTable);
    place.Put("t.VX5", oldLayout);
    SetTexts(1, {"380", "3", "TV", "OK"});
    frmMain->FilePanel()->Text = "before";
    frmMain->NoticePanel()->Text = "note";
    // With a name given, the refusal is meant for the layout alone; without one, it covers the
    // table as well.
    std::string why = c.layoutOnly ? place.Arm({"t.VX5"}) : place.Arm();
    if (!why.empty()) GTEST_SKIP() << why;
    // Both lists are taken while the refusal is armed, so a difference between them comes from
    // Save, such as a temporary file left lying about.
    const auto names = place.Names();
    Save(place / "t.Csv");
    const auto namesAfter = place.Names();
    place.Disarm();

    // The counter-check: in the same folder without a refusal the save succeeds, so the failures
    // in the other cases come from the refusal. The old layout's "001(F03:W01)" must give way to
    // an empty cell.
    if (c.how == Refusal::None) {
        EXPECT_EQ(responder.Count("box"), 0);
        EXPECT_EQ(frmMain->FilePanel()->Text(), place / "t.Csv");
        EXPECT_NE(ReadFileBytes(place / "t.Csv").find("[001],380,3,TV,OK,"), std::string::npos);
        EXPECT_TRUE(StartsWith(ReadFileBytes(place / "t.VX5"), "K-VX5 Layout File : t.VX5\r\n[01],,"));
        return;
    }
    // This holds for the layout-only cases too: table and layout are replaced together or not at
    // all.
    EXPECT_EQ(ReadFileBytes(place / "t.Csv"), oldTable);
    EXPECT_EQ(ReadFileBytes(place / "t.VX5"), oldLayout);
    EXPECT_EQ(namesAfter, names) << "nothing left behind";
    ASSERT_EQ(responder.Count("box"), 1);
    const std::string told = (c.layoutOnly ? place / "t.VX5" : place / "t.Csv") + " に保存出来ません。\n";
    EXPECT_TRUE(StartsWith(responder.Last("box")->text, told)) << responder.Last("box")->text;
    // The system's wording differs between the ways, so the test asks only that some text follows
    // the fixed part.
    EXPECT_GT(responder.Last("box")->text.size(), told.size()) << "with the reason";
    EXPECT_EQ(frmMain->FilePanel()->Text(), "before");
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "note");
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedSave,
                         ::testing::Values(RefusedSaveCase{Refusal::None, false}, RefusedSaveCase{Refusal::FullDisk, false},
                                           RefusedSaveCase{Refusal::ReadOnlyFolder, false},
                                           RefusedSaveCase{Refusal::OthersFile, false},
                                           RefusedSaveCase{Refusal::OthersOpenFile, false},
                                           RefusedSaveCase{Refusal::ReadOnlyFile, true},
                                           RefusedSaveCase{Refusal::OthersFile, true}),
                         [](const ::testing::TestParamInfo<RefusedSaveCase>& info) {
                             // Test names must be unique, and OthersFile is listed both for the
                             // table and for the layout; the suffix tells them apart.
                             return RefusalTestName(info.param.how) + (info.param.layoutOnly ? "_for_the_layout" : "");
                         });

TEST_F(TableFileTest, ATableNamedLikeItsLayoutIsNotOverwritten) {
    SetTexts(1, {"380", "", "", ""});
    // The layout's name would come out as this very path. The file must hold the table afterwards,
    // not the layout.
    Save(Path("same.VX5"));
    std::string bytes = ReadFileBytes(Path("same.VX5"));
    EXPECT_TRUE(StartsWith(bytes, kHeader));
    EXPECT_NE(bytes.find("[001],380,"), std::string::npos);
}

TEST_F(TableFileTest, LayoutPathReplacesTheExtensionOfTheFileName) {
    struct Case {
        const char* table;
        const char* layout;
    };
    // Just the part after the last dot of the file name is replaced, so "remo.two.txt" keeps
    // "remo.two". The dot in the folder name does not count, and a name without an extension gets
    // one added.
    const Case cases[] = {
        {"remo.Csv", "remo.VX5"},
        {"remo.two.txt", "remo.two.VX5"},
        {"remo", "remo.VX5"},
        {"dot.dir/remo", "dot.dir/remo.VX5"},
    };
    std::filesystem::create_directory(Path("dot.dir"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Save(Path(c.table));
        EXPECT_TRUE(std::filesystem::exists(Path(c.table)));
        // Reading back the table that was just saved puts the layout's path into the panel, where
        // its exact form can be compared.
        Open(Path(c.table));
        EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), Path(c.layout));
    }
}

}  // namespace

namespace {

// Paths are the system's Shift-JIS text; the file system names them in UTF-8.
TEST_F(TableFileTest, FolderWithAJapaneseNameSavesAndOpens) {
    const std::string folder = Path("データ");  // Shift-JIS bytes
    // std::filesystem needs the converted name, while the tool's own paths and panels stay in
    // Shift-JIS.
    ASSERT_TRUE(std::filesystem::create_directory(os::NativePath(folder)));
    SetTexts(1, {"380", "3", "テレビ", "OK"});
    // In Shift-JIS the second byte of this file name is 0x5C, the same as a backslash, so code
    // that looks for separators or extensions byte by byte could cut the name in the middle of the
    // character.
    Save(folder + "/表.Csv");
    EXPECT_EQ(frmMain->FilePanel()->Text(), folder + "/表.Csv");
    EXPECT_TRUE(std::filesystem::exists(os::NativePath(folder + "/表.Csv")));
    EXPECT_TRUE(std::filesystem::exists(os::NativePath(folder + "/表.VX5")));

    frmMain->mmCleate->Click();
    Open(folder + "/表.Csv");
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"380", "3", "テレビ", "OK"}));
    EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), folder + "/表.VX5");
}

// The save dialog refuses a read-only file and asks again.
TEST_F(TableFileTest, SaveDialogRefusesAReadOnlyFile) {
    WriteFileBytes(Path("ro.Csv"), "keep");
    std::filesystem::permissions(Path("ro.Csv"), std::filesystem::perms::owner_read);
    int asked = 0;
    responder.onFileDialog = [&](TOpenDialog& d) {
        // The first showing picks the read-only file and the next one another, so asked reaches 2
        // only if the dialog came back after the refusal.
        d.FileName = ++asked == 1 ? Path("ro.Csv") : Path("rw.Csv");
        d.FilterIndex = 2;
        return true;
    };
    frmMain->mmFileSave->Click();
    responder.onFileDialog = nullptr;
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(responder.Count("box"), 1);
    // The box must name the refused file; the rest of its wording is left open.
    EXPECT_NE(responder.Last("box")->text.find(Path("ro.Csv")), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Path("ro.Csv")), "keep");
    EXPECT_EQ(frmMain->FilePanel()->Text(), Path("rw.Csv"));
}

}  // namespace
