// One code entry and the table of 70 of them.
#pragma once

#include <cstdint>

namespace kvx5 {

struct WaveInfo {
    std::int32_t Carry = 0;
    std::int32_t DataBits = 0;
    std::int32_t RepeatBit = 0;
    std::int32_t High[16] = {};
    std::int32_t Width[16] = {};
    std::uint8_t Pcode[4096] = {};
};

inline constexpr int kTableRows = 70;
// Entry n-1 belongs to table row n.
extern WaveInfo WaveTable[kTableRows];

// The number of Pcode symbols a DataBits value may use: the record holds 4096.
inline int UsedSymbols(std::int32_t dataBits) { return dataBits < 0 ? 0 : dataBits > 4096 ? 4096 : dataBits; }

}  // namespace kvx5
