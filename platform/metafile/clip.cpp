/*
 * Cuts polygons and lines to a box so that the painter is not given geometry far outside it.
 * ClipPolygons passes each polygon through four half-plane cuts in turn, the output of one being
 * the input of the next. ClipLines instead narrows a parameter range per segment and rejoins
 * pieces that still touch.
 */
#include "metafile/clip.h"

#include <algorithm>
#include <cmath>

#include "metafile/records.h"

namespace metafile {

// NaN and infinity fail as well as oversized entries, so later arithmetic starts from finite
// numbers.
bool Sane(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        if (!std::isfinite(v) || std::fabs(v) > kMaxTransformEntry) return false;
    return true;
}

QPainterPath ClipPolygons(const QList<QPolygonF>& polys, const QRectF& box, Qt::FillRule rule) {
    QPainterPath out;
    out.setFillRule(rule);
    // One pass against one side of the box, with the last point joined to the first. A crossing is
    // computed just for an edge with one end on either side, so the divisor in cross is not zero.
    auto cut = [](const QPolygonF& in, auto inside, auto cross) {
        QPolygonF res;
        for (qsizetype i = 0; i < in.size(); ++i) {
            QPointF a = in[i], b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) res << a;
            if (ia != ib) res << cross(a, b);
        }
        return res;
    };
    for (QPolygonF poly : polys) {
        auto atX = [](double x) {
            // From (0,0) to (10,20) with x = 5 this gives y = 0 + 20 * 5 / 10 = 10.
            return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
        };
        auto atY = [](double y) {
            return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
        };
        poly = cut(poly, [&](QPointF q) { return q.x() >= box.left(); }, atX(box.left()));
        poly = cut(poly, [&](QPointF q) { return q.x() <= box.right(); }, atX(box.right()));
        poly = cut(poly, [&](QPointF q) { return q.y() >= box.top(); }, atY(box.top()));
        poly = cut(poly, [&](QPointF q) { return q.y() <= box.bottom(); }, atY(box.bottom()));
        // Fewer than three points enclose no area.
        if (poly.size() >= 3) out.addPolygon(poly), out.closeSubpath();
    }
    return out;
}

QPainterPath ClipLines(const QList<QPolygonF>& lines, const QRectF& box) {
    QPainterPath out;
    for (const QPolygonF& line : lines) {
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            QPointF a = line[i], d = line[i + 1] - a;
            double t0 = 0, t1 = 1;
            // Negative p means the segment enters across this side and raises t0; positive p means
            // it leaves and lowers t1. From x = -10 with d.x = 40 and left = 0, p is -40 and q is
            // -10, so t0 becomes 0.25.
            auto edge = [&](double p, double q) {  // keeps the part where p * t <= q
                if (p == 0) return q >= 0;
                double r = q / p;
                if (p < 0) t0 = std::max(t0, r);
                else t1 = std::min(t1, r);
                return t0 <= t1;
            };
            if (!edge(-d.x(), a.x() - box.left()) || !edge(d.x(), box.right() - a.x()) ||
                !edge(-d.y(), a.y() - box.top()) || !edge(d.y(), box.bottom() - a.y()))
                continue;
            // On the box where cut; rounding is not let out of it.
            auto inBox = [&box](QPointF q) {
                return QPointF(std::clamp(q.x(), box.left(), box.right()), std::clamp(q.y(), box.top(), box.bottom()));
            };
            QPointF from = inBox(a + d * t0), to = inBox(a + d * t1);
            // A new subpath starts just where there is a gap, so uncut neighbours keep their join
            // and dash pattern.
            if (out.elementCount() == 0 || out.currentPosition() != from) out.moveTo(from);
            out.lineTo(to);
        }
    }
    return out;
}

QPainterPath RectPath(const QRectF& r) {
    QPainterPath g;
    g.addRect(r);
    return g;
}

}  // namespace metafile
