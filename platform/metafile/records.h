// Windows metafiles played onto an image: the reading of records and the
// bounds every player keeps.
#pragma once

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <uemf.h>

#include "metafile/metafile.h"

namespace metafile {

[[noreturn]] inline void Bad(const std::string& why) { throw Error("Metafile is not valid (" + why + ")"); }

constexpr double kScreenDpi = 96.0;
constexpr double kScreenPxPerMm = kScreenDpi / 25.4;
// Glyphs beyond this are not worth rasterising for a logo.
constexpr double kMaxFontPx = 2000;
// Text below this height is not drawn: it would show as a smudge at best.
constexpr double kMinFontPx = 0.5;
// Saved drawing states kept at once; a save beyond them is ignored. Real
// pictures nest a handful; each level may hold a clip of the picture's size.
constexpr size_t kMaxSavedStates = 256;
// A compressed bitmap may unpack to at most this many pixels for each byte
// it carries, so a few bytes cannot claim a picture's worth of memory.
constexpr long long kPixelsPerPackedByte = 1024;
// Different font faces looked up for one picture.
constexpr qsizetype kMaxFaces = 64;
// Transforms beyond this scale or offset map every coordinate off any picture.
constexpr double kMaxTransformEntry = 1e12;

inline uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline QColor Colour(U_COLORREF c) { return QColor(c.Red, c.Green, c.Blue); }

// One record, every read checked against its own size (itself checked
// against the file before the record is played).
class Rec {
public:
    Rec(const unsigned char* p, size_t n) : p_(p), n_(n) {}
    size_t Size() const { return n_; }
    bool Has(uint64_t off, uint64_t len) const { return off <= n_ && len <= n_ - off; }
    const unsigned char* Bytes(uint64_t off, uint64_t len) const {
        if (!Has(off, len)) Bad("a record is shorter than its contents");
        return p_ + off;
    }
    template <class T>
    T At(uint64_t off) const {
        T v;
        std::memcpy(&v, Bytes(off, sizeof(T)), sizeof(T));
        return v;
    }
    // A record structure from the start; old writers leave off trailing fields.
    template <class T>
    T Head(size_t minSize = sizeof(T)) const {
        if (n_ < minSize) Bad("a record is shorter than its contents");
        T v;
        std::memset(&v, 0, sizeof(T));
        std::memcpy(&v, p_, std::min(n_, sizeof(T)));
        return v;
    }
    int16_t W(size_t i) const { return At<int16_t>(6 + 2 * i); }  // a WMF parameter
    uint16_t UW(size_t i) const { return At<uint16_t>(6 + 2 * i); }

private:
    const unsigned char* p_;
    size_t n_;
};

}  // namespace metafile
