// Damaged pictures through the real loaders: a valid JPEG, bitmap, WMF and
// EMF, and a damaged EMF from the field, edited at random (fixed seeds). A
// load either gives a picture of a sane size or raises EInvalidGraphic and
// keeps the picture before it, and never takes long.
#include <chrono>
#include <cstdlib>
#include <string>

#include "M_Pictures.h"
#include "menu_fixture.h"
#include "mutator.h"
#include "os/filebytes.h"
#include "uemf_writer.h"
#include "vcl/graphics.h"

namespace {

constexpr auto EAdd = EmfAdd;
constexpr auto WAdd = WmfAdd;

// A 2 x 2 bitmap of 24 bits, bottom row first.
const std::string kDibPixels("\xff\0\0" "\xff\xff\xff" "\0\0" "\0\0\xff" "\0\xff\0" "\0\0", 16);

// The check is EXPECT, since gtest's ASSERT can't be used in a function that returns a value. A
// failed read marks the test as failed and still hands back whatever b holds.
std::string BytesOf(const std::string& path) {
    std::string b;
    EXPECT_TRUE(os::ReadFileBytes(path, b));
    return b;
}

// An EMF of 192 x 96 with most kinds of record the player knows.
std::string SampleEmf(const std::string& path) {
    WriteEmf(path, [](EMFTRACK* et, EMFHANDLES* eht) {
        // Records play in the order they are added, so the mapping mode comes before the two
        // extents it makes count. Both extents are 192 x 96, so one logical unit is one device
        // unit until an edit changes either of them.
        EAdd(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        EAdd(et, U_EMRSETWINDOWEXTEX_set(sizel_set(192, 96)));
        EAdd(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(192, 96)));
        // Paired with the restore to -1, the latest saved state: the brush, the dashed pen and the
        // clipping end there and don't reach the bitmap and the text after it.
        EAdd(et, U_EMRSAVEDC_set());
        uint32_t brush = 0, pen = 0;
        // The create call fills in the handle that the select after it reads, so each pair has to
        // stay in this order.
        EAdd(et, createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
        EAdd(et, selectobject_set(brush, eht));
        EAdd(et, createpen_set(&pen, eht, logpen_set(U_PS_DASH, point_set(2, 2), colorref3_set(0, 0, 0))));
        EAdd(et, selectobject_set(pen, eht));
        EAdd(et, U_EMRRECTANGLE_set(rectl_set(point32_set(10, 10), point32_set(60, 60))));
        EAdd(et, U_EMRELLIPSE_set(rectl_set(point32_set(70, 10), point32_set(130, 60))));
        EAdd(et, U_EMRROUNDRECT_set(rectl_set(point32_set(70, 10), point32_set(130, 60)), sizel_set(10, 10)));
        EAdd(et, U_EMRARC_set(rectl_set(point32_set(70, 10), point32_set(130, 60)), point32_set(0, 0), point32_set(100, 0)));
        U_POINT16 tri[] = {point16_set(140, 60), point16_set(190, 60), point16_set(165, 10)};
        EAdd(et, U_EMRPOLYGON16_set(rectl_set(point32_set(140, 10), point32_set(190, 60)), 3, tri));
        // Between begin and end, drawing records only collect into a path. Nothing shows until the
        // stroke-and-fill record uses it.
        EAdd(et, U_EMRBEGINPATH_set());
        EAdd(et, U_EMRPOLYBEZIER16_set(rectl_set(point32_set(140, 10), point32_set(190, 60)), 3, tri));
        EAdd(et, U_EMRENDPATH_set());
        EAdd(et, U_EMRSTROKEANDFILLPATH_set(rectl_set(point32_set(140, 10), point32_set(190, 60))));
        EAdd(et, U_EMRINTERSECTCLIPRECT_set(rectl_set(point32_set(0, 0), point32_set(190, 90))));
        EAdd(et, U_EMREXCLUDECLIPRECT_set(rectl_set(point32_set(1, 1), point32_set(2, 2))));
        EAdd(et, U_EMRMOVETOEX_set(point32_set(10, 80)));
        EAdd(et, U_EMRLINETO_set(point32_set(180, 80)));
        EAdd(et, U_EMRRESTOREDC_set(-1));
        // The size of 16 follows from the row padding: 2 pixels of 3 bytes make 6, rounded up to
        // 8, times 2 rows. It has to agree with the length of kDibPixels and with the count given
        // to the stretch record.
        U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
        PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
        EAdd(et, U_EMRSTRETCHDIBITS_set(rectl_set(point32_set(0, 0), point32_set(40, 40)), point32_set(0, 0),
                                        point32_set(40, 40), point32_set(0, 0), point32_set(2, 2), U_DIB_RGB_COLORS,
                                        U_SRCCOPY, bmi, 16, const_cast<char*>(kDibPixels.data())));
        // The header block is ours to free, and only once the record has been built from it.
        std::free(bmi);
        EmfText(et, eht, -20, point32_set(10, 60), colorref3_set(0, 0, 255), u"Hi");
    });
    return BytesOf(path);
}

// A placeable WMF of 192 x 96 with shapes, a deleted object and a bitmap.
std::string SampleWmf(const std::string& path) {
    WriteWmf(path, [](WMFTRACK* wt, WMFHANDLES* wht) {
        // One variable serves every object in turn. Each create overwrites it, so an object must
        // be selected or deleted before the next one is made.
        uint32_t ih = 0;
        WAdd(wt, wcreatepenindirect_set(&ih, wht, U_PEN_set(U_PS_DASH, 10, colorref3_set(0, 0, 0))));
        WAdd(wt, wselectobject_set(ih, wht));
        WAdd(wt, wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 160, 0), 0)));
        // The green brush goes without ever being selected. A WMF object takes the lowest free
        // slot of the table, so the red brush that follows lands in the slot just freed, and a
        // player has to handle that reuse.
        WAdd(wt, wdeleteobject_set(&ih, wht));
        WAdd(wt, wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
        WAdd(wt, wselectobject_set(ih, wht));
        WAdd(wt, U_WMRRECTANGLE_set(U_RECT16_set(point16_set(0, 0), point16_set(1200, 1200))));
        WAdd(wt, U_WMRELLIPSE_set(U_RECT16_set(point16_set(1300, 100), point16_set(2300, 1100))));
        // Two squares in one array: the first four points are the outer one, 100 to 1100, the last
        // four the inner one, 400 to 800. The counts {4, 4} split them; the polygon and the
        // polyline below take just the first three points.
        U_POINT16 sq[] = {point16_set(100, 100), point16_set(1100, 100), point16_set(1100, 1100),
                          point16_set(100, 1100), point16_set(400, 400), point16_set(800, 400),
                          point16_set(800, 800),  point16_set(400, 800)};
        uint16_t counts[] = {4, 4};
        WAdd(wt, U_WMRPOLYPOLYGON_set(2, counts, sq));
        WAdd(wt, U_WMRPOLYGON_set(3, sq));
        WAdd(wt, U_WMRPOLYLINE_set(3, sq));
        WAdd(wt, U_WMRSAVEDC_set());
        WAdd(wt, U_WMRINTERSECTCLIPRECT_set(U_RECT16_set(point16_set(0, 0), point16_set(2000, 1000))));
        WAdd(wt, U_WMRTEXTOUT_set(point16_set(100, 100), const_cast<char*>("Hello")));
        WAdd(wt, U_WMRRESTOREDC_set(-1));
        U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
        PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
        WAdd(wt, U_WMRSTRETCHDIB_set(point16_set(0, 0), point16_set(600, 600), point16_set(0, 0), point16_set(2, 2),
                                     U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16, const_cast<char*>(kDibPixels.data())));
        std::free(bmi);
    });
    return BytesOf(path);
}

// A long run: thousands of edits of each metafile, so that the numbers the
// player scales by reach their edges. Under the sanitizers the run stops
// early once it has had its time.
TEST(PictureRobustness, DamagedPicturesLoadOrRaise) {
    Application->Initialize();
    TempDir dir;
    struct Format {
        const char* ext;
        std::string good;
        std::vector<std::string> words;  // bits of the format to put in
        int edits;
    };
    // Given its length of 8 because it contains zero bytes; a string made from the bare literal
    // would stop after the first byte.
    const std::string emfWords[] = {std::string("\x0e\0\0\0\x14\0\0\0", 8), " EMF"};
    const Format formats[] = {
        {"jpg", std::string(reinterpret_cast<const char*>(MenuLogoJpeg), MenuLogoJpegSize),
         {"\xff\xd8", "\xff\xd9", "\xff\xc0\0\x11\x08\xff\xff\xff\xff", "\xff\xda", "\xff\xc4", "\xff\xdb", "\xff"}, 500},
        {"bmp", std::string(reinterpret_cast<const char*>(MenuPlaceholderBmp), MenuPlaceholderBmpSize), {"BM"}, 500},
        {"wmf", SampleWmf(dir / "s.wmf"), {std::string("\3\0\0\0\0\0", 6), "\xd7\xcd\xc6\x9a"}, 6000},
        {"emf", SampleEmf(dir / "s.emf"), {emfWords[0], emfWords[1]}, 12000},
        {"emf", BytesOf(KVX5_FIXTURES "/damaged-scale.emf"), {emfWords[0], emfWords[1]}, 6000},
    };
    // One clock for all formats together, started after the samples are built.
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [](auto since) { return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count(); };
    // Goes up by one per format, so the rows run with 31 to 35. Adding or moving a row changes the
    // seed, and with it the edits, of the rows after it.
    std::uint32_t seed = 31;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.ext);
        TPicture pic;
        // The undamaged bytes go in first, so even the first edit that raises has a picture to
        // keep.
        pic.LoadFromData(f.ext, f.good.data(), f.good.size());
        ASSERT_FALSE(pic.Empty());
        Mutator m(seed++, f.words);
        int loaded = 0, raised = 0;
        // The first 200 edits of a format run whatever the time. If the JPEG row used up the 60
        // seconds, each later row would still get its 200 and then stop.
        for (int i = 0; i < f.edits && (i < 200 || seconds(start) < 60); ++i) {
            SCOPED_TRACE(i);
            // The tests go from rare to common and the first match wins: 24 also leaves 3 when
            // divided by 7, yet gets unrelated bytes. Edits 3, 10 and 17 are damaged twice in
            // place, other odd ones go through Mutate, other even ones are damaged once in place.
            // Each starts again from the good bytes, so damage doesn't pile up.
            const std::string bytes = i % 25 == 24 ? m.Bytes(m.Below(600))
                                      : i % 7 == 3 ? m.MutateInPlace(m.MutateInPlace(f.good))
                                      : i % 2      ? m.Mutate(f.good)
                                                   : m.MutateInPlace(f.good);
            // The size of the last picture that loaded, which may itself be a damaged one, not
            // necessarily the good sample.
            const int w = pic.Width(), h = pic.Height();
            const auto begun = std::chrono::steady_clock::now();
            try {
                pic.LoadFromData(f.ext, bytes.data(), bytes.size());
                EXPECT_GT(pic.Width(), 0);
                EXPECT_GT(pic.Height(), 0);
                // Widened before multiplying, because two large sides would overflow an int: 65520
                // x 65520 is over 4 billion. The limit is 67108864 pixels, so 8192 x 8192 just
                // passes.
                EXPECT_LE(static_cast<long long>(pic.Width()) * pic.Height(), 64LL * 1024 * 1024);
                ++loaded;
            } catch (const EInvalidGraphic&) {
                // Only this exception counts as a proper refusal; one of another type leaves the
                // loop and fails the test.
                ++raised;
                EXPECT_EQ(pic.Width(), w) << "the picture before stays";
                EXPECT_EQ(pic.Height(), h);
            }
            // Generous: a sane load takes milliseconds, a runaway one forever.
            EXPECT_LT(seconds(begun), 20) << "a load that takes this long is a hang";
        }
        // Both counts are needed: if every edit went the same way, the checks on the other branch
        // would never have run.
        EXPECT_GT(loaded, 0) << "some edits leave a picture";
        EXPECT_GT(raised, 0) << "some edits leave none";
    }
}

}  // namespace
