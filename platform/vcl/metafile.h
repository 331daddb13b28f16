// Windows metafiles (WMF, with or without the placeable header, and EMF)
// played onto an image for the picture classes.
#pragma once

#include <string>

class QImage;

// The picture at its natural size on a 96 dpi screen, untouched parts
// transparent. Raises EInvalidGraphic when the bytes are no metafile, are cut
// off or hold a record that runs past its end, or when the picture would
// exceed maxPixels.
QImage MetafileImage(const std::string& bytes, long long maxPixels);
