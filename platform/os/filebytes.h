// Whole files as bytes.
#pragma once

#include <string>

namespace os {

// Reads the whole of a regular file. False when it cannot be read, errno
// telling why: EISDIR for a folder, EINVAL for a device or a pipe, which are
// not waited on.
bool ReadFileBytes(const std::string& path, std::string& data);

// Why a file could not be opened for reading, from the errno the readers
// leave: the system's reason, "Not a file" for a device or a pipe.
std::string ReadFailureReason(int err);

}  // namespace os
