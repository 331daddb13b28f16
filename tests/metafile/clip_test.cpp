// Shapes cut to the picture's neighbourhood: fills keep every point inside
// the box as it was, lines keep the parts inside, whatever lies outside.
// Compiled as UTF-8: it includes Qt.
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "metafile/clip.h"

namespace {

const QRectF kBox(0, 0, 100, 50);

QPolygonF Poly(std::initializer_list<QPointF> pts) { return QPolygonF(QList<QPointF>(pts)); }

TEST(DeviceClip, FilledShapesKeepWhatLiesInTheBox) {
    const double far = 2e9;
    struct Case {
        const char* name;
        QList<QPolygonF> polys;
        Qt::FillRule rule;
        std::vector<QPointF> in, out;  // points of the box filled and not filled
    } cases[] = {
        {"a triangle reaching far beyond every side",
         {Poly({{-far, -far}, {far, -far}, {0, far}})}, Qt::OddEvenFill, {{50, 25}, {1, 1}, {99, 49}}, {}},
        {"a shape entirely outside", {Poly({{200, 0}, {300, 0}, {300, 50}})}, Qt::OddEvenFill, {}, {{50, 25}, {99, 25}}},
        {"a square with a hole under the alternate rule",
         {Poly({{-far, -far}, {far, -far}, {far, far}, {-far, far}}), Poly({{40, 10}, {60, 10}, {60, 40}, {40, 40}})},
         Qt::OddEvenFill, {{10, 10}, {90, 40}}, {{50, 25}}},
        {"the same square, the hole filled by winding",
         {Poly({{-far, -far}, {far, -far}, {far, far}, {-far, far}}), Poly({{40, 10}, {60, 10}, {60, 40}, {40, 40}})},
         Qt::WindingFill, {{10, 10}, {50, 25}}, {}},
        {"a wedge crossing the box corner to corner", {Poly({{-far, -far}, {far, far}, {-far, far}})}, Qt::OddEvenFill,
         {{10, 40}}, {{90, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPath cut = metafile::ClipPolygons(c.polys, kBox, c.rule);
        EXPECT_TRUE(cut.isEmpty() || kBox.adjusted(-1, -1, 1, 1).contains(cut.boundingRect())) << "nothing of it outside the box";
        for (QPointF p : c.in) EXPECT_TRUE(cut.contains(p)) << p.x() << "," << p.y();
        for (QPointF p : c.out) EXPECT_FALSE(cut.contains(p)) << p.x() << "," << p.y();
    }
}

TEST(DeviceClip, LinesKeepTheirPartsInTheBox) {
    const double far = 2e9;
    QPainterPath cut = metafile::ClipLines(
        {Poly({{-far, 25}, {far, 25}}), Poly({{200, 0}, {300, 50}}), Poly({{50, -far}, {50, far}, {-far, far}})}, kBox);
    QRectF bounds = cut.boundingRect();
    EXPECT_TRUE(kBox.adjusted(-1, -1, 1, 1).contains(bounds)) << "nothing of it outside the box";
    // The horizontal line across the whole box and the vertical one down it:
    // two segments; the line beside the box and the leg below it are gone.
    ASSERT_EQ(cut.elementCount(), 4);
    const QPointF want[] = {{0, 25}, {100, 25}, {50, 0}, {50, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cut.elementAt(i).x, want[i].x(), 1e-6) << i;
        EXPECT_NEAR(cut.elementAt(i).y, want[i].y(), 1e-6) << i;
    }
}

TEST(DeviceClip, OnlyTransformsOfSaneNumbersAreUsed) {
    EXPECT_TRUE(metafile::Sane(QTransform::fromScale(1e9, 1e-9)));
    EXPECT_FALSE(metafile::Sane(QTransform::fromScale(1e13, 1)));
    EXPECT_FALSE(metafile::Sane(QTransform::fromTranslate(0, std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(metafile::Sane(QTransform(std::nan(""), 0, 0, 1, 0, 0)));
}

}  // namespace
