// Bitmaps, pattern fills, pixels and clips.
#include "metafile/clip.h"
#include "metafile/player.h"
#include "metafile/records.h"

namespace metafile {

// Places bitmaps, pattern fills and single pixels on the canvas and narrows the painter's clip.
// The painting calls do nothing while a path is open, and those that map logical units give up
// when Sane rejects the transform. Logical coordinates reach device space through Full(), whereas
// DeviceClip starts from reference-device units and so applies out_ alone. Wherever the painter is
// used directly its transform is set first, so no call depends on what an earlier one left there.
void Player::Blit(const QImage& img, QRectF dst, QRectF src) {
    if (img.isNull() || inPath_) return;
    src = src.intersected(QRectF(0, 0, img.width(), img.height()));
    if (src.width() <= 0 || src.height() <= 0 || dst.width() == 0 || dst.height() == 0) return;
    // Source pixels scale to the destination extent, and a negative extent mirrors: 10 pixels onto
    // a width of -20 at x 100 scale by -2, so the right edge lands at 80.
    QTransform place(dst.width() / src.width(), 0, 0, dst.height() / src.height(), dst.x(), dst.y());
    QTransform t = place * Full();
    if (!Sane(t)) return;
    if (Reach(1).contains(t.mapRect(QRectF(QPointF(0, 0), src.size())))) {
        p_.setTransform(t);
        p_.drawImage(QPointF(0, 0), img, src);
        return;
    }
    // Far beyond the canvas: the visible part, filled with the bitmap.
    QTransform pixels = QTransform::fromTranslate(-src.x(), -src.y()) * t;
    Fill(RectPath(src), pixels, QBrush(img), pixels);
}

void Player::PatBlt(QRectF r, uint32_t rop) {
    if (inPath_) return;
    QTransform t = Full();
    if (!Sane(t)) return;
    QPainterPath area = RectPath(r.normalized());
    switch (rop) {
        case 0x00F00021: if (dc.brush.style() != Qt::NoBrush) Fill(area, t, dc.brush, QTransform()); break;  // PATCOPY
        case 0x00000042: Fill(area, t, QBrush(Qt::black), QTransform()); break;                          // BLACKNESS
        case 0x00FF0062: Fill(area, t, QBrush(Qt::white), QTransform()); break;                          // WHITENESS
        default: break;
    }
}

void Player::Pixel(QPointF q, QColor c) {
    if (inPath_) return;
    QTransform t = Full();
    if (!Sane(t)) return;
    QRectF px(t.map(q), QSizeF(1, 1));
    if (!Reach(1).contains(px)) return;
    p_.setTransform(QTransform());
    p_.fillRect(px, c);
}

void Player::IntersectClip(QRectF r) {
    QTransform t = Full();
    if (!Sane(t)) return;
    if (t.type() <= QTransform::TxScale) {
        p_.setTransform(QTransform());
        p_.setClipRect(t.mapRect(r.normalized()).intersected(Reach(1)), p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        return;
    }
    SetClip(ClipPolygons(RectPath(r.normalized()).toSubpathPolygons(t), Reach(1), Qt::WindingFill), true);
}

void Player::ExcludeClip(QRectF r) {
    QTransform t = Full();
    if (!Sane(t)) return;
    // The hole is cut one margin wider than the area it is taken from, so a hole running off the
    // canvas leaves no sliver along the edge.
    QPainterPath hole = ClipPolygons(RectPath(r.normalized()).toSubpathPolygons(t), Reach(2), Qt::WindingFill);
    SetClip(RectPath(Reach(1)).subtracted(hole), true);
}

void Player::DeviceClip(const std::vector<QRectF>& rects, bool intersect) {
    QPainterPath g;
    // Winding fill joins overlapping rectangles; odd-even would turn their overlaps into holes.
    g.setFillRule(Qt::WindingFill);
    for (const QRectF& r : rects) {
        QRectF d = out_.mapRect(r).intersected(Reach(1));
        if (!d.isEmpty()) g.addRect(d);
    }
    SetClip(g, intersect);
}

void Player::SetClip(const QPainterPath& device, bool intersect) {
    p_.setTransform(QTransform());
    p_.setClipPath(device, intersect && p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

}  // namespace metafile
