/*
 * Converts, formats, trims and splits text held as Shift-JIS bytes, and keeps no data of its own
 * between calls. TryStrToInt does the parsing for StrToInt and StrToIntDef, which differ only in
 * how they answer a failure. Positions given to or returned by Pos and Copy count bytes from 1,
 * whereas the code inside counts from 0. A trail byte can equal an ASCII letter, so UpperCase and
 * FormatDateTime step over double-byte characters as pairs before they look at letters.
 */
#include "vcl/sysutils.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Writes out only just before returning true, so a failed parse leaves the caller's value
// unchanged.
bool TryStrToInt(const std::string& s, int& out) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Rejects blank text, a lone sign and a bare prefix such as "$" or "0x"; the digit loops would
    // run zero times on these and yield 0.
    if (i >= n) return false;

    uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            int d = HexValue(s[i]);
            if (d < 0) return false;
            value = value * 16 + d;
            // Tested after each digit, so value can't grow far enough to overflow 64 bits.
            // "FFFFFFFF" passes and "100000000" fails at its ninth digit, while leading zeros cost
            // nothing.
            if (value > 0xFFFFFFFFull) return false;
        }
        uint32_t bits = static_cast<uint32_t>(value);
        // Unsigned negation wraps by definition: "-$1" becomes 0xFFFFFFFF and is returned as -1,
        // the same result as "$FFFFFFFF".
        if (negative) bits = 0u - bits;
        out = static_cast<int32_t>(bits);
        return true;
    }
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
        // The limit is one above the largest int because "-2147483648" is valid; the check after
        // the loop refuses that magnitude without a minus sign.
        if (value > 2147483648ull) return false;
    }
    if (!negative && value > 2147483647ull) return false;
    // Negated in 64 bits, since 2147483648 doesn't fit an int before the sign is applied.
    out = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
    return true;
}

int StrToInt(const std::string& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' は整数ではありません");
    return v;
}

int StrToIntDef(const std::string& s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

std::string IntToStr(long long v) { return std::to_string(v); }

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring call uses up args, so the writing call needs its own copy, taken beforehand.
    va_copy(again, args);
    int len = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    // A negative length means a formatting error and zero means no text; both return an empty
    // string.
    if (len > 0) {
        // One extra byte for the terminating NUL that vsnprintf writes, cut off again afterwards:
        // "%d" with 42 measures 2, writes into 3 and returns 2.
        out.resize(static_cast<size_t>(len) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<size_t>(len));
    }
    va_end(again);
    return out;
}

namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and Shift-JIS text
// would be trimmed as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(s[b])) ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsSjisLeadByte(c)) {
            ++i;  // a trail byte may look like a lower-case letter
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

int Pos(const std::string& sub, const std::string& s) {
    // find() would report an empty sub at offset 0, which would come out as position 1.
    if (sub.empty()) return 0;
    size_t p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(const std::string& s, int index, int count) {
    // Moving the index up doesn't shorten count: Copy("abcd", -1, 2) gives "ab".
    if (index < 1) index = 1;
    // The index must be checked first because substr throws when the start lies past the end; a
    // count that is too large it simply cuts.
    if (count <= 0 || static_cast<size_t>(index) > s.size()) return std::string();
    return s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count));
}

std::string ExtractFilePath(const std::string& fileName) {
    size_t p = fileName.rfind('/');
    return p == std::string::npos ? std::string() : fileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t p = fileName.rfind('/');
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

namespace {

// Position of the extension's ".", or npos when the name part has none.
size_t ExtDot(const std::string& fileName) {
    // Looks for whichever comes last, so a dot in a directory name doesn't count: "a.b/c" stops at
    // the "/" and has no extension.
    size_t p = fileName.find_last_of("./");
    if (p == std::string::npos || fileName[p] != '.') return std::string::npos;
    return p;
}

}  // namespace

std::string ExtractFileExt(const std::string& fileName) {
    size_t p = ExtDot(fileName);
    return p == std::string::npos ? std::string() : fileName.substr(p);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
    // When there is no dot, npos makes substr keep the whole name and ext is appended: "a/b" with
    // ".bak" gives "a/b.bak", as does "a/b.txt".
    return fileName.substr(0, ExtDot(fileName)) + ext;
}

std::string FormatDateTime(const std::string& fmt, std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    std::string out;
    // Separators and quoted text leave this unchanged, so the "mm" in "hh:mm" still sees the "H"
    // before it.
    char lastToken = 0;
    auto number = [&out](int v, bool pad) {
        char buf[16];
        std::snprintf(buf, sizeof buf, pad ? "%02d" : "%d", v);
        out += buf;
    };
    const size_t n = fmt.size();
    size_t i = 0;
    while (i < n) {
        char c = fmt[i];
        if (IsSjisLeadByte(static_cast<unsigned char>(c))) {
            // Copied whole: the trail byte of "年" is an "N".
            out += fmt.substr(i, 2);
            i += 2;
            continue;
        }
        if (c == '\'' || c == '"') {
            size_t end = fmt.find(c, i + 1);
            // An unclosed quote takes the rest of the format as literal text.
            if (end == std::string::npos) end = n;
            out += fmt.substr(i + 1, end - i - 1);
            i = end < n ? end + 1 : n;
            continue;
        }
        char token = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (token != 'Y' && token != 'M' && token != 'D' && token != 'H' && token != 'N' &&
            token != 'S') {
            out += c;  // "/" and ":" are this platform's separators as they are
            ++i;
            continue;
        }
        // Measures the run of one letter in either case, so "Yy" counts as 2.
        size_t count = 1;
        while (i + count < n && (fmt[i + count] == c || fmt[i + count] == (token | 0x20) ||
                                 fmt[i + count] == token))
            ++count;
        i += count;
        bool pad = count >= 2;
        switch (token) {
        case 'Y':
            // One or two letters give two digits, 2005 as "05"; three or more give the full year.
            if (count <= 2) number(tm.tm_year % 100, true);
            else number(tm.tm_year + 1900, false);
            break;
        case 'M':
            if (lastToken == 'H') number(tm.tm_min, pad);
            else number(tm.tm_mon + 1, pad);
            break;
        case 'D': number(tm.tm_mday, pad); break;
        case 'H': number(tm.tm_hour, pad); break;
        case 'N': number(tm.tm_min, pad); break;
        case 'S': number(tm.tm_sec, pad); break;
        }
        lastToken = token;
    }
    return out;
}
