// File names as the system's own text holds them (Shift-JIS) and as the file
// system names them (UTF-8).
#pragma once

#include <string>

namespace os {

// The file system's name of a path held as Shift-JIS text.
std::string NativePath(const std::string& sjis);
// A file system name as Shift-JIS text; a character Shift-JIS lacks becomes "?".
std::string SjisPath(const std::string& native);

}  // namespace os
