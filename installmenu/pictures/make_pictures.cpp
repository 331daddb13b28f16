// Draws the install menu's two built-in pictures and writes them beside this
// file: logo.jpg (the maker's name on a badge) and placeholder.bmp (32 x 32,
// 16 colours: a remote control sending a pulse train). Run it by hand after
// changing a drawing: `ninja menu-pictures && ./installmenu/menu-pictures DIR`.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// ---------------------------------------------------------------- logo

// 5 x 7 letters, one row a byte, bit 4 the left column.
struct Glyph {
    char ch;
    std::uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
};

struct Rgb {
    std::uint8_t r, g, b;
};

bool WriteLogo(const std::string& path) {
    const int w = 154, h = 34, scale = 3;
    std::vector<Rgb> px(static_cast<size_t>(w * h), Rgb{240, 240, 240});
    auto at = [&](int x, int y) -> Rgb& { return px[static_cast<size_t>(y * w + x)]; };
    // A navy badge with rounded corners and a red stripe below the name.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int cx = x < 6 ? 6 - x : x > w - 7 ? x - (w - 7) : 0;
            int cy = y < 6 ? 6 - y : y > h - 7 ? y - (h - 7) : 0;
            if (cx * cx + cy * cy <= 25) at(x, y) = {16, 32, 112};
        }
    for (int x = 12; x < w - 12; ++x)
        for (int y = 28; y < 30; ++y) at(x, y) = {208, 32, 32};
    const char* name = "MORKEL";
    int x0 = (w - (6 * 5 * scale + 5 * 2 * scale)) / 2, y0 = 5;
    for (int i = 0; name[i]; ++i) {
        const Glyph* g = nullptr;
        for (const Glyph& k : kGlyphs)
            if (k.ch == name[i]) g = &k;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (g->rows[r] & (0x10 >> c))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            at(x0 + i * 7 * scale + c * scale + dx, y0 + r * scale + dy) = {255, 255, 255};
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&px[cinfo.next_scanline * w]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------- placeholder

// The 16 colours of the classic palette, as the bitmap stores them (B, G, R, 0).
constexpr std::uint8_t kPalette[16][4] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};
enum { Black = 0, Navy = 4, Silver = 7, Grey = 8, Red = 9, Lime = 10, Yellow = 11, Blue = 12, White = 15 };

bool WritePlaceholder(const std::string& path) {
    const int n = 32;
    std::uint8_t ix[n][n];
    std::memset(ix, Blue, sizeof ix);
    auto put = [&](int x, int y, int c) {
        if (x >= 0 && x < n && y >= 0 && y < n) ix[y][x] = static_cast<std::uint8_t>(c);
    };
    // The remote control, upright at the lower left, its sender at the top.
    for (int y = 13; y <= 30; ++y)
        for (int x = 3; x <= 10; ++x) put(x, y, (x == 3 || x == 10 || y == 13 || y == 30) ? Black : Grey);
    put(6, 12, Red);
    put(7, 12, Red);
    for (int y = 16; y <= 27; y += 3)
        for (int x = 5; x <= 8; x += 3) put(x, y, Silver), put(x + 1, y, Silver);
    put(5, 16, Red), put(6, 16, Red), put(8, 16, Lime), put(9, 16, Lime);
    // Rays fanning out to the upper right.
    for (int i = 1; i <= 6; ++i) {
        put(7 + i, 11 - i, Yellow);
        put(8 + i, 12 - i / 2, Yellow);
        put(7, 11 - i, Yellow);
    }
    // The pulse train it sends.
    const int low = 9, high = 4;
    int level = low;
    for (int x = 15; x <= 30; ++x) {
        int want = ((x - 15) / 2) % 2 ? high : low;
        if (want != level)
            for (int y = high; y <= low; ++y) put(x, y, White);
        level = want;
        put(x, level, White);
    }
    for (int x = 15; x <= 30; ++x) put(x, 11, Navy);

    const int rowBytes = n / 2;  // 4 bits a pixel, rows already a multiple of 4 bytes
    const std::uint32_t offBits = 14 + 40 + 16 * 4, imageSize = rowBytes * n, fileSize = offBits + imageSize;
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(fileSize);
    u32(0);
    u32(offBits);
    u32(40);
    u32(n);
    u32(n);
    u16(1);
    u16(4);
    u32(0);  // no compression
    u32(imageSize);
    u32(3780);  // 96 dots per inch
    u32(3780);
    u32(16);
    u32(16);
    for (const auto& c : kPalette) out.insert(out.end(), c, c + 4);
    for (int y = n - 1; y >= 0; --y)  // bottom row first
        for (int x = 0; x < n; x += 2) out.push_back(static_cast<std::uint8_t>(ix[y][x] << 4 | ix[y][x + 1]));

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    if (!WriteLogo(dir + "/logo.jpg") || !WritePlaceholder(dir + "/placeholder.bmp")) {
        std::perror("menu-pictures");
        return 1;
    }
    return 0;
}
