#include "os/sjis.h"

#include <cerrno>
#include <iconv.h>

namespace os {

namespace {

// One descriptor per direction and thread: opening one costs far more than
// converting a line.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd() const { return cd_; }

private:
    iconv_t cd_;
};

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Bytes of the UTF-8 character that begins at p: its lead byte and the
// continuation bytes that follow it as far as the lead byte asks; 1 for a
// byte that begins none.
size_t Utf8CharLength(const char* p, size_t left) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    size_t want = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c >= 0xF5) want = 1;
    size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// skip: the bytes of the input that one "?" stands for at a place iconv
// cannot convert.
std::string Convert(Converter& conv, const std::string& in, size_t (*skip)(const char*, size_t)) {
    if (!conv.ok()) return in;
    iconv_t cd = conv.cd();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: a character the other side lacks or a byte that begins
        // none; EINVAL: the text ends inside a character.
        if (used == out.size()) out.resize(out.size() * 2);
        out[used++] = '?';
        size_t n = skip(src, srcLeft);
        src += n;
        srcLeft -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

size_t OneByte(const char*, size_t) { return 1; }

}  // namespace

std::string SjisFromUtf8(const std::string& utf8) {
    if (IsAscii(utf8)) return utf8;
    thread_local Converter conv("CP932", "UTF-8");
    return Convert(conv, utf8, Utf8CharLength);
}

std::string Utf8FromSjis(const std::string& sjis) {
    if (IsAscii(sjis)) return sjis;
    thread_local Converter conv("UTF-8", "CP932");
    return Convert(conv, sjis, OneByte);
}

}  // namespace os
