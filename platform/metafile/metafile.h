// Windows metafiles (WMF, with or without the placeable header, and EMF)
// played onto an image. Work and memory stay proportional to the file and the
// picture's size, whatever scales, coordinates, sizes and counts the records
// hold: what reaches the picture is drawn, the rest costs nothing.
#pragma once

#include <stdexcept>
#include <string>

class QImage;

namespace metafile {

// Why bytes give no picture.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture at its natural size on a 96 dpi screen, untouched parts
// transparent. Raises Error when the bytes are no metafile, are cut off or
// hold a record that runs past its end, or when the picture would exceed
// maxPixels.
QImage Play(const std::string& bytes, long long maxPixels);

}  // namespace metafile
