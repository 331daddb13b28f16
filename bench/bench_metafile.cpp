// How long the metafile player takes on pictures that push its bounds: each
// picture is written with the project's metafile writer, played ten times,
// and the median time printed. The numbers belong to the machine; what they
// show is that none of these grows with the values in the records.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "metafile/metafile.h"
#include "tempdir.h"
#include "uemf_writer.h"

namespace {

// Adds two records: createpen_set fills in ih with the new pen's handle, which the second record
// then selects, so the order matters. The pen stays in force for the shapes that follow.
void Pen(EMFTRACK* et, EMFHANDLES* eht, uint32_t style, int32_t width) {
    uint32_t ih = 0;
    EmfAdd(et, createpen_set(&ih, eht, logpen_set(style, point_set(width, width), colorref3_set(0, 0, 0))));
    EmfAdd(et, selectobject_set(ih, eht));
}

// Takes two corners, not a corner and a size: Box(70, 10, 130, 60) is 60 wide and 50 high.
U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

struct Picture {
    const char* name;
    std::function<void(EMFTRACK*, EMFHANDLES*)> body;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TempDir dir;
    const Picture pictures[] = {
        {"100 dashed triangles with corners at +-4 000 000",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Pen(et, eht, U_PS_DASH, 3);
             // The side from -4000000 to 4000000 is 8 000 000 units long under a pen only 3 wide,
             // so stepping along it dash by dash would be very slow. The bounds given with each
             // record, 0, 0 to 1, 1, say nothing of that size.
             U_POINTL tri[] = {point32_set(-4000000, -4000000), point32_set(4000000, -4000000), point32_set(0, 4000000)};
             for (int i = 0; i < 100; ++i) EmfAdd(et, U_EMRPOLYGON_set(Box(0, 0, 1, 1), 3, tri));
         }},
        {"50 round rectangles with a dashed pen 8 000 000 wide",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             Pen(et, eht, U_PS_DASH, 8000000);
             for (int i = 0; i < 50; ++i) EmfAdd(et, U_EMRROUNDRECT_set(Box(70, 10, 130, 60), sizel_set(10, 10)));
         }},
        {"3 000 lines of text, each in a face of its own name",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             for (int i = 0; i < 3000; ++i) {
                 // A new name for each line, so a font kept under its name from an earlier line is
                 // of no use to the next.
                 std::string face = "Face " + std::to_string(i);
                 EmfText(et, eht, -20, point32_set(10, 10), colorref3_set(0, 0, 255), u"Hi",
                         std::u16string(face.begin(), face.end()));
                 EmfAdd(et, selectobject_set(U_DEVICE_DEFAULT_FONT, eht));
             }
         }},
        {"1 000 lines of text stretched 2 000 times",
         [](EMFTRACK* et, EMFHANDLES* eht) {
             // The mode comes first because the fixed mapping modes ignore both extents. A window
             // 1 wide on a viewport 2000 wide then multiplies x by 2000 and leaves y as it is.
             EmfAdd(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             EmfAdd(et, U_EMRSETWINDOWEXTEX_set(sizel_set(1, 1)));
             EmfAdd(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(2000, 1)));
             for (int i = 0; i < 1000; ++i) EmfText(et, eht, -40, point32_set(0, 20), colorref3_set(0, 0, 255), u"HHH");
         }},
        {"20 000 saved states, each with a clip",
         [](EMFTRACK* et, EMFHANDLES*) {
             for (int i = 0; i < 20000; ++i) {
                 // No state is restored, so the saved states pile up to 20 000 and the clip gains
                 // a hole each time. For i = 200 the hole is the unit square at 10, 20; positions
                 // repeat after 1710 states.
                 EmfAdd(et, U_EMRSAVEDC_set());
                 EmfAdd(et, U_EMREXCLUDECLIPRECT_set(Box(i % 190, i % 90, i % 190 + 1, i % 90 + 1)));
             }
         }},
    };
    for (const Picture& p : pictures) {
        std::string path = dir / "bench.emf";
        WriteEmf(path, p.body);
        // Read once, ahead of the clock, so the times hold no file access.
        std::string bytes = ReadFileBytes(path);
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            QImage img = metafile::Play(bytes, 64LL * 1024 * 1024);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        // With ten sorted times this is index 5, the upper of the two middle ones; a single slow
        // run hardly moves it.
        std::printf("metafile, %s (%zu bytes): median %.1f ms\n", p.name, bytes.size(), ms[ms.size() / 2]);
    }
}
