// Windows metafiles written with libUEMF's own record writers, played into
// pictures: sizes, colours where the shapes fall, and damaged files refused.
// Compiled as UTF-8: it reads Qt's pixels.
#include <QImage>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "play_file.h"
#include "uemf_writer.h"

namespace {

class Metafiles : public ::testing::Test {
protected:
    // An EMF of 192 x 96 screen pixels whose device units are those pixels.
    std::string Emf(const std::string& name, const std::function<void(EMFTRACK*, EMFHANDLES*)>& body) {
        std::string path = dir / name;
        WriteEmf(path, body);
        return path;
    }
    // Static, like the other record helpers here, so that lambdas without a capture can call it.
    static void Add(EMFTRACK* et, char* rec) { EmfAdd(et, rec); }
    static void Brush(EMFTRACK* et, EMFHANDLES* eht, U_COLORREF c) {
        uint32_t ih = 0;
        Add(et, createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, c, 0)));
        Add(et, selectobject_set(ih, eht));
    }

    std::string Wmf(const std::string& name, const std::function<void(WMFTRACK*, WMFHANDLES*)>& body) {
        std::string path = dir / name;
        WriteWmf(path, body);
        return path;
    }
    static void WAdd(WMFTRACK* wt, char* rec) { WmfAdd(wt, rec); }
    static void WBrush(WMFTRACK* wt, WMFHANDLES* wht, U_COLORREF c) {
        uint32_t ih = 0;
        WAdd(wt, wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_SOLID, c, 0)));
        WAdd(wt, wselectobject_set(ih, wht));
    }
    // A WMF has no stock objects to select, so a pen that draws nothing has to be created, unlike
    // in an EMF, where U_NULL_PEN will do.
    static void WNullPen(WMFTRACK* wt, WMFHANDLES* wht) {
        uint32_t ih = 0;
        WAdd(wt, wcreatepenindirect_set(&ih, wht, U_PEN_set(U_PS_NULL, 1, colorref3_set(0, 0, 0))));
        WAdd(wt, wselectobject_set(ih, wht));
    }

    TempDir dir;
};

const U_COLORREF kRed = colorref3_set(255, 0, 0), kBlue = colorref3_set(0, 0, 255), kGreen = colorref3_set(0, 160, 0);

// Reads from the highest byte down, so the bytes 10 27 00 00 give 0x2710. The cast keeps bytes
// above 0x7f from turning negative. The caller must see to it that four bytes follow at.
uint32_t Le32Of(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Compares exactly, alpha included, so the points must lie well inside a shape, away from its
// softened edges.
void ExpectPixel(const QImage& img, int x, int y, QRgb want) {
    QRgb got = img.pixel(x, y);
    EXPECT_EQ(got, want) << "at " << x << "," << y << ": " << std::hex << got;
}

// A 2 x 2 bitmap of 24 bits: red, green on top; blue, white below.
std::string Quadrants() {
    // bottom row first, BGR, rows padded to 4 bytes
    return std::string("\xff\0\0" "\xff\xff\xff" "\0\0" "\0\0\xff" "\0\xff\0" "\0\0", 16);
}

TEST_F(Metafiles, EmfShapesLandWhereTheRecordsPutThem) {
    std::string path = Emf("logo.emf", [](EMFTRACK* et, EMFHANDLES* eht) {
        Add(et, selectobject_set(U_NULL_PEN, eht));
        Brush(et, eht, kRed);
        Add(et, U_EMRRECTANGLE_set(rectl_set(point32_set(10, 10), point32_set(60, 60))));
        Brush(et, eht, kBlue);
        Add(et, U_EMRELLIPSE_set(rectl_set(point32_set(70, 10), point32_set(130, 60))));
        Brush(et, eht, kGreen);
        U_POINT16 tri[] = {point16_set(140, 60), point16_set(190, 60), point16_set(165, 10)};
        Add(et, U_EMRPOLYGON16_set(rectl_set(point32_set(140, 10), point32_set(190, 60)), 3, tri));
        uint32_t pen = 0;
        Add(et, createpen_set(&pen, eht, logpen_set(U_PS_SOLID, point_set(4, 4), colorref3_set(0, 0, 0))));
        Add(et, selectobject_set(pen, eht));
        Add(et, U_EMRMOVETOEX_set(point32_set(10, 80)));
        Add(et, U_EMRLINETO_set(point32_set(180, 80)));
    });
    QImage img = PlayFile(path);
    ASSERT_EQ(img.width(), 192);
    ASSERT_EQ(img.height(), 96);
        ExpectPixel(img, 35, 35, qRgb(255, 0, 0));
    ExpectPixel(img, 100, 35, qRgb(0, 0, 255));
    ExpectPixel(img, 165, 45, qRgb(0, 160, 0));
    ExpectPixel(img, 100, 80, qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(65, 35)), 0) << "between the shapes nothing is drawn";
    // In units of the radii 30 and 25, this point is 28 / 30 across and 23 / 25 up from the centre
    // (100, 35). The squares add up to about 1.7, and anything over 1 is outside.
    EXPECT_EQ(qAlpha(img.pixel(72, 12)), 0) << "the ellipse leaves its box's corners";
    // At y = 15 the triangle is only five pixels wide, from 162.5 to 167.5.
    EXPECT_EQ(qAlpha(img.pixel(145, 15)), 0) << "beside the triangle's tip";
    EXPECT_EQ(qAlpha(img.pixel(100, 90)), 0) << "below the line";
}

// The window and viewport map logical units; a saved state comes back whole.
TEST_F(Metafiles, EmfMappingAndSavedStates) {
    std::string path = Emf("map.emf", [](EMFTRACK* et, EMFHANDLES* eht) {
        Add(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        // With 192 pixels for 1000 units, one unit is 0.192 pixels, so the rectangle of 500 by 250
        // units below covers 96 by 48 pixels.
        Add(et, U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 500)));
        Add(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(192, 96)));
        Add(et, selectobject_set(U_NULL_PEN, eht));
        Brush(et, eht, kRed);
        Add(et, U_EMRSAVEDC_set());
        // Brush and origin are both changed after the save. If either survived the restore, the
        // rectangle would come out blue or start 96 pixels further right, and the checks at (5, 5)
        // and (100, 40) would notice.
        Brush(et, eht, kBlue);
        Add(et, U_EMRSETWINDOWORGEX_set(point32_set(-500, 0)));
        // A negative number counts back from the latest save, so -1 is the state saved just above.
        Add(et, U_EMRRESTOREDC_set(-1));
        Add(et, U_EMRRECTANGLE_set(rectl_set(point32_set(0, 0), point32_set(500, 250))));
    });
    QImage img = PlayFile(path);
        ExpectPixel(img, 5, 5, qRgb(255, 0, 0));
    ExpectPixel(img, 90, 40, qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(100, 40)), 0) << "logical 500 is half the width";
    EXPECT_EQ(qAlpha(img.pixel(50, 52)), 0) << "logical 250 is half the height";
}

TEST_F(Metafiles, BitmapsAreStretchedIntoTheirRectangle) {
    std::string px = Quadrants();
    U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
    PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
    std::string emf = Emf("dib.emf", [&](EMFTRACK* et, EMFHANDLES*) {
        Add(et, U_EMRSTRETCHDIBITS_set(rectl_set(point32_set(0, 0), point32_set(191, 95)), point32_set(0, 0),
                                       point32_set(192, 96), point32_set(0, 0), point32_set(2, 2), U_DIB_RGB_COLORS,
                                       U_SRCCOPY, bmi, 16, px.data()));
    });
    std::string wmf = Wmf("dib.wmf", [&](WMFTRACK* wt, WMFHANDLES*) {
        // The same picture in WMF units: 2400 by 1200 of them fill 192 by 96 pixels, 12.5 units to
        // the pixel.
        WAdd(wt, U_WMRSTRETCHDIB_set(point16_set(0, 0), point16_set(2400, 1200), point16_set(0, 0), point16_set(2, 2),
                                     U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16, px.data()));
    });
    for (const std::string& path : {emf, wmf}) {
        SCOPED_TRACE(path);
        QImage img = PlayFile(path);
                ASSERT_EQ(img.width(), 192);
        // Each source pixel fills a quarter of 96 by 48 pixels. The points stay far from the
        // middle, where smooth scaling may mix the colours. Red at the top also shows that the row
        // stored last is drawn first.
        ExpectPixel(img, 20, 20, qRgb(255, 0, 0));
        ExpectPixel(img, 170, 20, qRgb(0, 255, 0));
        ExpectPixel(img, 20, 80, qRgb(0, 0, 255));
        ExpectPixel(img, 170, 80, qRgb(255, 255, 255));
    }
    // Both bodies read bmi, so it is freed only after the two files are written.
    std::free(bmi);
}

// Source rows at the far ends of the 32-bit range count from the bottom of a
// bottom-up bitmap without overflowing, and select no pixel of it.
TEST_F(Metafiles, SourceRowsFarOutsideTheBitmapDrawNothing) {
    std::string px = Quadrants();
    U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
    PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
    for (int32_t y : {INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(y);
        std::string emf = Emf("far.emf", [&](EMFTRACK* et, EMFHANDLES*) {
            // The heights keep y + height within range. Counting from the other end is what goes
            // over: for the lowest y it gives 2 - (-2147483648 + 2) = 2147483648, one more than a
            // signed 32-bit number holds.
            Add(et, U_EMRSTRETCHDIBITS_set(rectl_set(point32_set(0, 0), point32_set(191, 95)), point32_set(0, 0),
                                           point32_set(192, 96), point32_set(0, y), point32_set(2, y == INT32_MIN ? 2 : -2),
                                           U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16, px.data()));
        });
        QImage img = PlayFile(emf);
        ASSERT_EQ(img.width(), 192);
        EXPECT_EQ(qAlpha(img.pixel(20, 20)), 0);
        EXPECT_EQ(qAlpha(img.pixel(170, 80)), 0);
    }
    std::free(bmi);
}

TEST_F(Metafiles, PlaceableWmfScalesItsUnitsToTheScreen) {
    std::string path = Wmf("logo.wmf", [](WMFTRACK* wt, WMFHANDLES* wht) {
        WNullPen(wt, wht);
        // A brush deleted and made again reuses its slot.
        uint32_t ih = 0;
        WAdd(wt, wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_SOLID, kGreen, 0)));
        // The writer gives the freed number to the next object made, the red brush. A player that
        // did not free the slot as well would store red elsewhere and select the wrong object.
        WAdd(wt, wdeleteobject_set(&ih, wht));
        WBrush(wt, wht, kRed);
        WAdd(wt, U_WMRRECTANGLE_set(U_RECT16_set(point16_set(0, 0), point16_set(1200, 1200))));
        WBrush(wt, wht, kBlue);
        WAdd(wt, U_WMRELLIPSE_set(U_RECT16_set(point16_set(1300, 100), point16_set(2300, 1100))));
        // Two squares, the inner one a hole under the alternate rule.
        WBrush(wt, wht, kGreen);
        // The outer square covers pixels 8 to 88 and the inner one 32 to 64. Both run the same way
        // round, so winding would fill the hole too; only the alternate rule leaves (48, 48) red.
        U_POINT16 sq[] = {point16_set(100, 100),  point16_set(1100, 100), point16_set(1100, 1100), point16_set(100, 1100),
                          point16_set(400, 400),  point16_set(800, 400),  point16_set(800, 800),   point16_set(400, 800)};
        // The points stand in one flat list, and these counts say where one polygon ends and the
        // next begins. They must add up to the eight points.
        uint16_t counts[] = {4, 4};
        WAdd(wt, U_WMRPOLYPOLYGON_set(2, counts, sq));
    });
    QImage img = PlayFile(path);
    ASSERT_EQ(img.width(), 192);
    ASSERT_EQ(img.height(), 96);
        // This is 50 units in, inside the rectangle but before the green square, which starts at
        // 100.
        ExpectPixel(img, 4, 4, qRgb(255, 0, 0));
    ExpectPixel(img, 20, 48, qRgb(0, 160, 0));
    ExpectPixel(img, 48, 48, qRgb(255, 0, 0));  // the hole shows the rectangle
    ExpectPixel(img, 144, 48, qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(img.pixel(106, 10)), 0);
}

TEST_F(Metafiles, TextIsDrawnInItsColourAndFont) {
    std::string path = Emf("text.emf", [](EMFTRACK* et, EMFHANDLES* eht) {
        // With this alignment the reference point is the top left corner of the text, which
        // therefore grows right and down from (10, 10).
        Add(et, U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        EmfText(et, eht, -60, point32_set(10, 10), kBlue, u"HH");
    });
    QImage img = PlayFile(path);
        int inked = 0, stray = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y);
            // Faint edge pixels are skipped, so they count neither as ink nor as stray.
            if (qAlpha(p) < 200) continue;
            bool inBox = x >= 8 && x < 120 && y >= 8 && y < 75;
            // A solid pixel of another colour inside the box adds to neither count, so text in the
            // wrong colour shows up as too little ink.
            if (inBox && qBlue(p) > 200 && qRed(p) < 60) ++inked;
            if (!inBox) ++stray;
        }
    EXPECT_GT(inked, 300) << "two bold letters 60 pixels high";
    EXPECT_EQ(stray, 0) << "the text stays by its reference point";
}

// Damage of every kind raises, saying what is wrong, never crashing or hanging.
TEST_F(Metafiles, DamagedFilesRaise) {
    // The damaged cases are cut or patched from two small intact files, so each should fail for
    // its own reason only.
    std::string emf = ReadFileBytes(Emf("good.emf", [](EMFTRACK* et, EMFHANDLES* eht) {
        Brush(et, eht, kRed);
        Add(et, U_EMRRECTANGLE_set(rectl_set(point32_set(10, 10), point32_set(60, 60))));
    }));
    std::string wmf = ReadFileBytes(Wmf("good.wmf", [](WMFTRACK* wt, WMFHANDLES* wht) {
        WBrush(wt, wht, kRed);
        U_POINT16 tri[] = {point16_set(0, 0), point16_set(100, 0), point16_set(50, 100)};
        WAdd(wt, U_WMRPOLYGON_set(3, tri));
    }));
    // Takes the bytes by value, so the good file stays untouched for the next case. The length
    // stays the same, as four bytes replace four.
    auto put32 = [](std::string b, size_t at, uint32_t v) {
        std::string le;
        for (int i = 0; i < 4; ++i) le += static_cast<char>(v >> (8 * i));
        return b.replace(at, 4, le);
    };
    // An EMF record holds its type and then its size in bytes, so the header's own size is also
    // the offset of the next record.
    size_t emfSecond = Le32Of(emf, 4);           // the record after the header
    size_t wmfFirst = 22 + 18;                   // after the placeable and standard headers
    // Walks the records up to the polygon, whose function number is 0x0324. Sizes count 16-bit
    // words, hence the factor of two. The loop has no other end, so the file must contain a
    // polygon. Its point count sits six bytes in, and the case below raises it from 3 to 32767.
    size_t wmfPolygon = wmfFirst;
    while (static_cast<unsigned char>(wmf[wmfPolygon + 4]) != 0x24) wmfPolygon += 2 * Le32Of(wmf, wmfPolygon);
    // These are the right and bottom of the frame, in hundredths of a millimetre, so the picture
    // claims to be some 21 kilometres on each side.
    std::string hugeFrame = put32(put32(emf, 32, 0x7FFFFFFF), 36, 0x7FFFFFFF);
    struct Case {
        // The message is only a part of the expected text. The end record of a WMF is six bytes:
        // cutting exactly those leaves whole records without an end, and cutting seven also breaks
        // into the record before.
        std::string name, bytes, message;
    } cases[] = {
        {"text.wmf", "this is no picture at all", "no Windows metafile header"},
        {"key.wmf", "\xd7\xcd\xc6\x9a", "cut off inside its header"},
        {"text.emf", std::string("\1\0\0\0", 4) + " but nothing of an EMF", "cut off inside its header"},
        {"cut.emf", emf.substr(0, emf.size() / 2), "Metafile is not valid"},
        {"cut.wmf", wmf.substr(0, wmf.size() - 7), "Metafile is not valid"},
        {"noend.wmf", wmf.substr(0, wmf.size() - 6), "ends before its end record"},
        {"long.emf", put32(emf, emfSecond + 4, 0x7FFFFFF0), "runs past the end"},
        {"zero.emf", put32(emf, emfSecond + 4, 0), "impossible size"},
        {"long.wmf", put32(wmf, wmfFirst, 0x7FFFFFF0), "runs past the end"},
        {"zero.wmf", put32(wmf, wmfFirst, 0), "shorter than its header"},
        {"points.wmf", wmf.substr(0, wmfPolygon + 6) + "\xff\x7f" + wmf.substr(wmfPolygon + 8), "shorter than its contents"},
        {"huge.emf", hugeFrame, "Picture too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            metafile::Play(c.bytes, kPictureMaxPixels);
            // Reached only if the play returned, which for these bytes is itself the failure.
            ADD_FAILURE() << "no exception";
        } catch (const metafile::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
