// Strings, conversions, file names and exceptions in the component library's terms.
// All text is Shift-JIS (CP932) bytes.
#pragma once

#include <ctime>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// First byte of a Shift-JIS double-byte character.
inline bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Blanks, an optional sign, then decimal digits or hexadecimal digits after "$", "x",
// "X", "0x" or "0X". Nothing may follow. Hexadecimal may give any 32-bit pattern.
bool TryStrToInt(const std::string& s, int& out);
int StrToInt(const std::string& s);  // EConvertError when s is not an integer
int StrToIntDef(const std::string& s, int def);
std::string IntToStr(long long v);

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Remove bytes <= 0x20 at the ends.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);

// ASCII letters only; the bytes of double-byte characters stay as they are.
std::string UpperCase(const std::string& s);
// 1-based position of sub in s, 0 when absent or sub is empty.
int Pos(const std::string& sub, const std::string& s);
// count bytes from the 1-based index; out-of-range parts are cut off.
std::string Copy(const std::string& s, int index, int count);

// File names split at the last "/".
std::string ExtractFilePath(const std::string& fileName);  // up to and including "/"
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);   // ".ext", or ""
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);

// Local time. yy/yyyy, m/mm, d/dd, h/hh, n/nn, s/ss ("m" after "h" is minutes),
// "/" and ":" as separators, text in '...' or "..." copied as it is.
std::string FormatDateTime(const std::string& fmt, std::time_t t);
