// The one conversion between the system's Shift-JIS (CP932) text and UTF-8,
// the text of Qt and of the file system.
#pragma once

#include <string>

namespace os {

// UTF-8 text as Shift-JIS: one "?" for each character Shift-JIS lacks and for
// each byte that begins no UTF-8 character.
std::string SjisFromUtf8(const std::string& utf8);
// Shift-JIS text as UTF-8: one "?" for each byte that begins no character.
std::string Utf8FromSjis(const std::string& sjis);

}  // namespace os
