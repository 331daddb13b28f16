// Command lines, the send box, the received-text pane and the fire test.
#include "K_Cmd.h"
#include "board_fixture.h"
#include "qt_driver.h"
#include "tool_fixture.h"
#include "wave_entry.h"

// The tool's names.
using namespace kvx5;

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(Vocabulary, LinesAreFormattedByteForByte) {
    struct Case {
        std::string line, expected;
    };
    // Numbers are padded to a fixed width that counts the sign, so -5 gives -05 while 1000 simply
    // runs longer. A pattern's index is one hexadecimal digit, so 10 becomes A. An odd count of
    // data digits is made even by repeating the last: 1, 0, 15 goes out as 10FF. In a key field
    // the number turns hexadecimal, 012 to 0C, and number 000 counts as an empty key.
    const Case cases[] = {
        {CmdTwc(1000), "Twc:1000"},
        {CmdTwc(380), "Twc:380"},
        {CmdTwr(-5), "Twr:-05"},
        {CmdTwb(0), "Twb:000"},
        {CmdTwl(7), "Twl:007"},
        {CmdTwf(3), "Twf:003"},
        {CmdTws(70), "Tws:070"},
        {CmdTwp(2, 560, 1125), "Twp:2:00560,001125"},
        {CmdTwp(10, 0, 0), "Twp:A:00000,000000"},
        {CmdTwd(PatternDigits(Entry(0, 3, 0, {1, 0, 15}))), "Twd:10FF"},
        {CmdTwd(PatternDigits(Entry(0, 4, 0, {1, 0, 15, 2}))), "Twd:10F2"},
        {CmdTwd(PatternDigits(Entry(0, 0, 0, {}))), "Twd:"},
        {CmdTf(" "), "Tf: "},
        {CmdTm("1234", "56", "7"), "Tm:1234,d:56,f:7"},
        {KeyField("005(F03:W01)"), ",05,81"},
        {KeyField("012(F01:W02)"), ",0C,02"},
        {KeyField("000(F03:W01)"), ",--,--"},
        {KeyField(""), ",--,--"},
        {KeyField("010(Fxx:Wyy)"), ",0A,81"},
        {CmdKw(3, {"005(F03:W01)", "012(F01:W02)", "", "", "", "", "", ""}),
         "Kw:03,05,81,0C,02,--,--,--,--,--,--,--,--,--,--,--,--"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);

    struct KeyCase {
        int frames, wait, byte;
    };
    // The wait fills the low seven bits, and more than one frame sets the top bit: 2 frames with
    // wait 99 give 0x80 + 0x63 = 0xE3. Frames 2 and 3 therefore share the same top bit.
    for (const KeyCase k : {KeyCase{3, 1, 0x81}, {1, 1, 0x01}, {1, 0, 0x00}, {2, 99, 0xE3}})
        EXPECT_EQ(KeyByte(k.frames, k.wait), k.byte);
}

TEST(Vocabulary, DataBitsOutsideTheRecordStayInsideIt) {
    WaveInfo w = Entry(1, 5000, 0, {});
    // The count is cut to 4096 digits whatever DataBits claims, and a negative count gives no
    // digits.
    EXPECT_EQ(PatternDigits(w).size(), 4096u);
    w.DataBits = -3;
    EXPECT_EQ(PatternDigits(w), "");
    // 4095 is the largest odd count whose repeated digit still fits the limit of 4096.
    w.DataBits = 4095;
    EXPECT_EQ(PatternDigits(w).size(), 4096u) << "an odd count repeats its last digit";
}

TEST(Vocabulary, EntrySequencesDifferInTheirPatternStop) {
    WaveInfo w = Entry(38, 5, 1, {1, 2, 3, 4, 5});
    w.High[0] = 500;  // width 0: the download goes on to pattern 1, which is all zero
    // The download stops after the first pattern with both High and Width zero, and that pattern
    // is still sent. The index 4 counts from zero, so the closing line is Tws:005.
    Lines download = DownloadEntryLines(w, 4);
    EXPECT_EQ(download, (Lines{"Twc:038", "Twb:005", "Twr:001", "Twp:0:00500,000000", "Twp:1:00000,000000",
                               "Twd:123455", "Tws:005"}));
    Lines fire = FireTestEntryLines(w, "");
    // The fire test has no such stop: three head lines, all sixteen patterns and the data line
    // make 20. The empty second argument adds no Tf line.
    EXPECT_EQ(fire.size(), 20u);
    EXPECT_EQ(fire[18], "Twp:F:00000,000000");
    EXPECT_EQ(fire[19], "Twd:123455");
    // With every High set no pattern ends the download early, so all sixteen go out, followed by
    // Twd and Tws.
    for (int k = 0; k < 16; ++k) w.High[k] = 100 + k;
    EXPECT_EQ(DownloadEntryLines(w, 0).size(), 3u + 16u + 2u);
}

// Start brings up the tool with a board on the line. Tests that call StartTool instead have no
// board, which the closed-port cases depend on.
class SendTest : public BoardToolTest {
protected:
    void Start() { StartWithBoard(); }
};

TEST_F(SendTest, FireTestSendsTheShortPair) {
    Start();
    // Column 1 must hold something, because a row that is blank there fires nothing. The value 38
    // itself appears in neither line sent.
    frmMain->sGrid->Cells[1][7] = "38";
    frmMain->sGrid->SetRow(7);
    frmMain->btnTest->Click();
    EXPECT_EQ(Got(2), (Lines{"Twl:007", "Twf:003"}));
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0) << "not echoed";
    EXPECT_EQ(frmMain->sGrid->Row(), 8);
    EXPECT_EQ(frmMain->sGrid->Col(), 1);
}

TEST_F(SendTest, FireTestInTheAnalysisLogModeSendsTheWholeEntry) {
    Start();
    frmMain->sBarDblClick(frmMain->sBar);
    frmMain->sGrid->Cells[1][3] = "999";  // the cell text is not what is sent
    // WaveTable counts from 0 and the grid rows from 1, so row 3 sends entry 2.
    WaveTable[2] = Entry(38, 3, 2, {1, 0, 15});
    WaveTable[2].High[0] = 560;
    WaveTable[2].Width[0] = 1125;
    frmMain->sGrid->SetRow(3);
    frmMain->btnTest->Click();
    // Three head lines, sixteen patterns and the data line. Column 2 of this row was not filled,
    // so no Tf line follows.
    Lines lines = Got(20);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Twc:038");
    EXPECT_EQ(lines[1], "Twb:003");
    EXPECT_EQ(lines[2], "Twr:002");
    EXPECT_EQ(lines[3], "Twp:0:00560,001125");
    EXPECT_EQ(lines[18], "Twp:F:00000,000000");
    EXPECT_EQ(lines[19], "Twd:10FF");
    EXPECT_EQ(frmMain->memoRecv->Lines.Items(), lines) << "every line echoed";

    // Drops the lines of row 3, so that the next count of 21 covers row 4 alone.
    sim->ClearReceived();
    // Any text that is not blank in column 1 lets the row fire, even x. The single blank in column
    // 2 is sent untrimmed and makes the 21st line.
    frmMain->sGrid->Cells[1][4] = "x";
    frmMain->sGrid->Cells[2][4] = " ";
    frmMain->sGrid->SetRow(4);
    frmMain->btnTest->Click();
    lines = Got(21);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "Twc:000") << "a hand-typed row with an empty entry sends zeros";
    EXPECT_EQ(lines[20], "Tf: ");
    // WaveTable is global and outlasts the test, so the entry is emptied for the tests that
    // follow.
    WaveTable[2] = WaveInfo{};
}

// The echoed entry is longer than the pane: its last line is the one in sight.
TEST_F(SendTest, EchoedEntryEndsInView) {
    Start();
    // The check at the end asks which line is in sight, so the window has to be shown before the
    // echo arrives.
    frmMain->Show();
    frmMain->sBarDblClick(frmMain->sBar);
    WaveTable[0] = Entry(38, 3, 2, {1, 0, 15});
    frmMain->sGrid->Cells[1][1] = "38";
    frmMain->sGrid->SetRow(1);
    frmMain->btnTest->Click();
    Application->ProcessMessages();
    Lines shown = frmMain->memoRecv->Lines.Items();
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(QtLastVisibleLine(*frmMain->memoRecv), shown.back());
    WaveTable[0] = WaveInfo{};
}

TEST_F(SendTest, FireTestCursorAndEmptyRows) {
    Start();
    auto& g = *frmMain->sGrid;
    // Only rows 5 and 70 are filled. Row 6 stays empty to show that the cursor steps by one and
    // does not look for the next filled row.
    g.Cells[1][5] = "1";
    g.Cells[1][70] = "1";
    g.SetRow(5);
    frmMain->btnTest->Click();
    EXPECT_EQ(g.Row(), 6) << "moves on to an empty row too";
    // Row 70 is the last one, so the cursor has nowhere to go and stays.
    g.SetRow(70);
    frmMain->btnTest->Click();
    EXPECT_EQ(g.Row(), 70);
    frmMain->ckCursor->Checked = false;
    g.SetRow(5);
    frmMain->btnTest->Click();
    EXPECT_EQ(g.Row(), 5);
    // Three presses that fired, two lines each.
    EXPECT_EQ(Got(6).size(), 6u);

    sim->ClearReceived();
    frmMain->ckCursor->Checked = true;
    // Empty text, spaces and a tab all count as blank: nothing is sent, and the cursor stays
    // although ckCursor is ticked.
    for (const char* carry : {"", "  ", "\t"}) {
        g.Cells[1][9] = carry;
        g.SetRow(9);
        frmMain->btnTest->Click();
        EXPECT_EQ(g.Row(), 9);
    }
    EXPECT_EQ(Got(0), Lines{});
}

TEST_F(SendTest, PortClosedGetsTheNotice) {
    StartTool();
    frmMain->sGrid->Cells[1][1] = "1";
    frmMain->btnTest->Click();
    // The text is left empty on purpose. The notice still appears, so the port is checked before
    // the text.
    frmMain->cmbSendText->Text = "";
    frmMain->btnSend->Click();
    ASSERT_EQ(responder.Count("box"), 2);
    for (const auto& r : responder.log) {
        EXPECT_EQ(r.text, "通信ポートを設定して下さい");
        EXPECT_EQ(r.caption, "確認");
        EXPECT_EQ(r.flags, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(frmMain->cmbSendText->Items.Count(), 0);
    // A fire test that could not be sent does not move the cursor on.
    EXPECT_EQ(frmMain->sGrid->Row(), 1);
}

TEST_F(SendTest, SendBoxAndHistory) {
    Start();
    auto& box = *frmMain->cmbSendText;
    // Five presses send four lines: the empty text is dropped, while a single blank is sent and
    // kept. The second Tf:3 goes out again but enters the history once, and tf:3 counts as another
    // item because case matters.
    for (const char* text : {"Tf:3", " ", "tf:3", "Tf:3", ""}) {
        box.Text = text;
        frmMain->btnSend->Click();
    }
    EXPECT_EQ(Got(4), (Lines{"Tf:3", " ", "tf:3", "Tf:3"}));
    EXPECT_EQ(box.Items.Items(), (Lines{"Tf:3", " ", "tf:3"}));
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0) << "the send box is not echoed";
}

TEST_F(SendTest, EnterTakesTheTextIntoTheHistoryEvenWithThePortClosed) {
    StartTool();
    auto& box = *frmMain->cmbSendText;
    box.Text = "Version";
    char key = 13;
    frmMain->cmbSendTextKeyPress(&box, key);
    EXPECT_EQ(key, 13) << "the key is not consumed";
    // Enter on an empty box adds no item, and below, a key other than Enter leaves "other" out of
    // the history.
    box.Text = "";
    frmMain->cmbSendTextKeyPress(&box, key);
    key = 'a';
    box.Text = "other";
    frmMain->cmbSendTextKeyPress(&box, key);
    EXPECT_EQ(box.Items.Items(), Lines{"Version"});
    EXPECT_EQ(responder.log.size(), 0u);
}

TEST_F(SendTest, RecvClearEmptiesThePane) {
    StartTool();
    frmMain->memoRecv->Lines.Add("a");
    frmMain->btnRecvClear->Click();
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0);
}

// The pane's lines and the click position go in; the send box text and the selection length are
// what the handler must leave behind.
struct DblCase {
    Lines pane;
    int line, column;  // where the double-click put the selection's start
    std::string sendBox;
    int selLength;
};

TEST_F(SendTest, DoubleClickOnAnMLineBuildsATmCommand) {
    StartTool();
    // Each field runs to the next comma in the whole pane text, not just in its line. Without a
    // comma after f:7 the field comes out empty, and with a second line "ab,cd" it takes in the
    // line break and ab. A selection that does not start with a lower-case m: leaves the send box
    // alone.
    const DblCase cases[] = {
        {{"m:1234,d:56,f:7,"}, 0, 0, "Tm:1234,d:56,f:7", 10},
        {{"m:1234,d:56,f:7"}, 0, 0, "Tm:1234,d:56,f:", 10},
        {{"m:1234,d:56,f:7", "ab,cd"}, 0, 0, "Tm:1234,d:56,f:7\r\nab", 10},
        {{"m:12"}, 0, 0, "Tm:,d:,f:", 4},
        {{"M:1234,d:56,f:7,"}, 0, 0, "unchanged", 16},
        {{"x m:1234,d:56,f:7,"}, 0, 2, "Tm:1234,d:56,f:7", 10},
        {{"x m:1234,d:56,f:7,"}, 0, 0, "unchanged", 18},
        {{"first", "m:1,d:2,f:3,"}, 1, 0, "Tm:1,d:2,f:3", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane[static_cast<size_t>(c.line)]);
        auto& memo = *frmMain->memoRecv;
        memo.Lines.Assign(c.pane);
        int start = c.column;
        // Positions count through the whole text, where each line end takes two characters: a line
        // after "first" starts at 5 + 2 = 7.
        for (int i = 0; i < c.line; ++i) start += static_cast<int>(c.pane[static_cast<size_t>(i)].size()) + 2;
        memo.SetSelStart(start);
        frmMain->cmbSendText->Text = "unchanged";
        frmMain->memoRecvDblClick(&memo);
        EXPECT_EQ(frmMain->cmbSendText->Text(), c.sendBox);
        EXPECT_EQ(memo.SelStart(), start);
        // Text ends with a line break that the selection does not cover, hence the 2. For "m:12"
        // that leaves 6 - 2 - 0 = 4 characters.
        EXPECT_EQ(memo.SelLength(), std::min(c.selLength, static_cast<int>(memo.Lines.Text().size()) - 2 - start));
    }
}

}  // namespace

namespace {

// Enter in the send box takes the text and moves to the send button; the next
// Enter presses it, as the operator's keyboard does.
TEST_F(SendTest, EnterTwiceFromTheKeyboardSends) {
    Start();
    frmMain->Show();
    Application->ProcessMessages();
    frmMain->cmbSendText->Text = "Ver";
    frmMain->cmbSendText->SetFocus();
    Application->ProcessMessages();
    SimulateKey(*frmMain, 13);
    Application->ProcessMessages();
    // Both Enters are sent to frmMain, so the focus alone decides that the second one presses the
    // button.
    EXPECT_TRUE(frmMain->btnSend->Focused());
    EXPECT_EQ(frmMain->cmbSendText->Items.Items(), Lines{"Ver"});
    SimulateKey(*frmMain, 13);
    EXPECT_EQ(Got(1), Lines{"Ver"});
}

}  // namespace

namespace {

// What the operator types is what goes out: the history completes nothing,
// and Enter picks no item that differs in case.
TEST_F(SendTest, TypedTextIsSentAsTyped) {
    Start();
    frmMain->Show();
    auto& box = *frmMain->cmbSendText;
    // Typing "ver" matches the start of both items, one only when case is ignored, so either kind
    // of completion would lengthen the text.
    box.Items.Add("Version");
    box.Items.Add("version2");
    box.Text = "";
    box.SetFocus();
    Application->ProcessMessages();
    for (char ch : std::string("ver")) SimulateKey(*frmMain, ch);
    EXPECT_EQ(box.Text(), "ver");
    SimulateKey(*frmMain, 13);
    EXPECT_EQ(box.Text(), "ver");
    SimulateKey(*frmMain, 13);
    EXPECT_EQ(Got(1), Lines{"ver"});
    EXPECT_EQ(box.Items.Items(), (Lines{"Version", "version2", "ver"}));
}

// The pane's double-click selects a word up to blanks, so a click anywhere in
// "m:1234,d:56,f:7," starts the selection on its "m:".
TEST_F(SendTest, RealDoubleClickAnywhereInAnMLine) {
    StartTool();
    frmMain->Show();
    auto& memo = *frmMain->memoRecv;
    memo.Lines.Add("K-VX5 Ver.1.00");
    memo.Lines.Add("m:1234,d:56,f:7, x");
    Application->ProcessMessages();
    // Columns from the first character to the f field must all give the same result. The line
    // above takes 14 characters and its line end 2, so the selection starts at 16 each time.
    for (int column : {0, 4, 9, 14}) {
        SCOPED_TRACE(column);
        frmMain->cmbSendText->Text = "";
        QtDoubleClickMemo(memo, 1, column);
        EXPECT_EQ(frmMain->cmbSendText->Text(), "Tm:1234,d:56,f:7");
        EXPECT_EQ(memo.SelStart(), 16);
        EXPECT_EQ(memo.SelLength(), 10);
    }
    frmMain->cmbSendText->Text = "";
    QtDoubleClickMemo(memo, 1, 17);  // on the "x" after the blank
    EXPECT_EQ(frmMain->cmbSendText->Text(), "");
}

}  // namespace
