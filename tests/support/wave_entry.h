// Code entries for tests, written as their fields.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "K_Wave.h"

// The tool's names.
using namespace kvx5;

struct TestPattern {
    int high, width;
};

// The symbols from Pcode[0] on and the patterns from pattern 0 on; the rest stay zero.
inline WaveInfo Entry(int carry, int dataBits, int repeat, std::initializer_list<int> symbols,
                      std::initializer_list<TestPattern> patterns = {}) {
    WaveInfo w;
    w.Carry = carry;
    w.DataBits = dataBits;
    w.RepeatBit = repeat;
    int i = 0;
    for (int s : symbols) w.Pcode[i++] = static_cast<std::uint8_t>(s);
    int k = 0;
    for (TestPattern p : patterns) {
        w.High[k] = p.high;
        w.Width[k++] = p.width;
    }
    return w;
}
