// The two formats' players, behind metafile::Play.
#pragma once

#include <QImage>

#include <string>

namespace metafile {

QImage PlayWmf(const std::string& bytes, long long maxPixels);
QImage PlayEmf(const std::string& bytes, long long maxPixels);

}  // namespace metafile
