// Damaged and random input through the real readers: the table file, the
// layout file, the settings file and the bytes the board sends. Each reader
// must end, keep its shapes and fail only in the ways it documents. The
// mutations come from a fixed seed, so a failure repeats.
#include <cstdint>
#include <string>
#include <vector>

#include "board_sim.h"
#include "mutator.h"
#include "tool_fixture.h"
#include "vcl/inifiles.h"

namespace {

using namespace std::chrono_literals;

// Numbers that a field might hold: signs, bases, and past the int range.
const std::vector<std::string> kOddNumbers = {
    "-1", "-2147483648", "2147483647", "2147483648", "-2147483649", "99999999999999999999", "0x", "0xFFFFFFFF",
    "0x100000000", "$", "$7FFFFFFF", "x-1", "-0x10", " ", "+", "", "00000", "999999",
};

const std::string kTableAlphabet = "0123456789ABCDEFabcdefxX$-+ ,[]:Twpdcbr\r\n\t";

std::vector<std::string> TableWords() {
    std::vector<std::string> w = {"Twc:", "Twb:", "Twr:", "Twp:", "Twd:", "Twp:G:00001 000002,", "Twp:F:",
                                  "Twp::", "Twp:-:1 2,", "Twp:F:-99999 -999999,", "Twd:" + std::string(5000, 'F') + ",",
                                  "Twd:Z,", "Twd:0123456789abcdefg,", "[", "[000],", "[71],", "]", "[001]", ",,,,,"};
    for (const std::string& n : kOddNumbers) {
        w.push_back("Twc:" + n + ",");
        w.push_back("Twb:" + n + ",");
        w.push_back("Twr:" + n + ",");
        w.push_back("Twp:7:" + n + " " + n + ",");
        w.push_back("Twd:" + n + ",");
    }
    return w;
}

// What a read may end with: nothing shown, the header question, or the
// exception display of a conversion error.
void ExpectOnlyQuestionsAndConversionErrors(const ScriptedResponder& responder) {
    for (const ModalRecord& r : responder.log) EXPECT_TRUE(r.kind == "box" || r.kind == "exception") << r.kind << ": " << r.text;
}

class RobustnessTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
        StartTool();
    }
    std::string Path(const std::string& name) const { return dir / name; }
};

// A table saved with every kind of field filled, then read back damaged.
TEST_F(RobustnessTest, DamagedTableFilesKeepTheSeventyRows) {
    TStringGrid* grid = frmMain->sGrid;
    for (int r = 1; r <= kTableRows; r += 3) {
        for (int c = 1; c <= 4; ++c) grid->Cells[c][r] = Format("r%dc%d", r, c);
        WaveInfo& w = WaveTable[r - 1];
        w.Carry = 380 + r;
        w.DataBits = 4 + r % 29;
        w.RepeatBit = r % 5;
        for (int k = 0; k < 16; ++k) w.High[k] = k * 1111, w.Width[k] = k * 22222;
        for (int i = 0; i < w.DataBits; ++i) w.Pcode[i] = static_cast<std::uint8_t>((i + r) % 16);
    }
    const std::string path = Path("t.Csv");
    SaveTableAs(path);
    const std::string good = ReadFileBytes(path);
    ASSERT_GT(good.size(), 20000u);

    Mutator m(20240611, TableWords(), kTableAlphabet);
    for (int i = 0; i < 250; ++i) {
        const std::string bytes = m.Mutate(good);
        SCOPED_TRACE(i);
        WriteFileBytes(path, bytes);
        responder.log.clear();
        responder.answers = {m.Below(2) ? IDOK : IDCANCEL};
        bool read = false;
        try {
            read = frmMain->ReadTableFile(path);
        } catch (const Exception&) {
            // a field that does not convert ends the read
        }
        ASSERT_EQ(grid->RowCount(), kTableRows + 1);
        if (read) {
            EXPECT_EQ(frmMain->FilePanel()->Text(), path);
        }
        ExpectOnlyQuestionsAndConversionErrors(responder);
        int badSymbols = 0;
        for (const WaveInfo& w : WaveTable)
            for (std::uint8_t p : w.Pcode) badSymbols += p > 15;
        EXPECT_EQ(badSymbols, 0) << "a symbol is one hexadecimal digit";
    }
}

// Whole files of random bytes and of format characters, through the Open
// handler as the user reaches it.
TEST_F(RobustnessTest, RandomTableFilesThroughTheOpenHandler) {
    Mutator m(77, TableWords(), kTableAlphabet);
    const std::string path = Path("r.Csv");
    responder.onFileDialog = [&](TOpenDialog& d) {
        d.FileName = path;
        return true;
    };
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        std::string bytes = i % 3 == 0 ? m.Bytes(m.Below(3000)) : "K-VX6 Table File\r\n" + m.FormatBytes(m.Below(9000));
        WriteFileBytes(path, bytes);
        responder.log.clear();
        frmMain->mmFileOpen->Click();
        Application->ProcessMessages();
        EXPECT_EQ(frmMain->sGrid->RowCount(), kTableRows + 1);
        EXPECT_EQ(frmLayout->sGrid->RowCount(), 16);
        for (const ModalRecord& r : responder.log)
            EXPECT_TRUE(r.kind == "open" || r.kind == "box" || r.kind == "exception") << r.kind << ": " << r.text;
    }
}

TEST_F(RobustnessTest, DamagedLayoutFilesFillOnlyTheKeyCells) {
    TStringGrid* lay = frmLayout->sGrid;
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 8; ++c) lay->Cells[c][r] = Format("%03d(F%02d:W%02d)", r * c % 71, c, r);
    const std::string path = Path("l.VX5");
    frmLayout->SaveLayout(path);
    const std::string good = ReadFileBytes(path);

    Mutator m(4242, {"[", "[99],", ",,,,,,,,,,,,,,,,", "K-VX5 Layout File", std::string(3000, ','), "\r\n", "]"});
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const std::string bytes = i % 10 == 9 ? m.Bytes(m.Below(2000)) : m.Mutate(good);
        WriteFileBytes(path, bytes);
        responder.log.clear();
        responder.answers = {m.Below(2) ? IDOK : IDCANCEL};
        frmLayout->LoadLayout(path);
        ASSERT_EQ(lay->RowCount(), 16);
        ASSERT_EQ(lay->ColCount(), 9);
        const std::string panel = frmLayout->sBar->Panels(1)->Text();
        EXPECT_TRUE(panel.empty() || panel == path) << panel;
        for (const ModalRecord& r : responder.log) EXPECT_EQ(r.kind, "box");
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 8; ++c) EXPECT_LT(std::string(lay->Cells[c][r]).size(), 1024u) << "a cell lies within one row line";
    }
}

// Reads of any key give a value within the 2047-byte limit; a written key
// reads back as written, whatever the rest of the file holds.
TEST(IniRobustness, DamagedSettingsFilesReadAndWrite) {
    TempDir dir;
    const std::string path = dir / "KVX5.ini";
    const std::string good =
        "[COMPORT]\r\nPortName=COM1\r\nBaudRate=9600\r\nRecvDlmt=CRLF\r\nRecvTout=100\r\n; note\r\n"
        "[WINDOW]\r\nLeft=10\r\nTop=\"20\"\r\nName='x y'\r\n\r\n[EMPTY]\r\n";
    Mutator m(1357, {"[", "]", "[COMPORT]", "[comport]\r\n", "=", "==", "PortName=", "\"", "'", ";", std::string(5000, 'v'),
                     "\x82", "\x82\xa0", std::string("\0", 1), "0x", "0xZZ", "-2147483649", " [ COMPORT ] "});
    const char* const sections[] = {"COMPORT", "WINDOW", "EMPTY", "comport", "NEW"};
    const char* const keys[] = {"PortName", "BaudRate", "RecvTout", "Top", "Name", "Left", "Missing"};
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        WriteFileBytes(path, i % 10 == 9 ? m.Bytes(m.Below(4000)) : m.Mutate(good));
        TIniFile ini(path);
        for (int r = 0; r < 4; ++r) {
            EXPECT_LE(ini.ReadString(sections[m.Below(5)], keys[m.Below(7)], "def").size(), 2047u);
            ini.ReadInteger(sections[m.Below(5)], keys[m.Below(7)], -7);
        }
        const char* s = sections[m.Below(5)];
        const char* k = keys[m.Below(7)];
        const std::string value = Format("v%u", m.Below(100000));
        ini.WriteString(s, k, value);
        EXPECT_EQ(ini.ReadString(s, k, "def"), value) << s << "/" << k;
    }
}

// Random bytes from the board in each delimiter mode, each batch followed by
// a marker line: the pane ends with the marker, or three zeros closed the
// port with its message.
class RecvRobustnessTest : public ToolTest {
protected:
    void Start(const std::string& dlmt, int tout) {
        responder.log.clear();
        sim = std::make_unique<BoardSim>(PortDir(), "COM1");
        WriteIni("[COMPORT]\r\nPortName=COM1\r\nRecvDlmt=" + dlmt + "\r\nRecvTout=" + std::to_string(tout) + "\r\n");
        StartTool();
        ASSERT_TRUE(ComPara.PortOpen);
        ASSERT_TRUE(PumpUntil([&] { return sim->WaitFor("Version\r\n", 0ms); }));
    }
    void Restart(const std::string& dlmt, int tout) {
        TearDown();
        sim.reset();
        SetUp();
        Start(dlmt, tout);
    }
    void TearDown() override {
        ToolTest::TearDown();
        sim.reset();
    }
    TMemoLines& Memo() { return frmMain->memoRecv->Lines; }
    // Sends in parts small enough for the line to hold while the tool reads in between.
    bool SendInParts(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 1024) {
            if (at > 0) Pump(1);
            if (!sim->Send(bytes.substr(at, 1024))) return false;
        }
        return true;
    }
    std::unique_ptr<BoardSim> sim;
};

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST_F(RecvRobustnessTest, RandomBytesInEveryDelimiterMode) {
    struct Mode {
        const char* word;
        std::string before, marker, shown;  // the marker line as sent and as shown
    };
    const Mode modes[] = {
        {"CRLF", "\r\n", "END\r\n", "END"}, {"ETX", "\x03", "END\x03", "END 03h"}, {"CR", "\r", "END\r", "END 0Dh"},
        {"LF", "\n", "END\n", "END 0Ah"},   {"無し", "", "END", "END"},
    };
    Mutator m(99, {});
    const std::string closed = "COM1 が閉じられました。\n通信設定をやり直して下さい。";
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.word);
        Restart(mode.word, 15);
        for (int i = 0; i < 24; ++i) {
            SCOPED_TRACE(i);
            std::string bytes;
            switch (m.Below(6)) {
                case 0: bytes = std::string(m.Below(40), '\0'); break;
                case 1: bytes = std::string(1 + m.Below(20), '\x06'); break;
                case 2: bytes = std::string(4000 + m.Below(5000), 'L'); break;
                case 3:
                    for (int k = m.Below(50); k > 0; --k) bytes += std::string("\r\n\x03\x06\0", 5).substr(m.Below(5), 1);
                    break;
                default: bytes = m.Bytes(m.Below(600)); break;
            }
            responder.log.clear();
            Memo().Clear();
            ASSERT_TRUE(SendInParts(bytes + mode.before));
            ASSERT_TRUE(sim->Send(mode.marker));
            const bool ended = PumpUntil([&] {
                return !ComPara.PortOpen || (Memo().Count() > 0 && EndsWith(Memo()[Memo().Count() - 1], mode.shown));
            });
            ASSERT_TRUE(ended) << "the tool kept up with the board";
            EXPECT_LE(Memo().Count(), 1001);
            for (const std::string& line : Memo().Items()) EXPECT_LE(line.size(), 4097u * 4);
            if (ComPara.PortOpen) {
                EXPECT_EQ(responder.Count("box"), 0);
            } else {
                std::string kept = bytes;  // 0x06 never reaches the line
                std::erase(kept, '\x06');
                EXPECT_NE(kept.find(std::string(3, '\0')), std::string::npos) << "only three zeros end the link";
                ASSERT_EQ(responder.Count("box"), 1);
                EXPECT_EQ(responder.Last("box")->text, closed);
                Restart(mode.word, 15);
            }
        }
    }
}

}  // namespace
