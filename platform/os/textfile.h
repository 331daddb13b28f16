// Files in the Windows C runtime's text mode: every "\n" written reaches the
// disk as CR LF; on reading, the CR of a CR LF pair is dropped, so a line ends
// at its LF whichever way it was written. Files are written whole
// (os/wholefile.h) from the bytes TextModeBytes gives.
#pragma once

#include <cstdio>
#include <string>

namespace os {

// The bytes text mode puts on the disk for text: every LF as CR LF.
std::string TextModeBytes(const std::string& text);

// A text file opened for reading.
class TextFile {
public:
    TextFile() = default;
    ~TextFile() { Close(); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // fopen(path, "rt"). Only regular files are taken, so a folder or a pipe
    // fails instead of blocking; errno then tells why (EISDIR for a folder,
    // EINVAL for a device or a pipe).
    bool Open(const std::string& path);
    bool IsOpen() const { return f_ != nullptr; }
    void Close();

    // fgets(buffer, size, file): at most size - 1 bytes, up to and including
    // the first LF (CR LF counting as that one LF). False when nothing was
    // left to read; the line may hold NUL bytes.
    bool ReadLine(std::string& line, int size);
    // A whole line, however long, its LF included when it has one.
    bool ReadWholeLine(std::string& line);
    // At most size - 1 bytes as ReadLine, then the rest of a longer line is read and dropped.
    bool ReadLineDropRest(std::string& line, int size);

private:
    std::FILE* f_ = nullptr;
};

}  // namespace os
