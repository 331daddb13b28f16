// The layout download through the board simulator, and the layout fire test
// with its cursor walk.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "os/paths.h"
#include "pump_probe.h"
#include "qt_driver.h"
#include "refusing_folder.h"

namespace {

using Lines = std::vector<std::string>;

// An empty key takes two fields in a row line, one for the code and one for its second byte, each
// written as two dashes.
const std::string kNoKey = ",--,--";

std::string NoKeys(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += kNoKey;
    return s;
}

// Row 3 without keys reads "Kw:03" followed by eight pairs of ",--,--", one pair for each key
// column.
std::string EmptyRow(int r) { return Format("Kw:%02d", r) + NoKeys(8); }

// Both ends are included: EmptyRows(1, 2) gives two lines, and the defaults give all fifteen rows
// of the layout.
Lines EmptyRows(int from = 1, int to = 15) {
    Lines lines;
    for (int r = from; r <= to; ++r) lines.push_back(EmptyRow(r));
    return lines;
}

// The first list is taken by value, so the caller's list stays as it was and calls can be nested.
Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drives a download or a fire test by clicking the layout window's buttons, then compares three
// records: the lines the board received, the boxes shown and the received-text pane. Start must
// come before anything that uses the two grids.
class DownloadTest : public BoardToolTest {
protected:
    void SetUp() override {
        BoardToolTest::SetUp();
        // WaveTable is global. An entry left by an earlier test would be sent after the layout
        // rows and spoil the expected lines.
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
    }

    // With ack true the board answers each line; with false it stays silent except for lines given
    // to Answer. The grid pointers are taken here because the windows exist only once the tool has
    // started.
    void Start(bool ack) {
        StartWithBoard(ack);
        lay = frmLayout->sGrid;
        table = frmMain->sGrid;
    }

    // The board answers exactly these request lines.
    void Answer(const Lines& lines) {
        // The reply is the ASCII ACK character, tied to the exact text of a line, so a line left
        // out of the list costs the download its wait.
        for (const std::string& l : lines) sim->Reply(l, "\x06");
    }

    // Runs the download with these answers to its questions; returns its
    // duration in ms.
    std::uint32_t Download(std::initializer_list<int> answers = {IDYES}) {
        // Answers are used in the order of the questions: the first goes to the start question, a
        // second to the save question that follows a No.
        responder.answers.assign(answers);
        std::uint32_t start = os::GetTickCount();
        frmLayout->btnTableWrite->Click();
        // The click returns only when the download has ended, so the difference covers all its
        // waits. Unsigned subtraction stays right even if the tick counter wraps in between.
        return os::GetTickCount() - start;
    }

    // Each entry is the kind, a colon and the text, in the order shown. An exception therefore
    // appears as "exception:..." among the "box:..." entries, and one comparison covers both.
    Lines Boxes() const {
        Lines texts;
        for (const ModalRecord& r : responder.log) texts.push_back(r.kind + ":" + r.text);
        return texts;
    }

    Lines Pane() const {
        Lines lines;
        for (int i = 0; i < frmMain->memoRecv->Lines.Count(); ++i) lines.push_back(frmMain->memoRecv->Lines[i]);
        return lines;
    }

    std::string LayoutFile() const { return dir / "REMO1.VX5"; }
    void NameLayoutFile() { frmLayout->sBar->Panels(1)->Text = LayoutFile(); }
    bool LayoutWritten() const { return std::filesystem::exists(LayoutFile()); }

    // The column comes first in the arguments, as in Cells[c][r], although the row is set first.
    void MoveTo(int c, int r) {
        lay->SetRow(r);
        lay->SetCol(c);
    }

    TStringGrid* lay = nullptr;
    TStringGrid* table = nullptr;
};

// The expected texts carry the "box:" prefix that Boxes puts before a message box's text.
const std::string kStart = "box:ダウンロードを開始します。";
const std::string kDone = "box:ダウンロード完了";
const std::string kAborted = "box:ダウンロードを中止しました";

TEST_F(DownloadTest, EmptyLayoutSendsFifteenRowsEchoedAndCompletes) {
    Start(true);
    NameLayoutFile();
    // The cursor starts away from the first key, so finding it at row 1, column 1 afterwards shows
    // that the download moved it.
    MoveTo(5, 9);
    Download();
    EXPECT_EQ(Got(15), EmptyRows()) << "no entry: the first one is empty";
    EXPECT_EQ(Pane(), EmptyRows());
    EXPECT_EQ(Boxes(), (Lines{kStart, kDone}));
    EXPECT_EQ(responder.log[0].caption, "確認");
    EXPECT_EQ(responder.log[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(responder.log[1].caption, "確認");
    EXPECT_EQ(responder.log[1].flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(lay->Row(), 1);
    EXPECT_EQ(lay->Col(), 1);
    // 32 is the length of the expected text: 29 characters of heading, the line break and the
    // first bracket. The heading holds the file's name without its folder.
    EXPECT_EQ(ReadFileBytes(LayoutFile()).substr(0, 32), "K-VX5 Layout File : REMO1.VX5\r\n[");
}

TEST_F(DownloadTest, KeysAndEntriesUpToTheFirstEmptyOne) {
    Start(true);
    NameLayoutFile();
    // These cover the ways a key becomes two hex bytes. The second byte is the W number, with 80
    // hex added for F02 and F03 but not for F01: F02 with W99 gives 63 + 80 = E3. Letters in place
    // of both numbers give 81, as F03 with W01 would. Code 000 and text that is no key count as
    // empty.
    const char* row2[8] = {"005(F03:W02)", "003(F03:W01)", "001(F01:W01)", "010(F01:W00)",
                           "007(F02:W99)", "004(Fxx:Wyy)", "000(F01:W01)", "abc"};
    for (int c = 1; c <= 8; ++c) lay->Cells[c][2] = row2[c - 1];
    lay->Cells[1][1] = "012(F01:W05)";
    // 70 is the highest code used in a key that is accepted; it goes out as 46 hex. Code 71 is the
    // one that fails in the index error test.
    lay->Cells[8][15] = "070(F01:W01)";

    // Entry 1: sixteen patterns in use; entry 2: pattern 0 ends them, five symbols.
    WaveInfo& a = WaveTable[0];
    a.Carry = 380;
    a.DataBits = 2;
    a.RepeatBit = 3;
    // Even patterns get only a width and odd ones only a high value, so either one alone must be
    // enough to keep a pattern in use. Pattern 3 becomes "Twp:3:00103,000000" and pattern 2
    // "Twp:2:00000,002002".
    for (int k = 0; k < 16; ++k) k % 2 ? a.High[k] = 100 + k : a.Width[k] = 2000 + k;
    a.Pcode[0] = 10;
    a.Pcode[1] = 15;
    WaveInfo& b = WaveTable[1];
    b.Carry = 38;
    b.DataBits = 5;
    b.RepeatBit = 1;
    for (int i = 0; i < 5; ++i) b.Pcode[i] = static_cast<std::uint8_t>(i + 1);
    b.High[1] = 9;  // beyond the stop
    WaveTable[3].Carry = 40;  // after the empty entry 3: not sent

    Download();
    Lines rows = EmptyRows();
    rows[0] = "Kw:01,0C,05" + NoKeys(7);
    rows[1] = "Kw:02,05,82,03,81,01,01,0A,00,07,E3,04,81,--,--,--,--";
    rows[14] = "Kw:15" + NoKeys(7) + ",46,01";
    Lines first = {"Twc:380", "Twb:002", "Twr:003"};
    // The pattern number is a single hex digit, so the sixteenth pattern is sent as F.
    for (int k = 0; k < 16; ++k) first.push_back(k % 2 ? Format("Twp:%X:%05d,000000", k, 100 + k)
                                                       : Format("Twp:%X:00000,%06d", k, 2000 + k));
    first.insert(first.end(), {"Twd:AF", "Tws:001"});
    // The empty pattern 0 is itself sent before the patterns stop. Five symbols fill six digits,
    // the last symbol standing twice: 1 to 5 become "123455".
    Lines second = {"Twc:038", "Twb:005", "Twr:001", "Twp:0:00000,000000", "Twd:123455", "Tws:002"};
    Lines sent = Join(Join(rows, first), second);
    EXPECT_EQ(Got(sent.size()), sent);
    EXPECT_EQ(Pane(), rows) << "only the layout rows are echoed";
    EXPECT_EQ(Boxes(), (Lines{kStart, kDone}));
    // The last move is onto the first key, which takes the table to its code.
    EXPECT_EQ(lay->Row(), 1);
    EXPECT_EQ(lay->Col(), 1);
    // The first key is 012, so the main table ends on row 12, and the two edit fields show its F
    // and W numbers.
    EXPECT_EQ(table->Row(), 12);
    EXPECT_EQ(frmLayout->edtFct->Text(), "01");
    EXPECT_EQ(frmLayout->edtWct->Text(), "05");
    std::string file = ReadFileBytes(LayoutFile());
    // The file keeps the text of the cells, not the bytes that were sent.
    EXPECT_NE(file.find("\r\n[02],005(F03:W02),003(F03:W01),"), std::string::npos) << file;
}

TEST_F(DownloadTest, SilentBoardCostsOneWaitAndAborts) {
    Start(false);
    NameLayoutFile();
    // Without an entry in use, the check that no entry was sent would prove nothing.
    WaveTable[0].Carry = 38;
    std::uint32_t ms = Download();
    // One unanswered line holds the download for at least a second. Only the lower bound is
    // checked, so a slow machine does not fail the test.
    EXPECT_GE(ms, 1000u);
    EXPECT_EQ(Got(1), EmptyRows(1, 1));
    EXPECT_EQ(Got(0).size(), 1u) << "no further row and no entry";
    EXPECT_EQ(Boxes(), (Lines{kStart, kAborted}));
    EXPECT_EQ(responder.log[1].caption, "確認");
    EXPECT_EQ(responder.log[1].flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(LayoutWritten());
}

// An unanswered line inside an entry only costs time; an unanswered Tws line, the last of its
// entry, aborts the download.
TEST_F(DownloadTest, OnlyAnEntrysLastLineDecides) {
    Start(false);
    NameLayoutFile();
    WaveTable[0].Carry = 38;
    WaveTable[0].DataBits = 1;
    WaveTable[1].Carry = 40;
    WaveTable[2].Carry = 42;
    Lines first = {"Twc:038", "Twb:001", "Twr:000", "Twp:0:00000,000000", "Twd:00", "Tws:001"};
    Lines second = {"Twc:040", "Twb:000", "Twr:000", "Twp:0:00000,000000", "Twd:", "Tws:002"};
    // Entry 1's Twb goes unanswered and costs its wait; entry 2's Tws ends the download.
    Answer(EmptyRows());
    // Twb:001 and Tws:002 are left out on purpose. Twr:000 and the Twp line read the same in both
    // entries and so are listed once.
    Answer({"Twc:038", "Twr:000", "Twp:0:00000,000000", "Twd:00", "Tws:001", "Twc:040", "Twb:000", "Twd:"});
    // The table starts on a row no entry here uses, so ending on row 2 shows that the download
    // took it to entry 2.
    table->SetRow(30);
    std::uint32_t ms = Download();
    // Two lines go unanswered, Twb:001 and Tws:002, at a second or more each.
    EXPECT_GE(ms, 2000u);
    Lines sent = Join(Join(EmptyRows(), first), second);
    EXPECT_EQ(Got(sent.size()), sent);
    EXPECT_EQ(Got(0).size(), sent.size()) << "entry 3 is not sent";
    EXPECT_EQ(Boxes(), (Lines{kStart, kAborted}));
    EXPECT_FALSE(LayoutWritten());
    // The cursors stay where the download left them.
    EXPECT_EQ(lay->Row(), 15);
    // An aborted download skips the closing move to the first key: the layout stays on its last
    // row and the table on the entry that failed.
    EXPECT_EQ(lay->Col(), 1);
    EXPECT_EQ(table->Row(), 2);
}

TEST_F(DownloadTest, DecliningTheStart) {
    struct Case {
        const char* name;
        int save;  // the answer to the save question
        bool named;  // a layout file was read
        bool written;
    };
    const Case cases[] = {
        {"no save", IDNO, true, false},
        {"save only", IDYES, true, true},
        {"save without a layout file", IDYES, false, false},
    };
    Start(true);
    lay->Cells[3][4] = "007(F01:W01)";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A file written by an earlier case would make the check for a written file pass wrongly.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(LayoutFile());
        // The status bar's second panel holds the path the layout is saved to. When it is empty, a
        // Yes to the save question writes nothing and brings no further box.
        frmLayout->sBar->Panels(1)->Text = k.named ? LayoutFile() : "";
        responder.log.clear();
        Download({IDNO, k.save});
        EXPECT_EQ(Boxes(), (Lines{kStart, "box:レイアウト情報を保存しますか？"}));
        EXPECT_EQ(responder.log[1].caption, "確認");
        EXPECT_EQ(responder.log[1].flags, MB_YESNO | MB_ICONEXCLAMATION);
        EXPECT_EQ(LayoutWritten(), k.written);
        if (k.written) {
            // The key stands in column 3 of row 4, so two empty cells come before it on the line
            // marked [04].
            EXPECT_NE(ReadFileBytes(LayoutFile()).find("[04],,,007(F01:W01),"), std::string::npos);
        }
    }
    EXPECT_EQ(Got(0), Lines{}) << "nothing sent";
    EXPECT_EQ(Pane(), Lines{});
}

// The layout saves of a download write the file whole or leave it as it was,
// without a word of their own.
TEST_F(DownloadTest, ASaveThatIsRefusedKeepsTheOldLayout) {
    Start(true);
    lay->Cells[3][4] = "007(F01:W01)";
    // The old file differs from the grid in rows 1 and 4, so even a partial write would change
    // what is read back.
    const std::string old = "K-VX5 Layout File : REMO1.VX5\r\n[01],001(F03:W01),,,,,,,,\r\n";
    for (Refusal how : {Refusal::FullDisk, Refusal::ReadOnlyFile}) {
        // There are two ways to a save: after a completed download, and by answering No to the
        // start and Yes to the save question.
        for (bool completed : {true, false}) {
            SCOPED_TRACE(std::string(RefusalName(how)) + (completed ? ", after the download" : ", at the question"));
            RefusingFolder place(how);
            if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
            // The old file has to be in place before Arm makes the folder refuse writes.
            place.Put("REMO1.VX5", old);
            frmLayout->sBar->Panels(1)->Text = place / "REMO1.VX5";
            responder.log.clear();
            std::string why = place.Arm();
            if (!why.empty()) GTEST_SKIP() << why;
            // The names are taken after Arm and compared before Disarm, so a leftover temporary
            // file would show as a difference.
            const auto names = place.Names();
            if (completed) {
                Download();
                EXPECT_EQ(Boxes(), (Lines{kStart, kDone}));
            } else {
                Download({IDNO, IDYES});
                EXPECT_EQ(Boxes(), (Lines{kStart, "box:レイアウト情報を保存しますか？"}));
            }
            EXPECT_EQ(place.Names(), names);
            place.Disarm();
            EXPECT_EQ(ReadFileBytes(place / "REMO1.VX5"), old);
        }
    }
}

// Two folders whose names are one Shift-JIS text ("〜" and "～"): a table
// opened in the one and saved as a copy in the other, then downloaded. The
// download's save goes back to the layout that was read, not into the folder
// of the newer copy.
TEST_F(DownloadTest, TheSaveFindsTheFolderTheLayoutWasReadFrom) {
    Start(true);
    const std::string dash = dir / reinterpret_cast<const char*>(u8"資料\u301C2024");
    const std::string tilde = dir / reinterpret_cast<const char*>(u8"資料\uFF5E2024");
    ASSERT_TRUE(std::filesystem::create_directory(dash));
    ASSERT_TRUE(std::filesystem::create_directory(tilde));
    std::string chosen;
    // The handler answers both the open and the save dialog with whatever path "chosen" holds at
    // that moment, since it captures the variable by reference.
    responder.onFileDialog = [&](TOpenDialog& d) {
        d.FileName = os::KeepPath(chosen);
        return true;
    };
    lay->Cells[1][1] = "001(F03:W01)";
    chosen = dash + "/t.Csv";
    frmMain->mmFileSave->Click();
    // Opening the table just saved makes t.VX5 the layout that was read; the later save as u.Csv
    // must not change that.
    frmMain->mmFileOpen->Click();
    ASSERT_EQ(lay->Cells[1][1].str(), "001(F03:W01)") << "the layout was read back";
    chosen = tilde + "/u.Csv";
    frmMain->mmFileSave->Click();
    // Saving the table also writes the layout beside it under the same name, so the copy's folder
    // must hold exactly these two files.
    ASSERT_EQ(std::set<std::string>({"u.Csv", "u.VX5"}), [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tilde)) names.insert(e.path().filename().string());
        return names;
    }());

    // This key is added after both saves, so only the download's own save can have put it into
    // t.VX5.
    lay->Cells[2][1] = "001(F01:W01)";
    responder.log.clear();
    Download();
    EXPECT_EQ(Boxes(), (Lines{kStart, kDone}));
    EXPECT_NE(ReadFileBytes(dash + "/t.VX5").find("[01],001(F03:W01),001(F01:W01),"), std::string::npos)
        << "the layout that was read holds the downloaded one";
    EXPECT_FALSE(std::filesystem::exists(tilde + "/t.VX5")) << "nothing written beside the copy";
}

// The notice comes in place of the start question. The test calls StartTool directly, so lay and
// table stay null here.
TEST_F(DownloadTest, ClosedPortGetsTheNotice) {
    StartTool();  // no board: COM1 does not open
    ASSERT_FALSE(ComPara.PortOpen);
    frmLayout->btnTableWrite->Click();
    EXPECT_EQ(Boxes(), (Lines{"box:通信ポートを設定して下さい"}));
    EXPECT_EQ(responder.log[0].caption, "確認");
    EXPECT_EQ(responder.log[0].flags, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(DownloadTest, KeyBeyondTheTableEndsTheDownloadWithTheIndexError) {
    Start(true);
    NameLayoutFile();
    lay->Cells[1][3] = "071(F03:W01)";
    Download();
    // The bad key is in row 3. Rows 1 and 2 have already gone out by then, and row 3 is not sent
    // at all.
    EXPECT_EQ(Got(2), EmptyRows(1, 2));
    EXPECT_EQ(Got(0).size(), 2u);
    EXPECT_EQ(Boxes(), (Lines{kStart, "exception:Grid index out of range"})) << "no closing message";
    EXPECT_FALSE(LayoutWritten());
    // The download switches these controls off while it runs; they must come back on even when an
    // exception ends it.
    EXPECT_TRUE(frmLayout->btnTableWrite->Enabled());
    EXPECT_TRUE(frmMain->sGrid->Enabled());

    // The tool is ready for the next download.
    lay->Cells[1][3] = "";
    sim->ClearReceived();
    responder.log.clear();
    Download();
    EXPECT_EQ(Got(15), EmptyRows());
    EXPECT_EQ(Boxes(), (Lines{kStart, kDone}));
}

// The windows stay live during the waits; the operator's other sends and
// edits are held off until the download ends.
TEST_F(DownloadTest, OtherActionsAreHeldOffWhileItRuns) {
    Start(true);
    for (int r = 1; r <= 15; ++r) lay->Cells[1][r] = "001(F03:W01)";
    frmMain->sGrid->Cells[1][1] = "38";
    // The send box needs a text, or a click on the send button would prove nothing by sending
    // nothing.
    frmMain->cmbSendText->Text = "Hello";
    TStringGrid* g = lay;
    auto own = g->OnSelectCell;
    std::vector<TControl*> held = {frmMain->btnTest, frmMain->btnTablePrint, frmMain->btnSend, frmMain->cmbSendText,
                                   frmMain->sGrid, frmLayout->btnTableWrite, frmLayout->btnTest, frmLayout->btnDel};
    std::vector<TMenuItem*> menu = {frmMain->mmFile,    frmMain->mmCleate, frmMain->mmFileOpen,
                                    frmMain->mmFileSave, frmMain->mmFileCom, frmMain->mmFileQuit};
    bool inside = false;
    g->OnSelectCell = [&](TObject* s, int c, int r, bool& can) {
        own(s, c, r, can);
        // Acts once, when the cursor reaches row 5 in the middle of the download. The flag is
        // never cleared, so it also proves afterwards that the checks were reached.
        if (r != 5 || inside) return;
        inside = true;
        for (TControl* h : held) EXPECT_FALSE(h->Enabled()) << h->Name;
        for (TMenuItem* m : menu) EXPECT_FALSE(m->Enabled()) << m->Name;
        EXPECT_TRUE(frmMain->memoRecv->Enabled());
        if (const char* shots = std::getenv("KVX5_SCREENSHOT_DIR")) {
            EXPECT_TRUE(SaveScreenshot(*frmLayout, std::string(shots) + "/layout_downloading.png"));
            EXPECT_TRUE(SaveScreenshot(*frmMain, std::string(shots) + "/main_downloading.png"));
        }
        // These two handlers are called directly, past the disabled buttons, so they have to
        // refuse by themselves. The clicks that follow go through the disabled controls.
        frmLayout->btnTableWriteClick(frmLayout->btnTableWrite);
        frmLayout->btnTestClick(frmLayout->btnTest);
        frmMain->btnTest->Click();
        frmMain->btnSend->Click();
        frmMain->mmFileCom->Click();
    };
    frmLayout->Show();
    Download();
    // The replacement handler refers to local variables, so the grid's own one is put back before
    // the assertion below can leave the test.
    g->OnSelectCell = own;
    ASSERT_TRUE(inside);
    EXPECT_EQ(Got(15).size(), 15u);
    EXPECT_EQ(Got(0).size(), 15u) << "nothing came between the rows";
    for (const std::string& l : sim->Lines()) EXPECT_EQ(l.substr(0, 3), "Kw:");
    EXPECT_EQ(Boxes(), (Lines{kStart, kDone})) << "no second start and no settings dialog";
    EXPECT_TRUE(ComPara.PortOpen);
    for (TControl* h : held) EXPECT_TRUE(h->Enabled()) << h->Name;
    for (TMenuItem* m : menu) EXPECT_TRUE(m->Enabled()) << m->Name;

    // Afterwards the fire test works again.
    sim->ClearReceived();
    MoveTo(1, 7);
    frmLayout->btnTest->Click();
    EXPECT_EQ(Got(2), (Lines{"Twl:001", "Twf:003"}));
}

TEST_F(DownloadTest, PortLostDuringAnEntryEndsItWithoutFurtherWaits) {
    Start(true);
    NameLayoutFile();
    WaveTable[0].Carry = 38;
    WaveTable[1].Carry = 38;
    // The table starts away from row 1, so the step onto entry 1 is a real move and runs the
    // selection handler that hangs up the line.
    table->SetRow(5);
    // Once the port has gone, a pass of the pump inside a wait answers that
    // wait and counts it; a wait that is skipped pumps nothing.
    int closedWaits = 0;
    // The probe is declared outside the handler because it must outlive that call and count the
    // waits through the rest of the download.
    std::unique_ptr<EachPump> probe;
    auto own = table->OnSelectCell;
    table->OnSelectCell = [&](TObject* s, int c, int r, bool& can) {
        own(s, c, r, can);
        if (sim->HungUp()) return;
        sim->HangUp();
        probe = std::make_unique<EachPump>([&] {
            // Only a wait still open on a closed port counts. Setting RecvAck ends it, so further
            // passes of the pump do not count the same wait again.
            if (ComPara.PortOpen || RecvAck) return;
            ++closedWaits;
            RecvAck = true;
        });
    };
    Download();
    probe.reset();
    table->OnSelectCell = own;
    // Entry 1 alone has six lines, so waiting for each remaining line would give a higher count.
    EXPECT_EQ(closedWaits, 1) << "only the wait of the line that found the port lost";
    EXPECT_FALSE(ComPara.PortOpen);
    ASSERT_FALSE(responder.log.empty());
    EXPECT_EQ(Boxes().back(), kAborted);
    EXPECT_EQ(responder.Count("box"), 3) << "start, the link's own notice, abort";
    EXPECT_FALSE(LayoutWritten());
}

// The Twl number is the main table's current row, and the Twf number is the F number in the key's
// text, or 3 when that is no number. The cursor then goes right if the next key is filled,
// otherwise to the first key of the next row.
TEST_F(DownloadTest, FireTestSendsTheKeyAndWalksTheCursor) {
    struct Case {
        const char* name;
        int col, row;
        std::set<int> filled;  // columns of the row that hold keys
        const char* key;  // the start cell
        int tableRow;  // the main table moved there after the selection; 0: not moved
        Lines sent;
        int colAfter, rowAfter;
    };
    // In the third case the cursor leaves row 4 although column 5 is filled, since only the key
    // directly to the right counts. On the last row there is no next row: from column 3 it steps
    // onto the empty key, and from column 8 back to column 1.
    const Case cases[] = {
        {"last column", 8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, "012(F05:W01)", 0, {"Twl:012", "Twf:005"}, 1, 5},
        {"last column of the last row", 8, 15, {8}, "012(F01:W01)", 0, {"Twl:012", "Twf:001"}, 1, 15},
        {"next key empty", 3, 4, {3, 5}, "012(Fxx:W01)", 0, {"Twl:012", "Twf:003"}, 1, 5},
        // Blanks around the key: the selection reads no code, the frames come from the trimmed text.
        {"next key empty on the last row", 3, 15, {3}, "  020(F02:W01) ", 20, {"Twl:020", "Twf:002"}, 4, 15},
        {"next key filled", 2, 6, {2, 3}, "012(F03:W01)", 33, {"Twl:033", "Twf:003"}, 3, 6},
        {"empty key", 6, 9, {}, "", 0, {}, 6, 9},
        {"blank key", 6, 9, {6}, "   ", 0, {}, 6, 9},
    };
    // The board stays silent here, and both lines are still expected: Twf does not depend on an
    // answer to Twl.
    Start(false);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frmLayout->InitGrid(15);
        for (int c : k.filled) lay->Cells[c][k.row] = "045(F03:W07)";
        if (k.row < 15) lay->Cells[1][k.row + 1] = "009(F04:W02)";
        // Written after the filler keys, because the start column is usually among them and its
        // text must win.
        lay->Cells[k.col][k.row] = k.key;
        MoveTo(k.col, k.row);
        // This has to follow MoveTo, as selecting a filled key takes the table to that key's code.
        // In the "next key filled" case the table goes from 12 to 33, and Twl:033 is sent.
        if (k.tableRow) table->SetRow(k.tableRow);
        sim->ClearReceived();
        frmLayout->btnTest->Click();
        EXPECT_EQ(Got(k.sent.size()), k.sent);
        EXPECT_EQ(lay->Col(), k.colAfter);
        EXPECT_EQ(lay->Row(), k.rowAfter);
        if (k.colAfter == 1 && k.rowAfter == k.row + 1) {
            // The walk is a cell selection: the filled key there takes the table.
            EXPECT_EQ(table->Row(), 9);
            EXPECT_EQ(frmLayout->edtFct->Text(), "04");
        }
    }
    EXPECT_EQ(Pane(), Lines{}) << "not echoed";
    EXPECT_TRUE(responder.log.empty());

    // On the empty key the walk ends.
    frmLayout->InitGrid(15);
    // The first press sends the key and steps onto the empty column 4; the second finds no key
    // there, so the cursor stays.
    lay->Cells[3][15] = "020(F02:W01)";
    MoveTo(3, 15);
    sim->ClearReceived();
    frmLayout->btnTest->Click();
    frmLayout->btnTest->Click();
    EXPECT_EQ(lay->Col(), 4);
    EXPECT_EQ(lay->Row(), 15);
    EXPECT_EQ(Got(2), (Lines{"Twl:020", "Twf:002"}));
    EXPECT_EQ(Got(0).size(), 2u) << "the second press sends nothing";

    // With the port closed nothing goes out, but the cursor still walks.
    ClosePort();
    ASSERT_FALSE(ComPara.PortOpen);
    sim->ClearReceived();
    lay->Cells[8][4] = "012(F03:W01)";
    MoveTo(8, 4);
    frmLayout->btnTest->Click();
    EXPECT_EQ(Got(0), Lines{});
    EXPECT_EQ(lay->Col(), 1);
    EXPECT_EQ(lay->Row(), 5);
    EXPECT_TRUE(responder.log.empty()) << "no notice of its own";
}

TEST_F(DownloadTest, LayoutWindowLooksRight) {
    const char* shots = std::getenv("KVX5_SCREENSHOT_DIR");
    // The pictures are for looking at: nothing compares them, and the test only checks that they
    // could be saved.
    if (!shots) GTEST_SKIP() << "KVX5_SCREENSHOT_DIR names no folder";
    Start(true);
    lay->Cells[1][1] = "012(F01:W05)";
    lay->Cells[2][1] = "005(F03:W02)";
    frmLayout->Show();
    Download();
    Pump(50);
    EXPECT_TRUE(SaveScreenshot(*frmLayout, std::string(shots) + "/layout_downloaded.png"));
    EXPECT_TRUE(SaveScreenshot(*frmMain, std::string(shots) + "/main_downloaded.png"));
}

}  // namespace
