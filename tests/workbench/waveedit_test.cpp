// The wave-information dialog: filling it from a code entry, the ruler and the
// width, storing it with OK, and its infrared output through the board.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// The directory comes from the environment. An unset variable gives an empty string, which the
// callers take as "no pictures"; getenv then returns null, and a std::string must not be built
// from that.
std::string Shots() {
    const char* d = std::getenv("KVX5_SCREENSHOT_DIR");
    return d ? d : "";
}

// A position divisible by ten shows its tens digit, a position ending in five shows "+", the rest
// "-". With 23 symbols the positions run from 0 to 22, so the ruler ends in "2--".
TEST(WaveRuler, MarksTensAndFives) {
    struct Case {
        int symbols;
        std::string ruler;
    };
    const Case cases[] = {
        {0, ""},
        {1, "0"},
        {6, "0----+"},
        {23, "0----+----1----+----2--"},
    };
    for (const auto& c : cases) EXPECT_EQ(PcodeRuler(c.symbols), c.ruler) << c.symbols;

    std::string r = PcodeRuler(1001);
    ASSERT_EQ(r.size(), 1001u);
    // The slice covers positions 90 to 110, so it holds the digits of 90, 100 and 110: 9, then 0,
    // then 1.
    EXPECT_EQ(r.substr(90, 21), "9----+----0----+----1") << "the digit starts again at 0 at position 100";
    EXPECT_EQ(r[1000], '0');
}

// An entry goes out as four heading lines (Twf, Twc, Twb, Twr), its pattern lines, then Twd and
// Tf. That gives 4 + n + 2 lines, with the last pattern line at index 3 + n.
TEST(IrOutLines, StopAfterThePatternWhoseHighOrWidthIsZero) {
    struct Case {
        const char* what;
        WaveInfo w;
        size_t patternLines;
        std::string last;
    };
    // No pattern here has a zero, so nothing ends the list early and all sixteen go out. Pattern
    // 15 holds 10 + 15 = 25 and its number is written as the hex digit F.
    WaveInfo full = Entry(380, 0, 0, {});
    for (int k = 0; k < 16; ++k) full.High[k] = full.Width[k] = 10 + k;
    // The pattern holding the zero is itself still sent, and what follows it is not: in "high 0"
    // the pair {0, 900} is the second and last line, and {3, 4} is left out.
    const Case cases[] = {
        {"blank grid", Entry(380, 0, 0, {}), 1, "Twp:0:00000,000000"},
        {"width 0", Entry(380, 0, 0, {}, {{500, 0}, {1, 1}}), 1, "Twp:0:00500,000000"},
        {"high 0", Entry(380, 0, 0, {}, {{1, 2}, {0, 900}, {3, 4}}), 2, "Twp:1:00000,000900"},
        {"all sixteen", full, 16, "Twp:F:00025,000025"},
    };
    for (const auto& c : cases) {
        Lines lines = IrOutEntryLines(c.w, "x");
        ASSERT_EQ(lines.size(), 4 + c.patternLines + 2) << c.what;
        EXPECT_EQ(lines[3 + c.patternLines], c.last) << c.what;
    }

    // Twb carries the entry's DataBits, 7, although the pattern text has four characters. The
    // minus sign of the repeat value takes one of its three places, giving "-05".
    WaveInfo w = Entry(38, 7, -5, {}, {{560, 1125}});
    EXPECT_EQ(IrOutEntryLines(w, "1a g"), (Lines{"Twf:000", "Twc:038", "Twb:007", "Twr:-05", "Twp:0:00560,001125",
                                                 "Twp:1:00000,000000", "Twd:1a g", "Tf:3"}))
        << "the pattern goes out as typed";
}

// Table row r belongs to WaveTable[r - 1], because row 0 of the grid holds the headings. The
// indexes in the tests below follow from this. A test calls Start first, then Open.
class WaveEditTest : public BoardToolTest {
protected:
    void SetUp() override {
        BoardToolTest::SetUp();
        for (auto& w : WaveTable) w = WaveInfo{};
    }
    // WaveTable is global and outlives the fixture, so the entries are cleared afterwards too and
    // do not reach tests that run later.
    void TearDown() override {
        BoardToolTest::TearDown();
        for (auto& w : WaveTable) w = WaveInfo{};
    }

    // Sets dlg and table, which are null until then. With board set, the simulated board is
    // connected; without it, the tool runs with no port open.
    void Start(bool board = false) {
        if (board) StartWithBoard();
        else StartTool();
        // Empties the log so that a test can compare its whole contents with the lines it sent
        // itself.
        frmMain->memoRecv->Lines.Clear();
        dlg = frmWaveEdit;
        table = frmMain->sGrid;
    }

    // Opens the dialog on row r holding entry w, as the pop-up item does.
    void Open(int r, const WaveInfo& w) {
        // The entry has to be stored and the row selected before the handler runs, since the
        // dialog fills itself from the entry of the current row. Whatever the row's entry held
        // before is overwritten.
        WaveTable[r - 1] = w;
        table->SetRow(r);
        frmMain->ppWaveEditClick(frmMain->ppWaveEdit);
    }

    // Sends the text key by key, so the edit's change handling runs as it does for an operator.
    // The keys add to what the field holds; a test that wants just the new text empties the field
    // first. The cast keeps a byte above 0x7F from turning negative.
    void Type(TEdit* edit, const std::string& keys) {
        edit->SetFocus();
        for (char k : keys) SimulateKey(*dlg, static_cast<unsigned char>(k));
        Application->ProcessMessages();
    }

    // The bytes the board got, waiting until `count` have come.
    std::string GotBytes(size_t count) {
        // The bytes arrive while the test runs on, hence the wait. Its result is not checked: if
        // too few come within two seconds, the caller's comparison shows what did arrive.
        sim->WaitBytes(count, 2000ms);
        return sim->Received();
    }

    // The lines as they travel to the board, each closed by CR LF. The log in the main window
    // holds the same lines without it.
    static std::string Framed(const Lines& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\r\n";
        return out;
    }

    TfrmWaveEdit* dlg = nullptr;
    TStringGrid* table = nullptr;
};

TEST_F(WaveEditTest, CreatedHiddenWithHeadingsAndEmptyFields) {
    Start();
    EXPECT_EQ(dlg->Caption(), "frmWaveEdit");
    EXPECT_EQ(dlg->BorderStyle(), bsDialog);
    EXPECT_TRUE(dlg->StayOnTop());
    EXPECT_EQ(dlg->ClientWidth(), 329);
    EXPECT_EQ(dlg->ClientHeight(), 210);
    EXPECT_FALSE(dlg->Showing());
    auto& g = *dlg->sGrid;
    EXPECT_EQ(g.ColCount, 3);
    // One heading row and sixteen patterns. Row r shows pattern r - 1 with its number in hex, so
    // row 11 is A and row 16 is F.
    EXPECT_EQ(g.RowCount, 17);
    EXPECT_EQ(g.Cells[0][0].str(), " Pcode");
    EXPECT_EQ(g.Cells[1][0].str(), " High");
    EXPECT_EQ(g.Cells[2][0].str(), " Width");
    EXPECT_EQ(g.Cells[0][1].str(), " Pcode:0");
    EXPECT_EQ(g.Cells[0][11].str(), " Pcode:A");
    EXPECT_EQ(g.Cells[0][16].str(), " Pcode:F");
    EXPECT_TRUE(g.Options() & goEditing);
    EXPECT_TRUE(g.Options() & goRangeSelect);
    for (TEdit* e : {dlg->edtCarry, dlg->edtDataBits, dlg->edtRepeatBit, dlg->edtPcode}) EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(dlg->lblPcode->Caption(), "Pattern Code");
    for (TControl* c : std::initializer_list<TControl*>{dlg->lblPcode, dlg->edtPcode, &g}) {
        EXPECT_EQ(c->Font().Name, "ＭＳ ゴシック");
        EXPECT_EQ(c->Font().Height, -12);
    }
    EXPECT_EQ(dlg->btnIrOut->Caption(), "IR Out");
    EXPECT_EQ(dlg->btnCancel->Caption(), "ｷｬﾝｾﾙ");
    // The tab order is compared as a list of pointers, so a control added, removed or moved in the
    // order fails here.
    std::vector<TWinControl*> order{dlg->sGrid, dlg->edtPcode, dlg->btnOk, dlg->btnCancel,
                                    dlg->edtCarry, dlg->edtRepeatBit, dlg->btnIrOut, dlg->edtDataBits};
    EXPECT_EQ(dlg->TabList(), order);
}

// Every control stands inside the dialog and clear of the others, however
// long the ruler; the pictures are for a person to look at.
TEST_F(WaveEditTest, ControlsStayInsideAndApartAtEveryWidth) {
    Start();
    frmMain->Show();
    // The three lengths stand for an empty ruler, one that fits the narrowest dialog, and one long
    // enough to widen it.
    for (int symbols : {0, 23, 100}) {
        WaveInfo w = Entry(38, symbols, 1, {1, 2, 3}, {{560, 1125}, {1690, 2250}});
        Open(1, w);
        Application->ProcessMessages();
        std::vector<TControl*> all;
        for (TControl* c : dlg->Controls()) all.push_back(c);
        for (size_t i = 0; i < all.size(); ++i) {
            TControl* a = all[i];
            EXPECT_GE(a->Left, 0);
            EXPECT_LE(a->Left + a->Width, dlg->ClientWidth()) << a->Caption() << " " << symbols;
            EXPECT_LE(a->Top + a->Height, dlg->ClientHeight()) << a->Caption();
            // Starting at i + 1 compares each pair once. Two rectangles are apart when one ends at
            // or before the start of the other, across or down; edges that touch are allowed.
            for (size_t j = i + 1; j < all.size(); ++j) {
                TControl* b = all[j];
                bool apart = a->Left + a->Width <= b->Left || b->Left + b->Width <= a->Left ||
                             a->Top + a->Height <= b->Top || b->Top + b->Height <= a->Top;
                EXPECT_TRUE(apart) << "'" << a->Caption() << "' " << a->Left << "," << a->Top << " " << a->Width << "x"
                                   << a->Height << " and '" << b->Caption() << "' " << b->Left << "," << b->Top << " "
                                   << b->Width << "x" << b->Height << " at " << symbols;
            }
        }
        EXPECT_EQ(dlg->edtPcode->Left + dlg->edtPcode->Width, dlg->ClientWidth() - 8) << "the field widens with it";
        if (!Shots().empty()) {
            EXPECT_TRUE(SaveScreenshot(*dlg, Shots() + "/waveedit-" + std::to_string(symbols) + ".png"));
        }
    }
}

TEST_F(WaveEditTest, OpeningFillsTheFieldsTheRulerAndTheWidth) {
    Start();
    WaveInfo w = Entry(38, 23, 2, {1, 0, 15, 10, 11, 12, 13, 14, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5},
                       {{560, 1125}, {1690, 2250}, {9000, 13500}});
    w.Pcode[23] = 7;  // beyond DataBits: not shown
    Open(4, w);
    EXPECT_TRUE(dlg->Showing());
    EXPECT_EQ(responder.Count("modal"), 0) << "not modal";
    EXPECT_EQ(dlg->edtCarry->Text(), " 38");
    EXPECT_EQ(dlg->edtRepeatBit->Text(), "   2");
    EXPECT_EQ(dlg->edtPcode->Text(), "10FABCDE987654321012345");
    // The dialog writes the padded " 23" from the entry first and the pattern after it. The new
    // pattern text then fires the change handler, which puts the bare count over it. In the
    // opposite order the padded text would remain.
    EXPECT_EQ(dlg->edtDataBits->Text(), "23") << "the change of the pattern counts its characters";
    EXPECT_EQ(dlg->lblPcode->Caption(), "0----+----1----+----2--");
    // 337 is the narrowest the dialog gets: the 305 pixels a ruler may take before the dialog
    // grows, plus 32.
    EXPECT_EQ(dlg->Width, 337);

    // The same pattern again leaves the DataBits field as written.
    Open(4, w);
    EXPECT_EQ(dlg->edtDataBits->Text(), " 23");

    // No symbols: empty field and ruler, the narrow width; the count follows the emptied pattern.
    Open(5, Entry(380, 0, 0, {}));
    EXPECT_EQ(dlg->edtPcode->Text(), "");
    // Going from 23 symbols to none is a change of the text, so the bare "0" replaces the padded
    // value. On the second opening the field is already empty, no change fires and "  0" stays.
    EXPECT_EQ(dlg->edtDataBits->Text(), "0");
    EXPECT_EQ(dlg->lblPcode->Caption(), "");
    EXPECT_EQ(dlg->lblPcode->Width, 0);
    EXPECT_EQ(dlg->Width, 337);
    Open(5, Entry(380, 0, 0, {}));
    EXPECT_EQ(dlg->edtDataBits->Text(), "  0");

    // A ruler wider than 305 pixels widens the dialog to its width plus 32.
    Open(6, Entry(380, 100, 0, {}));
    EXPECT_GT(dlg->lblPcode->Width, 305);
    EXPECT_EQ(dlg->Width, dlg->lblPcode->Width + 32);
    // The width of a character depends on the font found on the machine, so it is measured, not
    // assumed. The next check proves that the division left no remainder.
    int perSymbol = dlg->lblPcode->Width / 100;
    EXPECT_EQ(dlg->lblPcode->Width, 100 * perSymbol) << "one fixed-pitch character per symbol";
    Open(6, Entry(380, 50, 0, {}));
    // Fifty symbols may fall on either side of the limit: at 6 pixels each, 300 + 32 = 332 stays
    // at 337, while at 7 pixels 350 + 32 = 382 is used.
    EXPECT_EQ(dlg->Width, 50 * perSymbol + 32 > 337 ? 50 * perSymbol + 32 : 337);

    // A DataBits beyond the record shows at most its 4096 symbols.
    Open(7, Entry(380, 100000, 0, {}));
    // Reading 100000 symbols would run past the end of the Pcode array, so both the pattern and
    // the ruler are cut to its size.
    EXPECT_EQ(dlg->edtPcode->Text().size(), 4096u);
    EXPECT_EQ(dlg->lblPcode->Caption().size(), 4096u);
}

TEST_F(WaveEditTest, PlacedBelowTheFramesCellOfTheRow) {
    Start();
    frmMain->Show();
    Application->ProcessMessages();
    Open(3, Entry(1, 0, 0, {}));
    TRect cell = table->CellRect(2, 3);
    ASSERT_GT(cell.Top, 0);
    // The position adds up the window, the grid inside it and the cell inside the grid. The 72
    // pixels are counted from the top of the cell.
    EXPECT_EQ(dlg->Top, frmMain->Top + table->Top + cell.Top + 72);
    EXPECT_EQ(dlg->Left, frmMain->Left + table->Left + cell.Left);

    int top3 = dlg->Top;
    Open(5, Entry(1, 0, 0, {}));
    // A table row is 18 pixels high, so going from row 3 to row 5 moves the dialog by 36.
    EXPECT_EQ(dlg->Top, top3 + 2 * 18) << "two rows further down";
    EXPECT_EQ(dlg->Left, frmMain->Left + table->Left + table->CellRect(2, 5).Left);
}

// Open calls the menu handler directly; this test takes the operator's way instead. The double
// click on the bar leads to the mode in which the item is visible, and the responder picks that
// item when the right click brings up the menu.
TEST_F(WaveEditTest, OpenedFromThePopUpItemInTheAnalysisLogMode) {
    Start();
    frmMain->sBarDblClick(frmMain->sBar);
    ASSERT_TRUE(frmMain->ppWaveEdit->Visible());
    WaveTable[1] = Entry(40, 2, 0, {3, 4});
    table->SetRow(2);
    responder.onPopup = [](TPopupMenu&) { return frmMain->ppWaveEdit; };
    table->RightClick(100, 100);
    EXPECT_TRUE(dlg->Showing());
    EXPECT_EQ(dlg->edtPcode->Text(), "34");
    EXPECT_EQ(dlg->edtCarry->Text(), " 40");
}

TEST_F(WaveEditTest, PatternsStopAtTheFirstZeroHigh) {
    Start();
    WaveInfo w = Entry(38, 1, 0, {0}, {{560, 1125}, {1690, 2250}, {9000, 13500}, {0, 900}, {100, 200}});
    // A filled pattern far behind the zero, to show that filling the grid stops at the zero and
    // does not merely skip it.
    w.High[15] = w.Width[15] = 7;
    Open(1, w);
    auto& g = *dlg->sGrid;
    EXPECT_EQ(g.Cells[1][1].str(), "  560");
    EXPECT_EQ(g.Cells[2][1].str(), "  1125");
    EXPECT_EQ(g.Cells[1][3].str(), " 9000");
    EXPECT_EQ(g.Cells[2][3].str(), " 13500");
    for (int r = 4; r <= 16; ++r) EXPECT_TRUE(g.Cells[1][r].empty() && g.Cells[2][r].empty()) << r;

    // A grid left from an earlier opening is overwritten row by row.
    Open(2, Entry(38, 1, 0, {0}, {{1, 2}}));
    EXPECT_EQ(g.Cells[1][1].str(), "    1");
    EXPECT_TRUE(g.Cells[1][2].empty());
    // The fuller entry is opened again so that OK stores what the grid shows of it. Row 1 of the
    // table is empty, so OK writes back to the same row.
    Open(1, w);

    dlg->btnOk->Click();
    EXPECT_FALSE(dlg->Showing());
    const WaveInfo& e = WaveTable[0];
    EXPECT_EQ(e.High[2], 9000);
    EXPECT_EQ(e.Width[2], 13500);
    // The blank cells read back as 0, so storing drops what stood behind the first zero: the width
    // 900, the pair {100, 200} and the sevens in pattern 15.
    for (int k = 3; k < 16; ++k) EXPECT_TRUE(e.High[k] == 0 && e.Width[k] == 0) << k;
}

TEST_F(WaveEditTest, OkReadsTheFieldsBackWithTheirDefaults) {
    Start();
    Open(1, Entry(38, 4, 3, {1, 2, 3, 4}, {{560, 1125}}));
    dlg->btnOk->Click();
    EXPECT_EQ(WaveTable[0].Carry, 38) << "the leading blank reads back";
    EXPECT_EQ(WaveTable[0].RepeatBit, 3);
    EXPECT_EQ(WaveTable[0].DataBits, 4);

    struct Case {
        const char *carry, *dataBits, *repeat;
        int wantCarry, wantDataBits, wantRepeat;
    };
    // A text that is not wholly a number gives the default, 380 for the carry and 0 for the
    // others: "4x" becomes 0, not 4. A zero that was entered is kept as 0, and a negative repeat
    // value is taken.
    for (const Case c : {Case{"", "", "", 380, 0, 0}, Case{"abc", "4x", "-", 380, 0, 0}, Case{"  0", " 7", " -2", 0, 7, -2}}) {
        Open(1, Entry(1, 0, 0, {}));
        dlg->edtCarry->Text = c.carry;
        dlg->edtDataBits->Text = c.dataBits;
        dlg->edtRepeatBit->Text = c.repeat;
        dlg->sGrid->Cells[1][1] = "x";
        dlg->sGrid->Cells[2][1] = " 12";
        dlg->btnOk->Click();
        const WaveInfo& e = WaveTable[0];
        EXPECT_EQ(e.Carry, c.wantCarry) << c.carry;
        EXPECT_EQ(e.DataBits, c.wantDataBits) << c.dataBits;
        EXPECT_EQ(e.RepeatBit, c.wantRepeat) << c.repeat;
        EXPECT_EQ(e.High[0], 0);
        // The width is stored although the high beside it reads as 0. Storing takes each cell by
        // itself; the stop at a zero belongs to showing and sending.
        EXPECT_EQ(e.Width[0], 12);
    }
}

TEST_F(WaveEditTest, TypedPatternSetsDataBitsAndIsStoredAndSent) {
    Start(true);
    Open(1, Entry(38, 0, 0, {}, {{560, 1125}}));
    Type(dlg->edtPcode, "1a");
    EXPECT_EQ(dlg->edtPcode->Text(), "1a");
    EXPECT_EQ(dlg->edtDataBits->Text(), "2");

    dlg->btnIrOut->Click();
    // The bit count comes from the field that the typing has just updated, not from the entry,
    // which still says 0. The second Twp line is the blank pattern that ends the list.
    Lines sent{"Twf:000", "Twc:038", "Twb:002", "Twr:000", "Twp:0:00560,001125", "Twp:1:00000,000000", "Twd:1a", "Tf:3"};
    EXPECT_EQ(GotBytes(Framed(sent).size()), Framed(sent));
    EXPECT_EQ(frmMain->memoRecv->Lines.Items(), sent) << "each line echoed without framing";
    EXPECT_TRUE(dlg->Showing()) << "IR Out stores nothing and stays open";
    EXPECT_EQ(WaveTable[0].DataBits, 0);

    dlg->btnOk->Click();
    EXPECT_EQ(WaveTable[0].DataBits, 2);
    EXPECT_EQ(WaveTable[0].Pcode[0], 1);
    EXPECT_EQ(WaveTable[0].Pcode[1], 10);
    EXPECT_EQ(responder.log.size(), 0u);
}

TEST_F(WaveEditTest, DataBitsTypedAfterThePatternWins) {
    Start(true);
    // The entry starts with six nines so that a symbol left unwritten by OK can be told from one
    // written as 0.
    Open(1, Entry(38, 6, 0, {9, 9, 9, 9, 9, 9}, {{560, 1125}}));
    dlg->edtPcode->Text = "";
    Type(dlg->edtPcode, "1234");
    // This has to follow the pattern, because each change of the pattern writes its own count into
    // DataBits.
    dlg->edtDataBits->Text = "";
    Type(dlg->edtDataBits, "5");
    EXPECT_EQ(dlg->edtDataBits->Text(), "5");

    dlg->btnIrOut->Click();
    // Twb says five while Twd holds four characters: the count is sent as the field has it and the
    // pattern is neither cut nor filled up.
    Lines sent{"Twf:000", "Twc:038", "Twb:005", "Twr:000", "Twp:0:00560,001125", "Twp:1:00000,000000", "Twd:1234", "Tf:3"};
    EXPECT_EQ(GotBytes(Framed(sent).size()), Framed(sent));

    dlg->btnOk->Click();
    const WaveInfo& e = WaveTable[0];
    EXPECT_EQ(e.DataBits, 5);
    EXPECT_EQ((Lines{std::to_string(e.Pcode[0]), std::to_string(e.Pcode[3]), std::to_string(e.Pcode[4])}),
              (Lines{"1", "4", "9"}))
        << "the fifth symbol keeps its old value";
}

TEST_F(WaveEditTest, IrOutSendsTheFieldsAsTheyStand) {
    Start(true);
    Open(1, Entry(38, 2, 1, {1, 2}, {{560, 1125}, {1690, 2250}}));
    dlg->edtCarry->Text = "";
    dlg->edtRepeatBit->Text = "r";
    dlg->sGrid->Cells[2][2] = "";
    // IR Out does not check for hex digits, so this text goes out with its trailing blank, which
    // counts towards the 3 in Twb. OK would refuse the same text with a conversion error.
    dlg->edtPcode->Text = "zZ ";
    dlg->btnIrOut->Click();
    Lines sent{"Twf:000", "Twc:380", "Twb:003", "Twr:000", "Twp:0:00560,001125", "Twp:1:01690,000000", "Twd:zZ ", "Tf:3"};
    EXPECT_EQ(GotBytes(Framed(sent).size()), Framed(sent));
    EXPECT_EQ(frmMain->memoRecv->Lines.Items(), sent);
    EXPECT_EQ(WaveTable[0].Carry, 38) << "nothing stored";
    EXPECT_EQ(responder.log.size(), 0u);
}

TEST_F(WaveEditTest, IrOutWithoutAPatternOrAPort) {
    Start();
    ASSERT_FALSE(ComPara.PortOpen);
    Open(1, Entry(38, 0, 0, {}));
    dlg->btnIrOut->Click();
    // The empty pattern is tested before the port. In the other order the notice about the port
    // would appear here.
    EXPECT_EQ(responder.log.size(), 0u) << "an empty pattern does nothing, not even the notice";

    dlg->edtPcode->Text = "12";
    dlg->btnIrOut->Click();
    ASSERT_EQ(responder.Count("box"), 1);
    EXPECT_EQ(responder.log[0].text, "通信ポートを設定して下さい");
    EXPECT_EQ(responder.log[0].caption, "確認");
    EXPECT_EQ(responder.log[0].flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0) << "nothing sent, nothing echoed";
    EXPECT_TRUE(dlg->Showing());
}

TEST_F(WaveEditTest, OkStoresInTheFirstEmptyRowWithTheCurrentRowsText) {
    Start();
    // Rows 3 to 5 are in use, so the search from the cursor ends at row 6. Rows 4 and 5 have text
    // in the Carry column alone, and that is enough to pass them over.
    for (int r = 3; r <= 5; ++r) table->Cells[1][r] = "1";
    table->Cells[2][3] = "2";
    table->Cells[3][3] = "comment";
    table->Cells[4][3] = "ok";
    WaveInfo old = Entry(1, 2, 0, {5, 5}, {{10, 20}});
    // Row 6 still counts as empty although its entry holds symbols, as its cells are blank. The
    // third 7 survives, since "AB" writes just the first two.
    WaveTable[5] = Entry(0, 0, 0, {7, 7, 7});
    Open(3, old);
    dlg->edtPcode->Text = "AB";
    dlg->edtCarry->Text = "40";
    dlg->btnOk->Click();

    EXPECT_EQ(table->Row(), 6);
    EXPECT_EQ(table->Col(), 1);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(table->Cells[c][6].str(), table->Cells[c][3].str()) << c;
    const WaveInfo& e = WaveTable[5];
    EXPECT_EQ(e.Carry, 40);
    EXPECT_EQ(e.DataBits, 2);
    EXPECT_EQ(e.High[0], 10);
    EXPECT_EQ((std::vector<int>{e.Pcode[0], e.Pcode[1], e.Pcode[2]}), (std::vector<int>{10, 11, 7}));
    EXPECT_EQ(WaveTable[2].Carry, 1) << "the source entry stays";
    EXPECT_EQ(WaveTable[2].Pcode[0], 5);
    EXPECT_FALSE(dlg->Showing());
}

TEST_F(WaveEditTest, OkWithoutAnEmptyRowOrOnAnEmptyRow) {
    Start();
    // No empty row from the cursor on (row 70 is never taken): the current row itself.
    for (int r = 60; r <= 70; ++r) table->Cells[1][r] = Format("%d", r);
    table->Cells[3][65] = "keep";
    Open(65, Entry(1, 1, 0, {1}));
    dlg->edtCarry->Text = "99";
    dlg->btnOk->Click();
    EXPECT_EQ(table->Row(), 65);
    EXPECT_EQ(table->Cells[1][65].str(), "65");
    EXPECT_EQ(table->Cells[3][65].str(), "keep");
    EXPECT_EQ(WaveTable[64].Carry, 99);
    EXPECT_EQ(table->Cells[1][66].str(), "66");
    // Row 66 comes right after the current row and is in use; its entry must not be touched when
    // the search finds nothing.
    EXPECT_EQ(WaveTable[65].Carry, 0);

    // The operator moved the cursor to an empty row while the dialog was open.
    Open(65, Entry(5, 1, 0, {2}));
    // OK goes by the cursor as it stands when the button is pressed, not by the row the dialog was
    // opened on. Row 20 is empty itself, so it takes the entry, and its own blank text is what
    // gets copied.
    table->SetRow(20);
    dlg->btnOk->Click();
    EXPECT_EQ(table->Row(), 20);
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(table->Cells[c][20].empty()) << c;
    EXPECT_EQ(WaveTable[19].Carry, 5);
    EXPECT_EQ(WaveTable[19].Pcode[0], 2);
}

TEST_F(WaveEditTest, NonHexCharacterRaisesTheConversionErrorAndChangesNothing) {
    Start();
    // Row 2 is in use, so a successful OK would store into row 3. The checks below therefore look
    // at both the entry of row 2 and the cells and entry of row 3.
    table->Cells[1][2] = "1";
    struct Case {
        std::string pattern, shown;
    };
    // The pattern is converted one character at a time with "0x" in front, so the message names
    // the first character that fails. Neither a blank nor a minus sign is accepted.
    const Case cases[] = {
        {"12G4", "'0xG' は整数ではありません"},
        {"1 2", "'0x ' は整数ではありません"},
        {"-1", "'0x-' は整数ではありません"},
        {"AB１", "'0x１' は整数ではありません"},  // a double-byte character is shown whole
        {"ｱ", "'0xｱ' は整数ではありません"},
    };
    for (const auto& c : cases) {
        // The log gathers over the cases; without clearing it, the count of one and log[0] would
        // belong to an earlier case.
        responder.log.clear();
        Open(2, Entry(38, 2, 0, {3, 4}));
        dlg->edtPcode->Text = c.pattern;
        dlg->edtCarry->Text = "50";
        dlg->btnOk->Click();
        ASSERT_EQ(responder.Count("exception"), 1) << c.pattern;
        EXPECT_EQ(responder.log[0].text, c.shown);
        EXPECT_TRUE(dlg->Showing());
        EXPECT_EQ(table->Row(), 2) << "the cursor stays";
        EXPECT_EQ(WaveTable[1].Carry, 38);
        EXPECT_EQ(WaveTable[1].Pcode[0], 3);
        EXPECT_EQ(WaveTable[2].Carry, 0);
        EXPECT_TRUE(table->Cells[1][3].empty());
    }
}

TEST_F(WaveEditTest, OkRefusesMoreThanTheRecordHolds) {
    Start();
    table->Cells[1][1] = "1";
    struct Case {
        std::string pattern, dataBits, text;
    };
    const Case cases[] = {
        {std::string(4097, '1'), "", "Pattern Code は 4096 文字までにして下さい"},
        {"12", "4097", "DataBits は 0 から 4096 までにして下さい"},
        {"12", "-1", "DataBits は 0 から 4096 までにして下さい"},
    };
    for (const auto& c : cases) {
        responder.log.clear();
        Open(1, Entry(38, 2, 0, {3, 4}));
        dlg->edtPcode->Text = c.pattern;
        // Set after the pattern, whose change would otherwise write its count of 2 over the value
        // under test.
        if (!c.dataBits.empty()) dlg->edtDataBits->Text = c.dataBits;
        dlg->btnOk->Click();
        ASSERT_EQ(responder.Count("box"), 1) << c.dataBits;
        EXPECT_EQ(responder.log[0].text, c.text);
        EXPECT_EQ(responder.log[0].caption, "確認");
        EXPECT_TRUE(dlg->Showing());
        EXPECT_EQ(table->Row(), 1);
        EXPECT_EQ(WaveTable[0].Pcode[0], 3);
        EXPECT_EQ(WaveTable[1].Carry, 0);
    }

    // The record's full size is taken.
    responder.log.clear();
    Open(1, Entry(38, 2, 0, {3, 4}));
    dlg->edtPcode->Text = std::string(4096, 'f');
    dlg->btnOk->Click();
    EXPECT_EQ(responder.log.size(), 0u);
    // The change of the pattern set DataBits to 4096, the upper limit, which is still accepted.
    // Row 1 is in use, so the entry lands in row 2, and its last symbol sits at index 4095.
    EXPECT_EQ(WaveTable[1].DataBits, 4096);
    EXPECT_EQ(WaveTable[1].Pcode[4095], 15);
}

TEST_F(WaveEditTest, CancelAndTheCloseBoxOnlyHide) {
    Start();
    Open(1, Entry(38, 2, 0, {3, 4}));
    dlg->edtCarry->Text = "1";
    dlg->btnCancel->Click();
    EXPECT_FALSE(dlg->Showing());
    EXPECT_EQ(WaveTable[0].Carry, 38);
    EXPECT_EQ(dlg->edtCarry->Text(), "1") << "the fields keep their contents while hidden";
    // The argument is the very entry that Open assigns to, so the assignment leaves it as it is,
    // and the carry field is filled with 38 again.
    Open(1, WaveTable[0]);
    EXPECT_TRUE(dlg->RequestClose());
    EXPECT_FALSE(dlg->Showing());
    EXPECT_EQ(WaveTable[0].Carry, 38);
}

// The operator drags a range over the pattern grid and types into a cell.
TEST_F(WaveEditTest, GridSelectsRangesAndTakesTypedValues) {
    Start();
    Open(1, Entry(38, 1, 0, {0}, {{560, 1125}, {1690, 2250}, {9000, 13500}}));
    Application->ProcessMessages();
    auto& g = *dlg->sGrid;
    QtDragCells(g, 1, 1, 2, 3);
    // Two columns by three rows, counting both the cell where the drag starts and the one where it
    // ends.
    EXPECT_EQ(QtSelectedCells(g), 6);
    QtClickCell(g, 2, 2);
    EXPECT_EQ(QtSelectedCells(g), 1) << "a click starts anew";
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 2);
    if (!Shots().empty()) {
        QtDragCells(g, 1, 1, 2, 3);
        EXPECT_TRUE(SaveScreenshot(*dlg, Shots() + "/waveedit-range.png"));
    }

    // Row 4 is the first blank row, pattern 3. Enter takes the typed text out of the editor into
    // the cell, which is where OK reads it.
    QtClickCell(g, 1, 4);
    QtType(g, "700");
    QtKey(g, GridKey::Enter);
    QtClickCell(g, 2, 4);
    QtType(g, "800");
    QtKey(g, GridKey::Enter);
    EXPECT_EQ(g.Cells[1][4].str(), "700");
    dlg->btnOk->Click();
    EXPECT_EQ(WaveTable[0].High[3], 700);
    EXPECT_EQ(WaveTable[0].Width[3], 800);
    EXPECT_EQ(WaveTable[0].High[1], 1690);
}

}  // namespace

namespace {

// The dialog may stand open while the layout download waits for the board:
// its IR Out would put lines between the download's, and its OK would move
// the table's cursor and change an entry under it.
TEST_F(WaveEditTest, IrOutAndOkWaitWhileTheLayoutDownloadRuns) {
    Start(true);
    // The download waits for the board's answer, so the simulated board has to acknowledge each
    // line for it to reach the end.
    sim->SetAckEachLine(true);
    Open(1, Entry(0, 2, 0, {1, 2}));
    // Moves the cursor to an empty row, so that an OK that got through would show up in
    // WaveTable[8].
    table->SetRow(9);
    TStringGrid* lay = frmLayout->sGrid;
    auto own = lay->OnSelectCell;
    bool inside = false;
    // The download moves the selection of the layout grid as it goes, so this handler runs in the
    // middle of it. The grid's own handler is called first to keep its behaviour, and the flag
    // lets the checks run once although row 5 may be selected again.
    lay->OnSelectCell = [&](TObject* s, int c, int r, bool& can) {
        own(s, c, r, can);
        if (r != 5 || inside) return;
        inside = true;
        EXPECT_FALSE(dlg->btnIrOut->Enabled());
        EXPECT_FALSE(dlg->btnOk->Enabled());
        EXPECT_TRUE(dlg->btnCancel->Enabled());
        dlg->btnIrOut->Click();
        dlg->btnOk->Click();
    };
    frmLayout->btnTableWrite->Click();
    // The wrapper refers to locals of this test, so the grid must get its own handler back before
    // they go out of scope.
    lay->OnSelectCell = own;
    ASSERT_TRUE(inside);
    Lines lines = Got(15);
    EXPECT_EQ(Got(0).size(), 15u);
    for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 3), "Kw:") << "nothing came between the rows";
    EXPECT_EQ(WaveTable[8].DataBits, 0) << "nothing stored";
    EXPECT_TRUE(dlg->Showing());
    EXPECT_TRUE(dlg->btnIrOut->Enabled());
    EXPECT_TRUE(dlg->btnOk->Enabled());

    sim->ClearReceived();
    dlg->btnIrOut->Click();
    // Seven lines: four headings, the one blank pattern that ends the list at once, Twd and Tf.
    // The received lines were cleared before, so the first one belongs to this click.
    EXPECT_EQ(Got(7).front(), "Twf:000") << "IR Out works again";
}

}  // namespace
