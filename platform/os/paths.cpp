#include "os/paths.h"

#include "os/sjis.h"

namespace os {

std::string NativePath(const std::string& sjis) { return Utf8FromSjis(sjis); }

std::string SjisPath(const std::string& native) { return SjisFromUtf8(native); }

}  // namespace os
