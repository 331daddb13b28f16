// A metafile file played as the picture class plays it: the whole file, up
// to the picture class's size limit.
#pragma once

#include <QImage>

#include <string>

#include "metafile/metafile.h"
#include "tempdir.h"

inline constexpr long long kPictureMaxPixels = 64LL * 1024 * 1024;

inline QImage PlayFile(const std::string& path) { return metafile::Play(ReadFileBytes(path), kPictureMaxPixels); }
