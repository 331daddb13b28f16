/*
 * Turns wave entries and layout keys into the text lines the board receives. Small formatters
 * build one line each, and the three EntryLines functions string them together in the order head,
 * patterns, digits, closing line. They differ in where the patterns stop and in what frames the
 * sequence. Nothing is sent from here; callers such as SendWaveEntry send the lines one by one.
 */
#include "K_Cmd.h"

#include "vcl/sysutils.h"

namespace kvx5 {

std::string CmdTwl(int code) { return Format("Twl:%03d", code); }
std::string CmdTwf(int frames) { return Format("Twf:%03d", frames); }
std::string CmdTwc(int carry) { return Format("Twc:%03d", carry); }
std::string CmdTwb(int dataBits) { return Format("Twb:%03d", dataBits); }
std::string CmdTwr(int repeatBit) { return Format("Twr:%03d", repeatBit); }
// k takes one hex digit, so it must stay within 0 to 15: k = 10, high = 560, width = 1690 gives
// "Twp:A:00560,001690".
std::string CmdTwp(int k, int high, int width) { return Format("Twp:%01X:%05d,%06d", k, high, width); }
std::string CmdTwd(const std::string& digits) { return "Twd:" + digits; }
std::string CmdTf(const std::string& frames) { return "Tf:" + frames; }
std::string CmdTws(int code) { return Format("Tws:%03d", code); }

std::string CmdTm(const std::string& p0, const std::string& p1, const std::string& p2) {
    return "Tm:" + p0 + ",d:" + p1 + ",f:" + p2;
}

std::string PatternDigits(const WaveInfo& w) {
    static const char hex[] = "0123456789ABCDEF";
    int n = UsedSymbols(w.DataBits);
    std::string digits;
    digits.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) digits += hex[w.Pcode[i] & 0x0F];
    // Keeps the number of digits even: 1, 2, 3 goes out as "1233". With no symbols n is 0, so
    // back() isn't reached on an empty string.
    if (n % 2 == 1) digits += digits.back();
    return digits;
}

KeyCell ReadKeyCell(const std::string& cell) {
    // Copy counts from 1. In "012(F03:W05)" the code is at 1 to 3, the frames at 6 and 7, the wait
    // at 10 and 11, giving 12, 3 and 5.
    KeyCell k;
    k.code = StrToIntDef(Copy(cell, 1, 3), 0);
    k.frames = StrToIntDef(Copy(cell, 6, 2), 3);
    k.wait = StrToIntDef(Copy(cell, 10, 2), 1);
    return k;
}

// The top bit tells only whether frames differs from 1; the count itself is lost. Frames 3 with
// wait 5 gives 0x85, frames 1 gives 0x05. A wait above 127 keeps just its low seven bits.
int KeyByte(int frames, int wait) { return (wait & 0x7F) | (frames != 1 ? 0x80 : 0); }

std::string KeyField(const std::string& cell) {
    KeyCell k = ReadKeyCell(cell);
    // An empty or unreadable cell reads as code 0 and still fills its place, so the keys after it
    // don't shift.
    if (k.code <= 0) return ",--,--";
    return Format(",%02X,%02X", k.code, KeyByte(k.frames, k.wait));
}

std::string CmdKw(int row, const std::vector<std::string>& cells) {
    std::string line = Format("Kw:%02d", row);
    for (const auto& c : cells) line += KeyField(c);
    return line;
}

namespace {

void AddHead(std::vector<std::string>& lines, const WaveInfo& w) {
    lines.insert(lines.end(), {CmdTwc(w.Carry), CmdTwb(w.DataBits), CmdTwr(w.RepeatBit)});
}

// Pattern lines from k = 0; the line that meets the stop is itself sent.
template <class Stop>
void AddPatterns(std::vector<std::string>& lines, const WaveInfo& w, Stop stop) {
    for (int k = 0; k < 16; ++k) {
        lines.push_back(CmdTwp(k, w.High[k], w.Width[k]));
        if (stop(w.High[k], w.Width[k])) break;
    }
}

}  // namespace

std::vector<std::string> FireTestEntryLines(const WaveInfo& w, const std::string& framesCell) {
    std::vector<std::string> lines;
    AddHead(lines, w);
    AddPatterns(lines, w, [](int, int) { return false; });
    lines.push_back(CmdTwd(PatternDigits(w)));
    if (!framesCell.empty()) lines.push_back(CmdTf(framesCell));
    return lines;
}

std::vector<std::string> DownloadEntryLines(const WaveInfo& w, int j) {
    std::vector<std::string> lines;
    AddHead(lines, w);
    AddPatterns(lines, w, [](int high, int width) { return high == 0 && width == 0; });
    lines.push_back(CmdTwd(PatternDigits(w)));
    lines.push_back(CmdTws(j + 1));
    return lines;
}

std::vector<std::string> IrOutEntryLines(const WaveInfo& w, const std::string& pattern) {
    std::vector<std::string> lines{CmdTwf(0)};
    AddHead(lines, w);
    // Either value at 0 ends the list here, whereas the download goes on past a pattern with high
    // 560 and width 0.
    AddPatterns(lines, w, [](int high, int width) { return high == 0 || width == 0; });
    lines.push_back(CmdTwd(pattern));
    lines.push_back(CmdTf("3"));
    return lines;
}

}  // namespace kvx5
