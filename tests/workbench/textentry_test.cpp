// Text that reaches the table cells and the send box from the keyboard and the
// clipboard, through the window system's input path: what the field shows is
// what is stored, saved and sent.
#include <string>
#include <vector>

#include "board_fixture.h"
#include "qt_driver.h"

namespace {

using Lines = std::vector<std::string>;

// Lines of a file without their CR LF.
Lines FileLines(const std::string& bytes) {
    Lines out;
    size_t from = 0;
    for (size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(bytes.substr(from, at - from));
    if (from < bytes.size()) out.push_back(bytes.substr(from));
    return out;
}

class TextEntryTest : public BoardToolTest {
protected:
    void SetUp() override {
        BoardToolTest::SetUp();
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
    }

    // Types into the Comments cell of a row: a click selects it, the first
    // character opens the editor.
    void TypeIntoComments(int row, const std::u32string& text) {
        WindowClickCell(*frmMain->sGrid, 3, row);
        WindowType(*frmMain, text);
    }
    // The editor's text as it shows; a click on the row's Carry cell then
    // takes it into the cell.
    std::u32string EndEdit() {
        std::u32string shown = FocusedLineText(*frmMain);
        WindowClickCell(*frmMain->sGrid, 1, frmMain->sGrid->Row());
        EXPECT_FALSE(frmMain->sGrid->EditorMode());
        return shown;
    }
    std::string SaveTable() {
        const std::string path = dir / "t.Csv";
        SaveTableAs(path);
        return ReadFileBytes(path);
    }
};

TEST_F(TextEntryTest, APasteIntoACellKeepsItsFirstLine) {
    struct Case {
        std::u32string clipboard;
        std::string cell;  // after "A" was typed and the clipboard pasted
    };
    const Case cases[] = {
        {U"first\nsecond", "Afirst"},
        {U"first\r\nsecond\r\n", "Afirst"},
        {U"\nsecond", "A"},
        {U"one line", "Aone line"},
        {U"line\u2029next", "Aline"},
    };
    StartWithBoard();
    frmMain->Show();
    for (int r = 1; r <= 4; ++r) frmMain->sGrid->Cells[1][r] = "38";
    frmMain->sGrid->Cells[3][3] = "three";
    frmMain->sGrid->Cells[3][4] = "four";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        SetClipboardText(c.clipboard);
        TypeIntoComments(2, U"A");
        WindowKey(*frmMain, WindowKeyName::Paste);
        EXPECT_EQ(EndEdit(), std::u32string(c.cell.begin(), c.cell.end()));
        EXPECT_EQ(frmMain->sGrid->Cells[3][2].str(), c.cell);

        // Saved and opened again, every row after it comes back.
        const Lines lines = FileLines(SaveTable());
        ASSERT_EQ(lines.size(), 71u);
        EXPECT_EQ(lines[2].substr(0, 6 + 3 + 1 + c.cell.size() + 1), "[002],38,," + c.cell + ",");
        frmMain->sGrid->Cells[3][4] = "";
        ASSERT_TRUE(frmMain->ReadTableFile(dir / "t.Csv"));
        EXPECT_EQ(frmMain->sGrid->Cells[3][3].str(), "three");
        EXPECT_EQ(frmMain->sGrid->Cells[3][4].str(), "four");
        EXPECT_EQ(frmMain->sGrid->Cells[1][4].str(), "38");
    }
}

TEST_F(TextEntryTest, APasteIntoTheMiddleKeepsWhatFollowsTheCursor) {
    StartWithBoard();
    frmMain->Show();
    SetClipboardText(U"xy\nzz");
    TypeIntoComments(1, U"ab");
    WindowKey(*frmMain, WindowKeyName::Left);
    WindowKey(*frmMain, WindowKeyName::Paste);
    EXPECT_EQ(EndEdit(), U"axyb");
}

// Characters Shift-JIS lacks become "?" as they are typed; the cell shows,
// holds and saves the same text.
TEST_F(TextEntryTest, ACharacterShiftJisLacksShowsAsWhatIsStored) {
    struct Case {
        std::u32string typed, shown;
        std::string stored;
    };
    const Case cases[] = {
        {U"\U00020BB7野家", U"?野家", "?野家"},
        {U"ok\U0001F600", U"ok?", "ok?"},
        {U"caf\u00E9", U"caf?", "caf?"},
        {U"\u2764\uFE0F", U"??", "??"},
        {U"資料\u301C", U"資料\uFF5E", "資料\x81\x60"},
        {U"ﾃｽﾄ", U"ﾃｽﾄ", "ﾃｽﾄ"},
    };
    StartWithBoard();
    frmMain->Show();
    int row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TypeIntoComments(row, c.typed);
        EXPECT_EQ(EndEdit(), c.shown);
        EXPECT_EQ(frmMain->sGrid->Cells[3][row].str(), c.stored);
        EXPECT_EQ(FileLines(SaveTable())[static_cast<size_t>(row)].substr(0, 8 + c.stored.size()),
                  Format("[%03d],,,", row) + c.stored);
        ++row;
    }
}

TEST_F(TextEntryTest, TheSendBoxSendsWhatItShows) {
    struct Case {
        std::u32string clipboard;
        std::u32string typed;
        std::string sent;
    };
    const Case cases[] = {
        {U"ab\ncd", U"", "ab"},
        {U"Version\r\nTwl:001", U"", "Version"},
        {U"Tf:", U"\U0001F600", "Tf:?"},
    };
    StartWithBoard();
    frmMain->Show();
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        frmMain->cmbSendText->Text = "";
        WindowClick(*frmMain->cmbSendText);
        SetClipboardText(c.clipboard);
        WindowKey(*frmMain, WindowKeyName::Paste);
        WindowType(*frmMain, c.typed);
        EXPECT_EQ(FocusedLineText(*frmMain), std::u32string(c.sent.begin(), c.sent.end()));
        EXPECT_EQ(frmMain->cmbSendText->Text(), c.sent);
        WindowClick(*frmMain->btnSend);
        EXPECT_EQ(Got(++sent).size(), sent) << "one frame per send";
    }
    EXPECT_EQ(sim->Lines(), (Lines{"ab", "Version", "Tf:?"}));
    EXPECT_EQ(frmMain->cmbSendText->Items.Items(), (Lines{"ab", "Version", "Tf:?"}));
}

}  // namespace

namespace {

// A text the program puts into the send box keeps its line break, also while
// the operator types on; only what is entered is cut.
TEST_F(TextEntryTest, TheProgramsTextKeepsItsLineBreak) {
    StartWithBoard();
    frmMain->Show();
    frmMain->cmbSendText->Text = "Tm:1,d:2,f:3\r\nab";
    WindowClick(*frmMain->cmbSendText);
    WindowKey(*frmMain, WindowKeyName::End);
    WindowType(*frmMain, U"c");
    EXPECT_EQ(frmMain->cmbSendText->Text(), "Tm:1,d:2,f:3\r\nabc");
    SetClipboardText(U"d\ne");
    WindowKey(*frmMain, WindowKeyName::Paste);
    EXPECT_EQ(frmMain->cmbSendText->Text(), "Tm:1,d:2,f:3\r\nabcd");
}

}  // namespace
