// Every command line the tool sends to the board, built in one place.
#pragma once

#include <string>
#include <vector>

#include "K_Wave.h"

namespace kvx5 {

std::string CmdTwl(int code);
std::string CmdTwf(int frames);
std::string CmdTwc(int carry);
std::string CmdTwb(int dataBits);
std::string CmdTwr(int repeatBit);
std::string CmdTwp(int k, int high, int width);
std::string CmdTwd(const std::string& digits);
std::string CmdTf(const std::string& frames);
std::string CmdTws(int code);
std::string CmdTm(const std::string& p0, const std::string& p1, const std::string& p2);

// One hex digit per used symbol, the last once more when the count is odd.
std::string PatternDigits(const WaveInfo& w);

// A layout key cell "%03d(F%02d:W%02d)" read at its fixed positions.
struct KeyCell {
    int code = 0;    // 0 when no number
    int frames = 3;  // 3 when no number
    int wait = 1;    // 1 when no number
};
KeyCell ReadKeyCell(const std::string& cell);
int KeyByte(int frames, int wait);
// ",%02X,%02X" for a filled key, ",--,--" otherwise.
std::string KeyField(const std::string& cell);
std::string CmdKw(int row, const std::vector<std::string>& cells);

// The whole code entry as the analysis-log fire test sends it: all 16
// patterns, then the digits, then "Tf:" with the Frames cell when it is not empty.
std::vector<std::string> FireTestEntryLines(const WaveInfo& w, const std::string& framesCell);
// The code entry j (0-based) as the download sends it: patterns up to the first
// one whose high and width are both 0, then the digits and "Tws:".
std::vector<std::string> DownloadEntryLines(const WaveInfo& w, int j);
// The wave dialog's fields as its infrared output sends them: "Twf:000" first,
// patterns up to the first one whose high or width is 0, the pattern text as
// typed, then "Tf:3". w holds the numbers read from the fields.
std::vector<std::string> IrOutEntryLines(const WaveInfo& w, const std::string& pattern);

}  // namespace kvx5
