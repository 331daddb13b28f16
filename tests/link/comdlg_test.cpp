// The settings dialog and the COM-port search, through the board simulator.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "board_sim.h"
#include "pump_probe.h"
#include "K_ComForm.h"
#include "qt_driver.h"
#include "tool_fixture.h"

// The tool's names.
using namespace kvx5;

namespace {

using namespace std::chrono_literals;
using Items = std::vector<std::string>;

// Tests also compare Ini() with this text byte for byte after the dialog has closed, to show that
// the file was not rewritten.
const std::string kIniCom1 = "[COMPORT]\r\nPortName=COM1\r\n";

// The nine settings and the three flags, for comparing whole records.
auto Record(const RS232C& c) {
    // make_tuple copies the values, so a Record can be compared with == after the live settings
    // have changed. The flags go in as plain bool for the same reason.
    return std::make_tuple(c.PortName, c.BaudRate, c.ByteSize, c.StopBits, c.Parity, c.SendHead, c.SendDlmt,
                           c.RecvDlmt, c.RecvTout, bool(c.PortOpen), bool(c.ThreadRunning), bool(c.PortError));
}

// Fixture for the dialog tests: Start comes first, then Use as often as the test needs, each call
// going through the menu to a freshly shown dialog. ComPara, the settings file and the main window
// carry over from one Use to the next within a test.
class ComDialog : public ToolTest {
protected:
    // Starts the tool with this settings file ("" for none).
    void Start(const std::string& ini) {
        // With "" no file is written at all, so a test can later check that the file still does
        // not exist.
        if (!ini.empty()) WriteIni(ini);
        StartTool();
        // Counts of boxes and exceptions then cover only what happens after start-up.
        responder.log.clear();
    }
    // Opens the dialog from the menu and runs the script while it is shown;
    // returns how the dialog ended.
    int Use(const std::function<void(TfrmCom&)>& script) {
        // Stays -1 if the dialog is never shown, which matches neither mrOk nor mrCancel, so a
        // test that checks the result fails.
        int result = -1;
        responder.onModal = [&](TForm& f) {
            // Lets the events queued by showing the form run first, so that the script sees it
            // settled, with its focus set.
            Application->ProcessMessages();
            // The cast to a reference throws if some other form was shown, so the script cannot
            // run on the wrong one.
            auto& d = dynamic_cast<TfrmCom&>(f);
            script(d);
            // A script need not end the dialog itself. A failed ASSERT only leaves the script, not
            // the test, so this also closes the dialog in that case and the menu click can return.
            if (d.ModalResult == mrNone) d.ModalResult = mrCancel;
            result = d.ModalResult;
        };
        frmMain->mmFileCom->Click();
        return result;
    }
    // The fields that start disabled and that a double click on the background enables. The port
    // box is not among them, as it is usable from the start.
    static std::vector<TWinControl*> Locked(TfrmCom& d) {
        return {d.cmbBps, d.cmbDataBit, d.cmbStopBit, d.cmbParity, d.cmbSendHead, d.cmbSendDlmt, d.cmbRecvDlmt, d.edtRecvTout};
    }
    // Adds each Enabled flag as 0 or 1, so the result is 0 while locked and 8 when unlocked. A
    // value between would mean a half-done switch.
    static int EnabledCount(TfrmCom& d) {
        int n = 0;
        for (TWinControl* c : Locked(d)) n += c->Enabled();
        return n;
    }
};

// ---------------------------------------------------------------- showing

TEST_F(ComDialog, ShowsTheSettingsWithEightFieldsLocked) {
    struct Case {
        const char* ini;
        Items shown;  // port, rate, data bits, stop bits, parity, head, delimiters, time-out
    };
    // The first case shows a time-out of -1 as 4294967295, which is 2^32 - 1, because the value is
    // held as an unsigned 32-bit number. In the second, missing keys give the defaults 57600, 8, 1
    // and 100, while an empty port name stays empty. Parity is the exception to the first-item
    // rule: "odd" is shown as it was stored.
    const Case cases[] = {
        {"PortName=COM12\r\nBaudRate=300\r\nByteSize=7\r\nStopBits=2\r\nParity__=ODD\r\n"
         "SendHead=STX\r\nSendDlmt=ETX\r\nRecvDlmt=CR\r\nRecvTout=-1\r\n",
         {"COM12", "300", "7", "2", "ODD", "STX", "ETX", "CR", "4294967295"}},
        // Words outside the lists show as the first item.
        {"PortName=\r\nParity__=odd\r\nSendHead=stx\r\nSendDlmt=crlf\r\nRecvDlmt=CR LF\r\n",
         {"", "57600", "8", "1", "odd", "無し", "無し", "無し", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        Start(std::string("[COMPORT]\r\n") + c.ini);
        EXPECT_FALSE(PortNotify) << "start-up opens silently";
        Use([&](TfrmCom& d) {
            Items shown = {d.cmbPort->Text,     d.cmbBps->Text,      d.cmbDataBit->Text,
                           d.cmbStopBit->Text,  d.cmbParity->Text,   d.cmbSendHead->Text,
                           d.cmbSendDlmt->Text, d.cmbRecvDlmt->Text, d.edtRecvTout->Text};
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(EnabledCount(d), 0);
            EXPECT_TRUE(d.cmbPort->Enabled());
            EXPECT_TRUE(d.btnPort->Enabled());
            EXPECT_TRUE(d.btnOk->Enabled());
            EXPECT_TRUE(d.btnEsc->Enabled());
            EXPECT_FALSE(d.prgBar->Visible());
            // Showing the dialog turns this flag on. From then on a port that does not open on OK
            // is reported in a box, where start-up says nothing.
            EXPECT_TRUE(PortNotify);
            EXPECT_EQ(d.Tag(), 1) << "filled and activated";
        });
        // Each case needs a newly started tool, but the framework calls SetUp and TearDown only
        // once per test. The loop therefore does it by hand, and the last SetUp here is matched by
        // the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Every control can be seen whole: inside its parent, clear of its siblings.
// Pictures for a person to look at when KVX5_SCREENSHOT_DIR names a folder.
TEST_F(ComDialog, EveryControlStandsInsideItsBoxApartFromTheOthers) {
    Start("");
    Use([&](TfrmCom& d) {
        EXPECT_EQ(d.ClientWidth(), 375);
        EXPECT_EQ(d.ClientHeight(), 198);
        // A std::function instead of auto, because the lambda calls itself. Left and Top count
        // from the parent's client area, so each level is checked against its own parent.
        std::function<void(TWinControl&)> check = [&](TWinControl& parent) {
            const auto& cs = parent.Controls();
            for (size_t i = 0; i < cs.size(); ++i) {
                const TControl& a = *cs[i];
                SCOPED_TRACE(a.Caption() + " " + std::to_string(a.Left) + "," + std::to_string(a.Top));
                EXPECT_GE(a.Left, 0);
                EXPECT_GE(a.Top, 0);
                EXPECT_LE(a.Left + a.Width, parent.ClientWidth());
                EXPECT_LE(a.Top + a.Height, parent.ClientHeight());
                // Starting at i + 1 compares each pair once and no control with itself.
                for (size_t j = i + 1; j < cs.size(); ++j) {
                    const TControl& b = *cs[j];
                    // Two boxes are apart when one ends before the other begins, on either axis.
                    // Touching edges pass: Left 10 with Width 20 ends at 30, and 30 <= 30 holds
                    // for a neighbour at Left 30.
                    bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left ||
                                 a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top;
                    EXPECT_TRUE(apart) << "overlaps " << b.Caption();
                }
                if (auto* w = dynamic_cast<TWinControl*>(cs[i])) check(*w);
            }
        };
        check(d);

        const char* shots = std::getenv("KVX5_SCREENSHOT_DIR");
        // The layout checks are done by now; this leaves only the script, and Use then closes the
        // dialog.
        if (!shots) return;
        EXPECT_TRUE(SaveScreenshot(d, std::string(shots) + "/comdlg.png"));
        d.FormDblClick(&d);
        d.prgBar->Show();
        d.prgBar->Position = 40;
        EXPECT_TRUE(SaveScreenshot(d, std::string(shots) + "/comdlg-unlocked.png"));
        // The whole search runs inside btnPort->Click(), so a picture of it midway can only be
        // taken from a handler that the search itself sets off.
        d.cmbPort->OnChange = [&](TObject*) {
            if (d.cmbPort->Text == "COM50") {
                EXPECT_TRUE(SaveScreenshot(d, std::string(shots) + "/comdlg-search.png"));
            }
        };
        d.btnPort->Click();
    });
}

TEST_F(ComDialog, FocusStartsOnCancelAndFollowsTheKeyboardOrder) {
    Start("");
    int result = Use([](TfrmCom& d) {
        EXPECT_TRUE(d.btnEsc->Focused());
        // Key code 13 is Enter; 9, used below, is Tab.
        SimulateKey(d, 13);
    });
    EXPECT_EQ(result, mrCancel) << "Enter at once presses Cancel";

    Use([](TfrmCom& d) {
        // Each walk goes on from where the focus stands. The first ends on Cancel, so the second
        // starts from Cancel too, and both lists leave out that starting point.
        auto walk = [&](const std::vector<TWinControl*>& order) {
            for (size_t i = 0; i < order.size(); ++i) {
                SimulateKey(d, 9);
                EXPECT_TRUE(order[i]->Focused()) << "Tab " << i + 1;
            }
        };
        // Locked fields are passed over.
        walk({d.btnOk, d.cmbPort, d.btnEsc});
        d.FormDblClick(&d);
        walk({d.btnOk, d.cmbPort, d.cmbBps, d.cmbDataBit, d.cmbParity, d.cmbStopBit, d.cmbSendHead, d.cmbSendDlmt,
              d.cmbRecvDlmt, d.edtRecvTout, d.btnEsc});
    });
}

TEST_F(ComDialog, OnlyADoubleClickOnTheBareBackgroundUnlocks) {
    struct Case {
        const char* where;
        int x, y;
        bool unlocks;
    };
    // The points are in the form's client coordinates. The progress bar is hidden until a search
    // runs, so a click at its place reaches the form itself and unlocks.
    const Case cases[] = {
        {"between the boxes", 204, 120, true},
        {"left margin", 3, 100, true},
        {"right of Cancel", 368, 180, true},
        {"inside a group box", 100, 152, false},
        {"on a label", 30, 65, false},
        {"on a locked field", 120, 62, false},
        {"on the progress bar's place", 50, 180, true},
    };
    Start("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Every case opens the dialog anew and relies on the lock being back: the group box case
        // expects 0 right after a case that unlocked all 8 fields.
        Use([&](TfrmCom& d) {
            SimulateDblClick(d, c.x, c.y);
            EXPECT_EQ(EnabledCount(d), c.unlocks ? 8 : 0);
        });
    }
}

// ---------------------------------------------------------------- OK and Cancel

TEST_F(ComDialog, OkWithThePortOpenedWritesTheFileAndGreetsTheBoard) {
    // The simulated port must exist before OK tries to open it. COM1, the default, has no board
    // here, so the link is still down when the dialog opens.
    BoardSim sim(PortDir(), "COM3");
    Start("");
    int result = Use([](TfrmCom& d) {
        EXPECT_FALSE(ComPara.PortOpen);
        d.cmbPort->Text = "COM3";
        d.btnOk->Click();
        EXPECT_TRUE(ComPara.PortOpen);
        EXPECT_TRUE(ComPara.ThreadRunning);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ComPara.PortName, "COM3");
    EXPECT_TRUE(ComPara.PortOpen);
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM3");
    // There was no file before, so this shows that OK writes every key, untouched defaults
    // included, and the [WAVE] section as well.
    EXPECT_EQ(Ini(),
              "[COMPORT]\r\nPortName=COM3\r\nBaudRate=57600\r\nByteSize=8\r\nStopBits=1\r\nParity__=NONE\r\n"
              "SendHead=無し\r\nSendDlmt=CRLF\r\nRecvDlmt=CRLF\r\nRecvTout=100\r\n"
              "[WAVE]\r\nH_Range_=20\r\nW_Range_=15\r\nL_Time__=500000\r\n");
    ASSERT_TRUE(sim.WaitLines(1, 2000ms));
    // WaitLines returns as soon as one line is in. The extra 50 ms give a second message time to
    // arrive, so the exact comparison below proves that there was a single greeting.
    Pump(50);
    EXPECT_EQ(sim.Received(), "Version\r\n");
    EXPECT_EQ(responder.Count("box"), 0);
}

TEST_F(ComDialog, TypedSettingsAreStoredAsTypedAndOpenThePort) {
    BoardSim sim(PortDir(), "COM2");
    // The simulator splits its input at this byte, ETX, which the tool sends only after OK has
    // stored the new delimiter. The start-up greeting still ends in CRLF, so it is awaited as text
    // and not as a line.
    sim.SetLineEnd("\x03");
    Start("[COMPORT]\r\nPortName=COM2\r\n");
    ASSERT_TRUE(sim.WaitFor("Version\r\n", 2000ms));
    sim.ClearReceived();
    Use([](TfrmCom& d) {
        SimulateDblClick(d, 204, 120);
        d.cmbBps->Text = "300";  // not in the list
        d.cmbDataBit->Text = "7";
        d.cmbStopBit->Text = "2";
        d.cmbParity->Text = "EVEN";
        d.cmbSendHead->Text = "STX";
        d.cmbSendDlmt->Text = "ETX";
        d.cmbRecvDlmt->Text = "CR";
        d.edtRecvTout->Text = "";
        d.btnOk->Click();
    });
    // The empty time-out field is stored as 100. The record and the file keep the typed rate of
    // 300, although the line itself runs at another rate.
    EXPECT_EQ(Record(ComPara), Record(RS232C{"COM2", 300, 7, 2, "EVEN", "STX", "ETX", "CR", 100, true, true, false}));
    EXPECT_EQ(sim.Settings(), (BoardSim::LineSettings{56000, 7, 'E', 2})) << "300 opens at 56000";
    ASSERT_TRUE(sim.WaitLines(1, 2000ms));
    // The new settings already frame this greeting: byte 2 is the STX head and byte 3 the ETX
    // delimiter.
    EXPECT_EQ(sim.Received(), "\x02Version\x03");
    EXPECT_NE(Ini().find("BaudRate=300\r\n"), std::string::npos);
    EXPECT_NE(Ini().find("RecvTout=100\r\n"), std::string::npos);
}

TEST_F(ComDialog, TimeOutThatIsNotANumberIsStoredAs100) {
    BoardSim sim(PortDir(), "COM1");
    // Starting from 250 tells the two outcomes apart: a bad entry gives the fixed 100 and does not
    // keep the old value.
    Start("[COMPORT]\r\nRecvTout=250\r\n");
    // "12ms" is refused as a whole and not read as 12, while -1 counts as a number and wraps to
    // 2^32 - 1.
    const std::pair<const char*, std::uint32_t> cases[] = {{"", 100}, {"abc", 100}, {"12ms", 100}, {"40", 40}, {"-1", 4294967295u}};
    for (const auto& [text, stored] : cases) {
        SCOPED_TRACE(text);
        int result = Use([&](TfrmCom& d) {
            d.FormDblClick(&d);
            d.edtRecvTout->Text = text;
            d.btnOk->Click();
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(ComPara.RecvTout, stored);
    }
    // Unlike the rate, data bits and stop bits, a bad time-out raises no exception and does not
    // keep the dialog open.
    EXPECT_EQ(responder.Count("exception"), 0);
}

TEST_F(ComDialog, StoredDelimiterOutsideTheListShowsAndIsStoredAsNone) {
    BoardSim sim(PortDir(), "COM1");
    // Differs from the list item CRLF only in case, which is enough for it not to match.
    Start("[COMPORT]\r\nSendDlmt=CrLf\r\n");
    ASSERT_TRUE(sim.WaitFor("Version", 2000ms));
    // Lets anything that follows the word arrive before the record is cleared, so that it cannot
    // turn up in the final comparison.
    Pump(50);
    sim.ClearReceived();
    Use([](TfrmCom& d) {
        EXPECT_EQ(d.cmbSendDlmt->Text(), "無し");
        d.btnOk->Click();
    });
    EXPECT_EQ(ComPara.SendDlmt, "無し");
    EXPECT_NE(Ini().find("SendDlmt=無し\r\n"), std::string::npos);
    ASSERT_TRUE(sim.WaitFor("Version", 2000ms));
    Pump(50);
    EXPECT_EQ(sim.Received(), "Version") << "no delimiter now";
}

TEST_F(ComDialog, CancelEnterAndTheCloseBoxWriteAndSendNothing) {
    BoardSim sim(PortDir(), "COM1");
    // No settings file exists at the start, so its absence after each round proves that nothing
    // was written.
    Start("");
    ASSERT_TRUE(sim.WaitLines(1, 2000ms));
    const std::pair<const char*, std::function<void(TfrmCom&)>> ways[] = {
        {"Cancel", [](TfrmCom& d) { d.btnEsc->Click(); }},
        {"Enter", [](TfrmCom& d) { SimulateKey(d, 13); }},
        {"close box", [](TfrmCom& d) { d.Close(); }},
    };
    for (const auto& [way, end] : ways) {
        SCOPED_TRACE(way);
        int tag = -1;
        int result = Use([&](TfrmCom& d) {
            EXPECT_FALSE(ComPara.PortOpen) << "the link is down while the dialog is open";
            d.FormDblClick(&d);
            d.cmbBps->Text = "9600";
            end(d);
            // Read inside the script, straight after the closing action and while the form surely
            // still exists. The value is checked for the close box only.
            tag = d.Tag;
        });
        EXPECT_EQ(result, mrCancel);
        EXPECT_FALSE(ComPara.PortOpen);
        EXPECT_EQ(ComPara.BaudRate, 57600);
        EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1") << "keeps its text";
        EXPECT_FALSE(std::filesystem::exists(IniPath()));
        if (std::string(way) == "close box") {
            EXPECT_EQ(tag, 0);
        }
    }
    Pump(50);
    // Opening the dialog took the link down and none of the three ways brings it up again, so no
    // second greeting can follow.
    EXPECT_EQ(sim.Lines(), Items{"Version"}) << "only the start-up greeting";
}

TEST_F(ComDialog, OkWithAPortThatDoesNotOpenKeepsTheOldSettingsLocked) {
    BoardSim sim(PortDir(), "COM1");
    Start("[COMPORT]\r\nPortName=COM1\r\nBaudRate=9600\r\n");
    ASSERT_TRUE(ComPara.PortOpen);
    RS232C before;
    int result = Use([&](TfrmCom& d) {
        // Taken inside the dialog on purpose: opening it closes the port, so a copy made before
        // Use would still have PortOpen set and would differ from the restored record.
        before = ComPara;
        SimulateDblClick(d, 204, 120);
        d.cmbPort->Text = "COM9";
        d.cmbBps->Text = "19200";
        d.btnOk->Click();

        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, "INVALID HANDLE");
        EXPECT_EQ(responder.Last("box")->caption, "Comm Open");
        EXPECT_EQ(responder.Last("box")->flags, MB_OK | MB_ICONEXCLAMATION);
        // The panel names the port that failed, although ComPara already holds the old settings
        // again. The successful OK at the end puts COM1 back.
        EXPECT_EQ(frmMain->PortPanel()->Text(), "COM9:OFF");
        EXPECT_EQ(Record(ComPara), Record(before));
        EXPECT_EQ(d.ModalResult(), mrNone) << "stays open";
        EXPECT_EQ(d.cmbPort->Text(), "COM1");
        EXPECT_EQ(d.cmbBps->Text(), "9600");
        EXPECT_EQ(EnabledCount(d), 0) << "the unlock is lost";
        // The tag is 1 when the dialog has just been opened, but 0 after this refill. The OK that
        // follows must work with the tag at 0 too.
        EXPECT_EQ(d.Tag(), 0);
        EXPECT_TRUE(PortNotify);

        // The next click works on the refilled fields.
        d.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ComPara.PortName, "COM1");
    EXPECT_EQ(ComPara.BaudRate, 9600);
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1");
}

TEST_F(ComDialog, NumberThatIsNotANumberChangesNothing) {
    struct Case {
        const char *bps, *dataBit, *stopBit, *named;
    };
    const Case cases[] = {
        {"abc", "8", "1", "abc"},
        {"9600", "", "1", ""},
        {"9600", "8", "1x", "1x"},
        {"a1", "b2", "c3", "a1"},  // the first in order is named
        {"96 00", "8", "1", "96 00"},
    };
    // COM2 has a board and would open, so an unchanged record and an empty receive log show that
    // the numbers are checked before the port is touched. COM1 has none, hence "COM1:OFF" in the
    // panel.
    BoardSim sim(PortDir(), "COM2");
    Start(kIniCom1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        responder.log.clear();
        // This copy can be made before the dialog opens, because COM1 never opened and there is no
        // link for the dialog to take down.
        RS232C before = ComPara;
        Use([&](TfrmCom& d) {
            d.FormDblClick(&d);
            d.cmbPort->Text = "COM2";
            d.cmbBps->Text = c.bps;
            d.cmbDataBit->Text = c.dataBit;
            d.cmbStopBit->Text = c.stopBit;
            d.btnOk->Click();
            ASSERT_EQ(responder.Count("exception"), 1);
            // The Japanese text says that the quoted entry is not an integer. With "a1", "b2" and
            // "c3" the rate is converted first, so only "a1" is named.
            EXPECT_EQ(responder.Last("exception")->text, std::string("'") + c.named + "' は整数ではありません");
            EXPECT_EQ(d.ModalResult(), mrNone);
            EXPECT_EQ(d.cmbBps->Text(), c.bps) << "the fields stay as typed";
            // Here the unlock survives, unlike after a port that fails to open, so the operator
            // can correct the entry in place.
            EXPECT_EQ(EnabledCount(d), 8);
        });
        EXPECT_EQ(Record(ComPara), Record(before));
        EXPECT_EQ(responder.Count("box"), 0);
        EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1:OFF");
    }
    EXPECT_EQ(Ini(), kIniCom1);
    EXPECT_FALSE(sim.WaitBytes(1, 50ms)) << "nothing was sent";
}

// ---------------------------------------------------------------- the search

// What the dialog shows each time the search puts a name into the port box.
struct Step {
    std::string port;
    int position;
    bool barShown, buttonsUsable;
    // Compares member by member, which lets the tests match a whole step at once. The operator
    // below makes a failed match readable in the test output.
    bool operator==(const Step&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Step& s) {
        return out << s.port << " at " << s.position << (s.barShown ? ", bar" : "") << (s.buttonsUsable ? ", buttons" : "");
    }
};

// The handler keeps references to the form and to steps, so both must outlive it. Tests set
// OnChange back to nullptr after the search, which also keeps later changes of the port box out of
// the list.
void Watch(TfrmCom& d, std::vector<Step>& steps) {
    d.cmbPort->OnChange = [&d, &steps](TObject*) {
        // The last value is true if any of the three buttons is enabled, so false proves that all
        // of them are disabled.
        steps.push_back({d.cmbPort->Text, d.prgBar->Position, d.prgBar->Visible(),
                         d.btnOk->Enabled() || d.btnEsc->Enabled() || d.btnPort->Enabled()});
    };
}

TEST_F(ComDialog, SearchStopsAtTheFirstBoardThatAnswers) {
    BoardSim com3(PortDir(), "COM3"), com5(PortDir(), "COM5"), com6(PortDir(), "COM6");
    com5.SetAnswerVersion(true);
    com6.SetAnswerVersion(true);
    Start("[COMPORT]\r\nPortName=COM1\r\nBaudRate=9600\r\n");
    std::vector<Step> steps;
    int result = Use([&](TfrmCom& d) {
        Watch(d, steps);
        d.btnPort->Click();
        // From here on the OK click may change the box without adding a step.
        d.cmbPort->OnChange = nullptr;

        ASSERT_EQ(responder.Count("box"), 1);
        EXPECT_EQ(responder.Last("box")->text, "Connect the USB to Serial Cable");
        EXPECT_EQ(responder.Last("box")->caption, "COM Port Search");
        EXPECT_EQ(responder.Last("box")->flags, MB_YESNO | MB_ICONEXCLAMATION);
        // The list holds the ports that opened, whether or not they answered: COM3 stayed silent
        // but is listed. COM6 is missing because the search had already ended at COM5.
        EXPECT_EQ(d.cmbPort->Items.Items(), (Items{"COM3", "COM5"}));
        EXPECT_EQ(d.cmbPort->Text(), "COM5");
        EXPECT_FALSE(d.prgBar->Visible());
        EXPECT_TRUE(d.btnOk->Enabled() && d.btnEsc->Enabled() && d.btnPort->Enabled());
        EXPECT_EQ(ComPara.PortName, "COM5");
        EXPECT_EQ(ComPara.BaudRate, 9600);
        EXPECT_FALSE(ComPara.PortOpen);
        EXPECT_FALSE(ComPara.ThreadRunning);
        EXPECT_TRUE(PortNotify);
        EXPECT_EQ(frmMain->PortPanel()->Text(), "COM5");
        // The operator takes the choice.
        d.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    // The position is the port number less one. Putting COM1 into a box that already shows it
    // fires no change, so the steps run from COM2 at 1 to COM5 at 4, four in all.
    EXPECT_EQ(steps.front(), (Step{"COM2", 1, true, false})) << "COM1 was already shown";
    EXPECT_EQ(steps.back(), (Step{"COM5", 4, true, false}));
    EXPECT_EQ(steps.size(), 4u);
    // The search probes with "Ver"; the greeting after a normal opening is "Version". The
    // difference shows which of the two reached a board.
    EXPECT_EQ(com3.Lines(), Items{"Ver"});
    ASSERT_TRUE(com5.WaitLines(2, 2000ms));
    EXPECT_EQ(com5.Lines(), (Items{"Ver", "Version"}));
    EXPECT_EQ(com6.Received(), "") << "not tried";
    EXPECT_EQ(responder.Count("box"), 1) << "ports that do not open are passed over silently";
}

TEST_F(ComDialog, SearchWithoutAnswerKeepsThePortAndListsWhatOpened) {
    BoardSim com2(PortDir(), "COM2"), com3(PortDir(), "COM3"), com4(PortDir(), "COM4");
    Start("[COMPORT]\r\nPortName=COM2\r\n");
    ASSERT_TRUE(com2.WaitLines(1, 2000ms));
    // Used up in order: the first click on the search button gets No, the second gets Yes.
    responder.answers = {IDNO, IDYES};
    std::vector<Step> steps;
    Use([&](TfrmCom& d) {
        d.btnPort->Click();
        EXPECT_EQ(d.cmbPort->Items.Count(), 8) << "No searches nothing";
        EXPECT_EQ(com3.Received(), "");

        Watch(d, steps);
        bool closedMidway = false;
        // Keeps a copy of the recording handler, so that the one set next can call it and add its
        // own step.
        auto watch = d.cmbPort->OnChange;
        d.cmbPort->OnChange = [&](TObject* s) {
            watch(s);
            // The flag makes sure that closing is tried only once, even if the box takes this name
            // again.
            if (d.cmbPort->Text == "COM50" && !closedMidway) {
                closedMidway = true;
                d.Close();
                EXPECT_TRUE(d.Showing()) << "the close box waits for the end of the search";
            }
        };
        // Copied while the dialog is open, so the flags in it already show the link as down.
        RS232C before = ComPara;
        d.btnPort->Click();
        d.cmbPort->OnChange = nullptr;
        EXPECT_EQ(Record(ComPara), Record(before)) << "the whole record back, the flags included";
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_EQ(d.cmbPort->Items.Items(), (Items{"COM2", "COM3", "COM4"}));
        EXPECT_EQ(d.cmbPort->Text(), "COM2");
        EXPECT_EQ(ComPara.PortName, "COM2");
        EXPECT_EQ(frmMain->PortPanel()->Text(), "COM2");
        EXPECT_FALSE(ComPara.PortOpen);
    });
    // Must be fatal: with fewer than two steps the index size() - 2 below would wrap round to a
    // huge number.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2], (Step{"COM100", 99, true, false}));
    // Putting the old name back is itself a change of the box, so it adds one more step. At that
    // moment the bar is hidden but the buttons are not yet enabled.
    EXPECT_EQ(steps.back(), (Step{"COM2", 99, false, false})) << "the old name back after the bar";
    // "Version" is from start-up and "Ver" from the second search. The search answered with No
    // left nothing here.
    EXPECT_EQ(com2.Lines(), (Items{"Version", "Ver"}));
    EXPECT_EQ(com3.Lines(), Items{"Ver"});
    EXPECT_EQ(com4.Lines(), Items{"Ver"});
}

// Runs a call on the GUI thread from a worker, a while after it is
// triggered, the way a receive poll gets there: only when the GUI thread
// handles its messages.
class GuiCall : public TThread {
public:
    // State shared by the test and the worker. The mutex guards all three flags, so they are read
    // and written only under it.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool triggered = false, cancelled = false, done = false;
        void Trigger() { Set(triggered); }
        void Cancel() { Set(cancelled); }
        bool Done() {
            std::lock_guard<std::mutex> lock(m);
            return done;
        }
        // Sets the flag under the lock before notifying, so the worker either sees it when it
        // checks or is already waiting and is woken.
        void Set(bool& flag) {
            std::lock_guard<std::mutex> lock(m);
            flag = true;
            cv.notify_all();
        }
    };
    // The thread frees itself; the gate outlives it.
    static std::shared_ptr<Gate> Start(std::chrono::milliseconds after, std::function<void()> call) {
        auto gate = std::make_shared<Gate>();
        // No pointer is kept, because the object deletes itself when its thread ends. The caller
        // holds only the gate.
        new GuiCall(gate, after, std::move(call));
        return gate;
    }

protected:
    void Execute() override {
        {
            std::unique_lock<std::mutex> lock(gate_->m);
            // The condition is tested before waiting and after each wake-up, so a trigger that
            // came earlier is not lost and a spurious wake-up does no harm.
            gate_->cv.wait(lock, [&] { return gate_->triggered || gate_->cancelled; });
            // Cancel wins if both flags are set by the time the worker looks. The call is then
            // never made and done stays false.
            if (gate_->cancelled) return;
        }
        // The block above has released the lock, so Trigger, Cancel and Done do not have to wait
        // out this sleep.
        std::this_thread::sleep_for(after_);
        // Blocks the worker until the GUI thread has run the call. Holding the lock here could
        // deadlock with a GUI thread that is itself waiting in Done().
        Synchronize(call_);
        std::lock_guard<std::mutex> lock(gate_->m);
        gate_->done = true;
    }

private:
    // The base class is told to create the thread suspended. Execute therefore cannot start before
    // the members and FreeOnTerminate are set; Resume must stay last.
    GuiCall(std::shared_ptr<Gate> gate, std::chrono::milliseconds after, std::function<void()> call)
        : TThread(true), gate_(std::move(gate)), after_(after), call_(std::move(call)) {
        FreeOnTerminate = true;
        Resume();
    }
    std::shared_ptr<Gate> gate_;
    std::chrono::milliseconds after_;
    std::function<void()> call_;
};

TEST_F(ComDialog, SearchHandlesMessagesBetweenPorts) {
    Start(kIniCom1);
    bool ran = false;
    std::vector<bool> seen;
    Use([&](TfrmCom& d) {
        // Queued as the first port is tried: the search pumps before the next.
        d.cmbPort->OnChange = [&](TObject*) {
            // Posted once, at the first name. seen[0] is then false, as the message is still
            // queued, and seen[1] is true only if the search handled messages in between.
            if (seen.empty()) PostToGui([&ran] { ran = true; });
            seen.push_back(ran);
        };
        d.btnPort->Click();
        d.cmbPort->OnChange = nullptr;
    });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(seen[1]) << "handled after the first port, though no port opened";
}

TEST_F(ComDialog, LateAnswerKeepsTheFlagSoLaterPortsAreListedWithoutAsking) {
    BoardSim com3(PortDir(), "COM3"), com5(PortDir(), "COM5"), com7(PortDir(), "COM7");
    com5.SetAnswerVersion(true);
    // COM3 answers after 130 ms; the GUI thread is busy from 40 ms to 200 ms
    // of the wait, so the reply is taken after the wait has given up.
    com3.Reply("Ver", BoardSim::kVersionReply, 130ms);
    auto stall = GuiCall::Start(40ms, [] { std::this_thread::sleep_for(160ms); });
    // The stall is counted from the arrival of the probe, not from the start of the search. The
    // lambda holds its own shared pointer, so the gate stays alive as long as the handler does.
    com3.OnLine([stall](const std::string& line) {
        if (line == "Ver") stall->Trigger();
    });
    Start(kIniCom1);
    Use([&](TfrmCom& d) {
        d.btnPort->Click();
        // COM5 would answer a probe, yet it is not chosen. The late reply from COM3 has already
        // set the flag, so the later ports are opened, listed and closed, and the search ends with
        // the old name back.
        EXPECT_EQ(d.cmbPort->Items.Items(), (Items{"COM3", "COM5", "COM7"}));
        EXPECT_EQ(d.cmbPort->Text(), "COM1");
    });
    EXPECT_TRUE(stall->Done());
    // Frees the worker if the probe never reached COM3, since it would otherwise wait for ever.
    // After a normal run this changes nothing.
    stall->Cancel();
    EXPECT_TRUE(RecvAck) << "set by the late reply and never cleared";
    EXPECT_EQ(frmMain->memoRecv->Lines.Items(), Items{"K-VX5 Ver.1.00"});
    EXPECT_EQ(ComPara.PortName, "COM1");
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM1");
    EXPECT_FALSE(ComPara.PortOpen);
    Pump(50);
    EXPECT_EQ(com3.Lines(), Items{"Ver"});
    EXPECT_EQ(com5.Received(), "") << "listed and closed without the probe";
    EXPECT_EQ(com7.Received(), "");
}

TEST_F(ComDialog, CancelAfterASearchKeepsTheChosenPortForLater) {
    BoardSim com5(PortDir(), "COM5");
    com5.SetAnswerVersion(true);
    Start(kIniCom1);
    int result = Use([](TfrmCom& d) {
        d.btnPort->Click();
        d.btnEsc->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Ini(), kIniCom1) << "not written now";
    EXPECT_FALSE(ComPara.PortOpen);
    // The search puts its find into ComPara at once and Cancel does not undo it. Only the file
    // still names COM1.
    EXPECT_EQ(ComPara.PortName, "COM5");
    EXPECT_EQ(frmMain->PortPanel()->Text(), "COM5");
    Pump(50);
    EXPECT_EQ(com5.Lines(), Items{"Ver"}) << "no greeting after Cancel";

    // The next use starts from the chosen port.
    Use([](TfrmCom& d) {
        EXPECT_EQ(d.cmbPort->Text(), "COM5");
        d.btnOk->Click();
    });
    EXPECT_TRUE(ComPara.PortOpen);
    // The simulator's log covers both uses, so the greeting after OK is its second line, behind
    // the earlier probe.
    ASSERT_TRUE(com5.WaitLines(2, 2000ms));
    EXPECT_EQ(com5.Lines(), (Items{"Ver", "Version"}));
}

}  // namespace
