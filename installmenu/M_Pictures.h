// The install menu's built-in pictures, kept in the program.
#pragma once

#include <cstddef>

// The logo beside the title (JPEG).
extern const unsigned char MenuLogoJpeg[];
extern const std::size_t MenuLogoJpegSize;
// The application picture until one is configured (bitmap, 32 x 32, 16 colours).
extern const unsigned char MenuPlaceholderBmp[];
extern const std::size_t MenuPlaceholderBmpSize;
