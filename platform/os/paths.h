// File names as the system's own text holds them (Shift-JIS) and as the file
// system names them (UTF-8).
#pragma once

#include <string>

namespace os {

// The file system's name of a path held as Shift-JIS text. A path given to
// KeepPath, and a path made from it by another extension or by another name
// in one of its folders, gets the kept bytes of what it shares with it.
std::string NativePath(const std::string& sjis);
// A file system name as Shift-JIS text; a character Shift-JIS lacks becomes "?".
std::string SjisPath(const std::string& native);
// The Shift-JIS text of a path the program goes on to use (one the operator
// chose, the program's own): its bytes are kept beside the text, since a
// name such as "M?ller" or one with U+301C does not convert back to them.
std::string KeepPath(const std::string& native);

}  // namespace os
