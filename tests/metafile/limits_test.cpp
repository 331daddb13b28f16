// Metafiles at the edges of what their numbers allow: scales, extents, pen
// and font sizes, coordinates, bitmap sizes and record counts. Each either
// plays within a generous time, showing what a sane player would show, or
// raises saying why. Compiled as UTF-8: it reads Qt's pixels.
#include <QImage>

#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "play_file.h"
#include "uemf_writer.h"

#ifndef KVX5_FIXTURES
#error "the build names the fixture folder"
#endif

namespace {

constexpr auto EAdd = EmfAdd;
constexpr auto WAdd = WmfAdd;

const U_COLORREF kRed = colorref3_set(255, 0, 0), kBlack = colorref3_set(0, 0, 0), kBlue = colorref3_set(0, 0, 255);
// Far more than any of these takes on a loaded machine under the sanitizers;
// a player that loops on them takes forever.
constexpr double kGenerousSeconds = 30;

// The library fills ih while it builds the create record, so the select record can only be built
// afterwards and must follow it in the file. The brush replaced is not deleted.
void Brush(EMFTRACK* et, EMFHANDLES* eht, U_COLORREF c) {
    uint32_t ih = 0;
    EAdd(et, createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, c, 0)));
    EAdd(et, selectobject_set(ih, eht));
}
// The width goes in as a point because a logical pen stores it that way; the format uses only its
// x. It counts logical units, so Mapping scales it too: width 3 at 1048576 pixels a unit is over
// three million pixels.
void Pen(EMFTRACK* et, EMFHANDLES* eht, uint32_t style, int32_t width, U_COLORREF c) {
    uint32_t ih = 0;
    EAdd(et, createpen_set(&ih, eht, logpen_set(style, point_set(width, width), c)));
    EAdd(et, selectobject_set(ih, eht));
}
// Anisotropic mode has to come first, since the fixed modes ignore extents. One logical unit then
// covers vx / wx pixels across and vy / wy down: extents of 1, 40 and 2000, 1 stretch x by 2000
// and shrink y to a fortieth.
void Mapping(EMFTRACK* et, int32_t wx, int32_t wy, int32_t vx, int32_t vy) {
    EAdd(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    EAdd(et, U_EMRSETWINDOWEXTEX_set(sizel_set(wx, wy)));
    EAdd(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(vx, vy)));
}
// Whatever font EmfText leaves selected, the stock font is current again at the end, so one text's
// font does not carry over to the records after it.
void Text(EMFTRACK* et, EMFHANDLES* eht, int32_t height, U_POINTL at) {
    EmfText(et, eht, height, at, kBlue, u"HHH");
    EAdd(et, selectobject_set(U_DEVICE_DEFAULT_FONT, eht));
}
U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

// What the picture shows, for the checks.
bool Opaque(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) == 255; }
int Count(const QImage& img, const std::function<bool(QRgb)>& is) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += is(img.pixel(x, y));
    return n;
}
// Loose limits let the soft edges of blue letters count too, while the bound on red keeps white
// out.
bool Bluish(QRgb p) { return qAlpha(p) > 128 && qBlue(p) > 128 && qRed(p) < 100; }

// Each test gets a fresh object and so its own folder. A test writes a file, plays it through
// LoadInTime and only then looks at pixels.
class MetafileLimits : public ::testing::Test {
protected:
    // Plays the file; false when it raised. Fails when the play took too long
    // or raised anything but the player's error.
    bool LoadInTime(QImage& img, const std::string& path) {
        auto start = std::chrono::steady_clock::now();
        bool loaded = true;
        try {
            img = PlayFile(path);
        } catch (const metafile::Error& e) {
            // An error is an acceptable end here if it carries this prefix. img then keeps what it
            // held before, so callers must look at the result before they read pixels. Any other
            // exception leaves this function and fails the test.
            EXPECT_NE(std::string(e.what()).find("Metafile is not valid"), std::string::npos) << e.what();
            loaded = false;
        }
        // Reached after a picture and after an error alike, so a refusal has to be as quick as a
        // play.
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, kGenerousSeconds) << "plays in time";
        return loaded;
    }

    TempDir dir;
};

// Shapes and text under scales and coordinates far beyond the picture: the
// parts that reach the picture are drawn, the rest costs nothing.
TEST_F(MetafileLimits, ExtremeScalesAndCoordinates) {
    // The lambdas below use these without capturing them, which works because they are constants
    // read by value; binding one to a reference would need a capture.
    const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    struct Case {
        const char* name;
        std::function<void(EMFTRACK*, EMFHANDLES*)> body;
        // May be empty, where a case promises no particular pixel: it then only has to play in
        // time, without raising, at the right size.
        std::function<void(const QImage&)> check;
    } cases[] = {
        {"one logical unit spans the whole 32-bit range",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Mapping(et, 1, 1, kMax, kMax);
             EAdd(et, selectobject_set(U_NULL_PEN, eht));
             Brush(et, eht, kRed);
             EAdd(et, U_EMRRECTANGLE_set(Box(0, 0, 1, 1)));
         },
         [](const QImage& img) { EXPECT_EQ(img.pixel(96, 48), qRgb(255, 0, 0)) << "the rectangle covers the picture"; }},
        {"a rectangle over the whole coordinate range",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             EAdd(et, selectobject_set(U_NULL_PEN, eht));
             Brush(et, eht, kRed);
             // The width, right minus left, is 4294967295 and does not fit a signed 32-bit number;
             // it has to be worked out in something wider.
             EAdd(et, U_EMRRECTANGLE_set(Box(kMin, kMin, kMax, kMax)));
         },
         [](const QImage& img) {
             EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
             EXPECT_EQ(img.pixel(190, 94), qRgb(255, 0, 0));
         }},
        {"an ellipse whose middle is the picture, with a dashed outline far off",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             // The ellipse's radius becomes 4000 * 1048576, about 4.2 billion pixels, so its
             // outline lies far away and the picture sees nothing but the fill around its centre.
             Mapping(et, 1, 1, 1 << 20, 1 << 20);
             Pen(et, eht, U_PS_DASH, 3, kBlack);
             Brush(et, eht, kRed);
             EAdd(et, U_EMRELLIPSE_set(Box(-4000, -4000, 4000, 4000)));
         },
         [](const QImage& img) { EXPECT_EQ(img.pixel(96, 48), qRgb(255, 0, 0)); }},
        {"dashed pens millions of pixels wide, and one as wide as the 32-bit range",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Pen(et, eht, U_PS_DASH, 8000000, kBlack);
             for (int i = 0; i < 50; ++i) EAdd(et, U_EMRROUNDRECT_set(Box(70, 10, 130, 60), sizel_set(10, 10)));
             Pen(et, eht, U_PS_DASH, kMax, kBlack);
             // The line runs along y = 48, so the pixel checked at (96, 48) lies on its axis.
             EAdd(et, U_EMRMOVETOEX_set(point32_set(10, 48)));
             EAdd(et, U_EMRLINETO_set(point32_set(180, 48)));
         },
         [](const QImage& img) { EXPECT_EQ(img.pixel(96, 48), qRgb(0, 0, 0)) << "the pen covers the picture"; }},
        {"dashed outlines millions of pixels long",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Pen(et, eht, U_PS_DASHDOT, 3, kBlack);
             Brush(et, eht, kRed);
             const int32_t far = 4000000;
             // The outline is about 26 million pixels long, and a hundred of them make 2.6 billion
             // pixels of dashes to walk if nothing is cut first. None of it crosses the picture:
             // at its height the triangle is some four million pixels wide, so the check finds the
             // fill.
             U_POINTL tri[] = {point32_set(-far, -far), point32_set(far, -far), point32_set(0, far)};
             for (int i = 0; i < 100; ++i) EAdd(et, U_EMRPOLYGON_set(Box(-far, -far, far, far), 3, tri));
             EAdd(et, U_EMRELLIPSE_set(Box(-far, -far, far, far)));
             // Neither leg touches the picture: the first runs along the top of the range, the
             // second passes its height near x = 2^30.
             U_POINTL wide[] = {point32_set(kMin, kMin), point32_set(kMax, kMin), point32_set(0, kMax)};
             EAdd(et, U_EMRPOLYLINE_set(Box(kMin, kMin, kMax, kMax), 3, wide));
         },
         [](const QImage& img) { EXPECT_EQ(img.pixel(96, 48), qRgb(255, 0, 0)); }},
        {"text stretched thousands of times wider than high",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             // The font's 40 units come out one pixel high, while each unit across takes 2000
             // pixels.
             Mapping(et, 1, 40, 2000, 1);
             Text(et, eht, -40, point32_set(0, 0));
             // The first letter's left stem over the picture.
             Mapping(et, 1, 1, 50, 1);
             // The text starts at -3 * 50 = -150 pixels, left of the picture, and is 40 pixels
             // high.
             Text(et, eht, -40, point32_set(-3, 20));
         },
         [](const QImage& img) { EXPECT_GT(Count(img, Bluish), 0) << "the wide text shows"; }},
        {"text squeezed to a hair",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Mapping(et, 100000, 1, 1, 1);
             Text(et, eht, -40, point32_set(0, 10));
         },
         nullptr},
        {"text of the default height on a viewport of no height",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             // The vertical scale is 0 / 1, so the transform has no inverse, and turning a default
             // height in pixels back into logical units would divide by zero.
             Mapping(et, 1, 1, 100, 0);
             Text(et, eht, 0, point32_set(1, 1));
         },
         nullptr},
        {"fonts at the ends of the height range",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             // Negative heights give the character height, positive ones the cell height and 0
             // asks for the default. kMin is the odd one: its absolute value does not fit 32 bits,
             // whereas kMin + 1 negates to kMax.
             for (int32_t h : {kMin, kMin + 1, -1, 0, 1, kMax}) Text(et, eht, h, point32_set(10, 10));
         },
         nullptr},
        {"a font of 2^31 units on a page of millionths",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Mapping(et, 1, 1, 1000000, 1000000);
             Text(et, eht, -kMax, point32_set(0, 0));
         },
         nullptr},
        {"world transforms at the float range, infinite and not a number",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             EAdd(et, selectobject_set(U_NULL_PEN, eht));
             Brush(et, eht, kRed);
             const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
             for (float v : {FLT_MAX, -FLT_MAX, FLT_MIN, inf, nan}) {
                 // The value is both the scale and the shift. FLT_MAX is finite, but 50 times it
                 // overflows a float; FLT_MIN shrinks the box to nothing; the last one makes every
                 // ordered comparison false.
                 EAdd(et, U_EMRSETWORLDTRANSFORM_set(U_XFORM{v, 0, 0, v, v, v}));
                 EAdd(et, U_EMRRECTANGLE_set(Box(0, 0, 50, 50)));
                 // Nothing saves or restores the clip, so each pass draws inside what the earlier
                 // ones left of it.
                 EAdd(et, U_EMRINTERSECTCLIPRECT_set(Box(0, 0, 50, 50)));
                 EAdd(et, U_EMRSETPIXELV_set(point32_set(1, 1), kRed));
                 Text(et, eht, -20, point32_set(1, 1));
             }
         },
         nullptr},
        {"a viewport scaled up by 2^31 twice over",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Mapping(et, 1, 1, 1, 1);
             // The extent grows from 1 to 2147483647 and then to about 4.6e18, which overflows 32
             // bits but still fits 64.
             EAdd(et, U_EMRSCALEVIEWPORTEXTEX_set(kMax, 1, kMax, 1));
             EAdd(et, U_EMRSCALEVIEWPORTEXTEX_set(kMax, 1, kMax, 1));
             Pen(et, eht, U_PS_DOT, 1, kBlack);
             EAdd(et, U_EMRINTERSECTCLIPRECT_set(Box(-5, -5, 5, 5)));
             // At that scale the excluded box from -1 to 1 covers the whole picture, so there is
             // no pixel to check.
             EAdd(et, U_EMREXCLUDECLIPRECT_set(Box(-1, -1, 1, 1)));
             EAdd(et, U_EMRROUNDRECT_set(Box(-3, -3, 3, 3), sizel_set(2, 2)));
             Text(et, eht, -1, point32_set(0, 0));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "edge.emf";
        WriteEmf(path, c.body);
        QImage img;
        // A refusal is not enough here: these files are well formed, only their numbers are
        // extreme. The first one that fails ends the test, and the trace names it.
        ASSERT_TRUE(LoadInTime(img, path));
        ASSERT_EQ(img.width(), 192);
        ASSERT_EQ(img.height(), 96);
        if (c.check) c.check(img);
    }
}

// The same through a placeable WMF, whose 16-bit numbers meet a tiny window.
TEST_F(MetafileLimits, WmfExtremeScales) {
    std::string path = dir / "edge.wmf";
    WriteWmf(path, [](WMFTRACK* wt, WMFHANDLES* wht) {
        WAdd(wt, U_WMRSETWINDOWEXT_set(point16_set(1, 1)));
        uint32_t ih = 0;
        // Half the pen's width reaches inwards from the shapes' edges, to about -16384 and 16383.
        // That stays clear of the picture around 0, so black does not hide the hatching.
        WAdd(wt, wcreatepenindirect_set(&ih, wht, U_PEN_set(U_PS_DASH, 32767, kBlack)));
        WAdd(wt, wselectobject_set(ih, wht));
        WAdd(wt, wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_HATCHED, kRed, U_HS_CROSS)));
        WAdd(wt, wselectobject_set(ih, wht));
        WAdd(wt, U_WMRRECTANGLE_set(U_RECT16_set(point16_set(-32768, -32768), point16_set(32767, 32767))));
        WAdd(wt, U_WMRELLIPSE_set(U_RECT16_set(point16_set(-32768, -32768), point16_set(32767, 32767))));
        // Negating -32768 gives 32768, which does not fit back into 16 bits.
        for (int16_t h : {int16_t(-32768), int16_t(-1), int16_t(32767)}) {
            char face[] = "DejaVu Sans";
            U_FONT* font = U_FONT_set(h, 0, 0, 0, 700, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
            WAdd(wt, wcreatefontindirect_set(&ih, wht, font));
            // The library allocates the font with malloc and copies it into the record, so it can
            // go as soon as the record is built.
            std::free(font);
            WAdd(wt, wselectobject_set(ih, wht));
            WAdd(wt, U_WMRTEXTOUT_set(point16_set(0, 32767), const_cast<char*>("HHH")));
        }
    });
    QImage img;
    ASSERT_TRUE(LoadInTime(img, path));
    EXPECT_EQ(img.width(), 192);
    // A brush that is lost gives 0 here and one painted solid gives all 18432 pixels; hatching
    // must fall in between.
    int hatched = Count(img, [](QRgb p) { return qAlpha(p) > 128; });
    EXPECT_GT(hatched, 0) << "the hatching shows";
    EXPECT_LT(hatched, 192 * 96) << "between its lines";
}

// A bitmap record may claim millions of pixels with a few bytes of them.
TEST_F(MetafileLimits, BitmapsLargerThanTheirBytes) {
    const std::string pixels(16, '\x7f');
    struct Case {
        const char* name;
        int32_t w, h;
        uint16_t bpp;
        uint32_t compression;
    } cases[] = {
        {"plain rows", 8000, 8000, 24, U_BI_RGB},
        {"bottom-up plain rows", 8000, -8000, 32, U_BI_RGB},
        {"run-length coded", 8000, 8000, 8, U_BI_RLE8},
        {"an odd depth", 8000, 8000, 7, U_BI_RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image size says 16, as many bytes as there really are, so only the dimensions and
        // the depth promise more: 8000 rows of 24000 bytes at 24 bits are 192 million. Run-length
        // coded, the eight pairs of 0x7f give 8 * 127 = 1016 pixels, not even one row.
        U_BITMAPINFOHEADER bih = bitmapinfoheader_set(c.w, c.h, 1, c.bpp, c.compression, 16, 2835, 2835, 0, 0);
        std::vector<U_RGBQUAD> colours(256);
        PU_BITMAPINFO bmi = bitmapinfo_set(bih, colours.data());
        std::string path = dir / "bitmap.emf";
        WriteEmf(path, [&](EMFTRACK* et, EMFHANDLES*) {
            // Repeated so that setting memory aside by the claimed size, once per record, would
            // show in the time.
            for (int i = 0; i < 20; ++i)
                EAdd(et, U_EMRSTRETCHDIBITS_set(Box(0, 0, 191, 95), point32_set(0, 0), point32_set(192, 96),
                                                point32_set(0, 0), point32_set(c.w, std::abs(c.h)), U_DIB_RGB_COLORS,
                                                U_SRCCOPY, bmi, 16, const_cast<char*>(pixels.data())));
        });
        // The body holds bmi by reference, so it must outlive the WriteEmf call.
        std::free(bmi);
        QImage img;
        ASSERT_TRUE(LoadInTime(img, path));
        EXPECT_FALSE(Opaque(img, 96, 48)) << "a bitmap without its pixels draws nothing";
    }
}

// A small bitmap stretched over the whole coordinate range still shows its
// middle where the picture is.
TEST_F(MetafileLimits, BitmapStretchedFarBeyondThePicture) {
    // The length is given because the zero bytes would otherwise end the string. A row is two
    // pixels of three bytes, padded from 6 to 8, and the bottom row (blue, white) comes first.
    const std::string px("\xff\0\0" "\xff\xff\xff" "\0\0" "\0\0\xff" "\0\xff\0" "\0\0", 16);
    U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
    PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
    std::string path = dir / "stretched.emf";
    WriteEmf(path, [&](EMFTRACK* et, EMFHANDLES*) {
        // The four units of the destination become 67108864 pixels, and each source pixel covers
        // two units. The lower right one runs from -1 to 1, which puts the origin at its middle.
        Mapping(et, 1, 1, 1 << 24, 1 << 24);
        EAdd(et, U_EMRSTRETCHDIBITS_set(Box(-3, -3, 1, 1), point32_set(-3, -3), point32_set(4, 4), point32_set(0, 0),
                                        point32_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16,
                                        const_cast<char*>(px.data())));
    });
    std::free(bmi);
    QImage img;
    ASSERT_TRUE(LoadInTime(img, path));
    // The picture lies at the middle of the bitmap's lower right pixel, white.
    for (QPoint at : {QPoint(96, 48), QPoint(2, 2)}) {
        QRgb p = img.pixel(at);
        EXPECT_TRUE(qAlpha(p) == 255 && qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245) << std::hex << p;
    }
}

// Many records of the kinds that pile up state: saved states with clips,
// objects never deleted, text in fonts of many names.
TEST_F(MetafileLimits, RecordCounts) {
    {
        SCOPED_TRACE("saved states nested 20000 deep, each with its clip");
        std::string path = dir / "saves.emf";
        WriteEmf(path, [](EMFTRACK* et, EMFHANDLES* eht) {
            for (int i = 0; i < 20000; ++i) {
                // Saved before its own clip is added, so the first state holds no clip at all. The
                // boxes repeat after 1710 records, the least common multiple of 190 and 90.
                EAdd(et, U_EMRSAVEDC_set());
                EAdd(et, U_EMREXCLUDECLIPRECT_set(Box(i % 190, i % 90, i % 190 + 1, i % 90 + 1)));
            }
            // A positive number names a level counted from the first save, so this drops all 20000
            // states at once; -1 would undo only the last.
            EAdd(et, U_EMRRESTOREDC_set(1));
            EAdd(et, selectobject_set(U_NULL_PEN, eht));
            Brush(et, eht, kRed);
            EAdd(et, U_EMRRECTANGLE_set(Box(0, 0, 192, 96)));
        });
        QImage img;
        ASSERT_TRUE(LoadInTime(img, path));
        // The very first box excluded was this pixel, so it stays empty if the restore stops even
        // one level short.
        EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0)) << "the first state comes back without the clips";
    }
    {
        SCOPED_TRACE("200000 pens made and never deleted");
        std::string path = dir / "pens.wmf";
        WriteWmf(path, [](WMFTRACK* wt, WMFHANDLES*) {
            // The records are made directly, without a handle table, so nothing on the writing
            // side limits their number.
            for (int i = 0; i < 200000; ++i) WAdd(wt, U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_SOLID, 120, kRed)));
            // A WMF names objects by 16-bit index, so 65535 is the highest it can select, although
            // more pens were made.
            WAdd(wt, U_WMRSELECTOBJECT_set(65535));
            WAdd(wt, U_WMRMOVETO_set(point16_set(0, 600)));
            WAdd(wt, U_WMRLINETO_set(point16_set(2400, 600)));
        });
        QImage img;
        ASSERT_TRUE(LoadInTime(img, path));
        EXPECT_EQ(img.pixel(96, 48), qRgb(255, 0, 0)) << "the last pen reachable draws";
    }
    {
        SCOPED_TRACE("5000 polygons reaching far beyond the picture");
        std::string path = dir / "polygons.emf";
        WriteEmf(path, [](EMFTRACK* et, EMFHANDLES* eht) {
            Pen(et, eht, U_PS_DASH, 5000, kBlack);
            U_POINTL quad[] = {point32_set(INT32_MIN, 10), point32_set(INT32_MAX, 10), point32_set(INT32_MAX, 20),
                               point32_set(INT32_MIN, 20)};
            for (int i = 0; i < 5000; ++i) EAdd(et, U_EMRPOLYGON_set(Box(INT32_MIN, 10, INT32_MAX, 20), 4, quad));
        });
        QImage img;
        // The result is left unchecked on purpose: a picture and the player's own error are both
        // fine, as long as either comes in time.
        LoadInTime(img, path);
    }
}

// A damaged logo seen in the field: a 1-pixel font stretched two thousand
// times by its window, which the glyph code cannot draw.
TEST_F(MetafileLimits, DamagedScaleSample) {
    QImage img;
    // Text that cannot be drawn must not cost the rest: the file has to play, and at its full
    // size.
    ASSERT_TRUE(LoadInTime(img, KVX5_FIXTURES "/damaged-scale.emf"));
    EXPECT_EQ(img.width(), 192);
    EXPECT_EQ(img.height(), 96);
}

}  // namespace
