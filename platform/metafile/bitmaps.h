// Device-independent bitmaps as metafile records carry them.
#pragma once

#include <QImage>

#include <cstddef>

namespace metafile {

// A DIB given as its info (header, masks, colour table) and its bits; null
// when it cannot be read, claims more than maxPixels, or claims more pixels
// than its bytes can hold.
QImage DibImage(const unsigned char* bmi, size_t bmiLen, const unsigned char* bits, size_t bitsLen, long long maxPixels);
// A packed DIB (info and bits in one run), as WMF records carry it.
QImage PackedDibImage(const unsigned char* d, size_t n, long long maxPixels);

}  // namespace metafile
