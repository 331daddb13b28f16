/*
 * Converts file names between CP932 and UTF-8 with iconv; pure ASCII names skip the conversion.
 */
#include "os/paths.h"

#include <cerrno>
#include <iconv.h>

namespace os {

namespace {

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string Convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    // Without a converter the name goes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    // Room for the longest growth: one half-width katakana byte becomes three UTF-8 bytes, and
    // three such bytes get 16.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        // On an error iconv leaves src and dst at the offending byte, so the loop can resume just
        // behind it.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG || dstLeft == 0) break;
        // A byte that names no character: keep the name recognisable.
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        // Returns the converter to its initial state before the next piece.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string NativePath(const std::string& sjis) { return IsAscii(sjis) ? sjis : Convert("UTF-8", "CP932", sjis); }

std::string SjisPath(const std::string& native) { return IsAscii(native) ? native : Convert("CP932", "UTF-8", native); }

}  // namespace os
