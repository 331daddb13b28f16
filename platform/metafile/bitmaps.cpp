/*
 * Turns a device-independent bitmap into a QImage by wrapping it as a BMP file in memory and
 * letting Qt decode it. PackedDibImage works out where the info part ends in a single run of bytes
 * and passes the two halves to DibImage. DibImage checks the stated size against maxPixels and the
 * bytes at hand before it copies or decodes anything. Failures come back as a null image.
 */
#include "metafile/bitmaps.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdlib>

#include "metafile/records.h"

namespace metafile {

// Read by Qt's BMP reader behind a file header.
QImage DibImage(const unsigned char* bmi, size_t bmiLen, const unsigned char* bits, size_t bitsLen, long long maxPixels) {
    if (bmiLen < 12) return {};
    uint32_t hs = Le32(bmi);
    long long w, h;
    uint32_t compression = U_BI_RGB, bpp;
    if (hs == 12) {
        // The 12-byte header has 16-bit fields; height is sign-extended so that a negative one
        // still means top-down rows.
        w = Le16(bmi + 4), h = static_cast<int16_t>(Le16(bmi + 6)), bpp = Le16(bmi + 10);
    } else if (hs >= 40 && hs <= bmiLen) {
        w = static_cast<int32_t>(Le32(bmi + 4)), h = static_cast<int32_t>(Le32(bmi + 8)), bpp = Le16(bmi + 14);
        compression = Le32(bmi + 16);
    } else {
        return {};
    }
    // Both factors are below 2^32 and the height's sign is dropped, so the 64-bit product cannot
    // overflow.
    if (w <= 0 || h == 0 || w * std::llabs(h) > maxPixels) return {};
    // Plain rows must all be there; packed ones unpack to a bounded size.
    if (compression == U_BI_RGB || compression == U_BI_BITFIELDS) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
        // Rows are padded to four bytes: 5 pixels at 24 bpp are 120 bits, (120 + 31) / 32 * 4 = 16
        // bytes.
        long long stride = (w * bpp + 31) / 32 * 4;
        if (static_cast<long long>(bitsLen) < stride * std::llabs(h)) return {};
    } else if (w * std::llabs(h) > kPixelsPerPackedByte * static_cast<long long>(bitsLen)) {
        return {};
    }
    QByteArray file;
    // With these two the bits are already a complete image file, so no BMP header goes in front.
    if (compression == U_BI_JPEG || compression == U_BI_PNG) {
        file = QByteArray(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsLen));
    } else {
        uint64_t total = 14 + static_cast<uint64_t>(bmiLen) + bitsLen;
        if (total > 0xFFFFFFFFu) return {};
        file.reserve(static_cast<qsizetype>(total));
        auto put32 = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i) file.append(static_cast<char>(v >> (8 * i) & 0xFF));
        };
        file.append("BM");
        put32(static_cast<uint32_t>(total));
        put32(0);
        put32(static_cast<uint32_t>(14 + bmiLen));
        file.append(reinterpret_cast<const char*>(bmi), static_cast<qsizetype>(bmiLen));
        file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsLen));
    }
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // An embedded JPEG or PNG carries its own size, which may differ from the one checked above.
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > maxPixels) return {};
    return reader.read();
}

QImage PackedDibImage(const unsigned char* d, size_t n, long long maxPixels) {
    if (n < 12) return {};
    uint32_t hs = Le32(d);
    if (hs != 12 && (hs < 40 || hs > n)) return {};
    uint64_t bpp = hs == 12 ? Le16(d + 10) : Le16(d + 14);
    uint64_t used = hs == 12 ? 0 : Le32(d + 32);
    uint32_t compression = hs == 12 ? U_BI_RGB : Le32(d + 16);
    // Zero used colours means a full table up to 8 bpp: 40-byte header, 8 bpp gives 40 + 256 * 4 =
    // 1064 bytes of info.
    uint64_t colours = used ? used : (bpp <= 8 ? 1ull << bpp : 0);
    // A 40-byte header keeps its three masks behind it; longer headers hold them inside.
    uint64_t masks = hs == 40 && compression == U_BI_BITFIELDS ? 12 : 0;
    uint64_t info = hs + masks + colours * (hs == 12 ? 3 : 4);
    if (info > n) return {};
    return DibImage(d, static_cast<size_t>(info), d + info, n - static_cast<size_t>(info), maxPixels);
}

}  // namespace metafile
