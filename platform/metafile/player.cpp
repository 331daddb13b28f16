/*
 * Turns drawing calls into Qt painting on an image, with the current device state in dc and a
 * recorded path in path_. Most shapes are built in logical coordinates and go through Shape, which
 * adds them to an open path or hands them to Draw. Draw maps them to the device and calls Fill and
 * Stroke, which clip first when geometry reaches beyond the canvas. LinesTo and BeziersTo start at
 * dc.pos and move it, so the order of calls matters. SaveDc and RestoreDc keep saved_ and the
 * painter's own stack in step.
 */
#include "metafile/player.h"

#include <cmath>

#include "metafile/clip.h"
#include "metafile/records.h"

namespace metafile {

Qt::PenStyle PenStyle(uint32_t style) {
    switch (style & U_PS_STYLE_MASK) {
        case U_PS_DASH: return Qt::DashLine;
        case 2: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        case U_PS_NULL: return Qt::NoPen;
        case 8: return Qt::DotLine;  // alternate
        default: return Qt::SolidLine;
    }
}

// Cap and join are bit fields within the style, and zero in either means round. The width stays in
// logical units until Stroke scales it.
QPen MakePen(uint32_t style, double width, QColor colour) {
    QPen pen(QBrush(colour), width, PenStyle(style));
    switch (style & U_PS_ENDCAP_MASK) {
        case U_PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
        case U_PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
        default: pen.setCapStyle(Qt::RoundCap);
    }
    switch (style & U_PS_JOIN_MASK) {
        case U_PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
        case U_PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QBrush MakeBrush(uint32_t style, QColor colour, uint32_t hatch) {
    switch (style) {
        case U_BS_NULL: return Qt::NoBrush;
        case U_BS_HATCHED: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // A hatch number beyond the table gives a solid brush and does not index past its end.
            return QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        }
        default: return QBrush(colour);
    }
}

QImage NewCanvas(double w, double h, long long maxPixels) {
    // Written as a negated test so that NaN is refused too. From 0.5 upwards a side rounds to at
    // least one pixel.
    if (!(w >= 0.5 && h >= 0.5)) Bad("the picture has no size");
    if (w > 32767 || h > 32767 || std::llround(w) * std::llround(h) > maxPixels)
        throw Error("Picture too large (" + std::to_string(std::llround(w)) + " x " +
                              std::to_string(std::llround(h)) + ")");
    QImage image(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw Error("Out of memory for the picture");
    image.fill(Qt::transparent);
    return image;
}

Player::Player(QImage& image, const QTransform& out, double pxPerMm, long long maxPixels)
    : p_(&image), out_(out), pxPerMm_(pxPerMm), maxPixels_(maxPixels) {
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setRenderHint(QPainter::TextAntialiasing);
    p_.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Undoes saves the file never restored, so the painter's stack is balanced when it ends.
Player::~Player() {
    while (!saved_.empty()) p_.restore(), saved_.pop_back();
}

// The metric and English modes have y pointing up, hence the negative sy. At 4 pixels per mm, 100
// units of LOMETRIC are 100 * 4 / 10 = 40 pixels.
QTransform Player::Page() const {
    double sx = 1, sy = 1;
    switch (dc.mapMode) {
        case U_MM_LOMETRIC: sx = pxPerMm_ / 10, sy = -sx; break;
        case U_MM_HIMETRIC: sx = pxPerMm_ / 100, sy = -sx; break;
        case U_MM_LOENGLISH: sx = pxPerMm_ * 25.4 / 100, sy = -sx; break;
        case U_MM_HIENGLISH: sx = pxPerMm_ * 25.4 / 1000, sy = -sx; break;
        case U_MM_TWIPS: sx = pxPerMm_ * 25.4 / 1440, sy = -sx; break;
        case U_MM_ISOTROPIC:
        case U_MM_ANISOTROPIC:
            // A zero window extent would divide by zero; the scale then stays 1.
            if (dc.winExt.x() != 0 && dc.winExt.y() != 0) {
                sx = dc.vpExt.x() / dc.winExt.x();
                sy = dc.vpExt.y() / dc.winExt.y();
                if (dc.mapMode == U_MM_ISOTROPIC) {
                    // The smaller scale serves both axes and each keeps its direction: 2 and -3
                    // become 2 and -2.
                    double m = std::min(std::fabs(sx), std::fabs(sy));
                    sx = std::copysign(m, sx), sy = std::copysign(m, sy);
                }
            }
            break;
        default: break;
    }
    // Sends the window origin to the viewport origin: with origins 100 and 10 and scale 0.5 the
    // shift is 10 - 50 = -40, and 100 lands on 10.
    return QTransform(sx, 0, 0, sy, dc.vpOrg.x() - dc.winOrg.x() * sx, dc.vpOrg.y() - dc.winOrg.y() * sy);
}

// While a path is open nothing is painted and fill is ignored; PaintPath decides that later.
void Player::Shape(const QPainterPath& geom, bool fill) {
    if (inPath_) {
        path_.addPath(geom);
        return;
    }
    Draw(geom, fill, true);
}

void Player::Draw(QPainterPath geom, bool fill, bool stroke) {
    geom.setFillRule(dc.fill);
    QTransform t = Full();
    // A transform with extreme or non-finite entries drops the shape.
    if (!Sane(t)) return;
    // Patterns keep their device size, as GDI lays them.
    if (fill && dc.brush.style() != Qt::NoBrush) Fill(geom, t, dc.brush, QTransform());
    if (stroke && dc.pen.style() != Qt::NoPen) Stroke(geom, t, dc.pen);
}

QRectF Player::Reach(double margin) const {
    return QRectF(0, 0, p_.device()->width(), p_.device()->height()).adjusted(-margin, -margin, margin, margin);
}

// Geometry near the canvas is drawn as it is under t. Anything larger is flattened in device space
// and cut to just beyond the edge, so huge coordinates do not reach the painter.
void Player::Fill(const QPainterPath& geom, const QTransform& t, QBrush brush, const QTransform& brushToDevice) {
    p_.setPen(Qt::NoPen);
    if (Reach(1).contains(t.mapRect(geom.controlPointRect()))) {
        // The painter applies t to the brush as well, so its inverse cancels that and the pattern
        // keeps its device scale.
        brush.setTransform(brushToDevice * t.inverted());
        p_.setTransform(t);
        p_.setBrush(brush);
        p_.drawPath(geom);
        return;
    }
    brush.setTransform(brushToDevice);
    p_.setTransform(QTransform());
    p_.setBrush(brush);
    p_.drawPath(ClipPolygons(geom.toSubpathPolygons(t), Reach(1), geom.fillRule()));
}

void Player::Stroke(const QPainterPath& geom, const QTransform& t, QPen pen) {
    // The root of the determinant averages uneven scales: width 3 under scales 4 and 1 gives 3 * 2
    // = 6 pixels.
    double width = pen.widthF() * std::sqrt(std::fabs(t.determinant()));
    // GDI never draws a line thinner than one pixel.
    if (!(width >= 1.0)) pen.setWidthF(0), width = 0;
    p_.setBrush(Qt::NoBrush);
    // Joins and caps reach at most a width beyond the line.
    if (width <= MaxPenWidth() && Reach(width + 2).contains(t.mapRect(geom.controlPointRect()))) {
        p_.setTransform(t);
        p_.setPen(pen);
        p_.drawPath(geom);
        return;
    }
    width = std::min(width, MaxPenWidth());
    // The points are already in device space here, so the pen needs its device width and an
    // identity transform.
    pen.setWidthF(width);
    p_.setTransform(QTransform());
    p_.setPen(pen);
    p_.drawPath(ClipLines(geom.toSubpathPolygons(t), Reach(width + 2)));
}

void Player::MoveTo(QPointF q) {
    dc.pos = q;
    if (inPath_) path_.moveTo(q);
}

void Player::LinesTo(const std::vector<QPointF>& pts) {
    if (pts.empty()) return;
    if (inPath_) {
        // Shapes added in between may have left the path elsewhere, so it goes back to dc.pos
        // before the line continues.
        if (path_.elementCount() == 0 || path_.currentPosition() != dc.pos) path_.moveTo(dc.pos);
        for (const QPointF& q : pts) path_.lineTo(q);
    } else {
        QPainterPath g(dc.pos);
        for (const QPointF& q : pts) g.lineTo(q);
        Draw(g, false, true);
    }
    dc.pos = pts.back();
}

void Player::BeziersTo(const std::vector<QPointF>& pts) {
    QPainterPath g(dc.pos);
    // Curves take three points each; with 8 points the first 6 are used and dc.pos ends on the
    // sixth.
    size_t n = pts.size() / 3 * 3;
    for (size_t i = 0; i < n; i += 3) g.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    if (n == 0) return;
    if (inPath_) {
        if (path_.elementCount() == 0 || path_.currentPosition() != dc.pos) path_.moveTo(dc.pos);
        // Continues the current subpath, so that CloseFigure can close the whole outline.
        path_.connectPath(g);
    } else {
        Draw(g, false, true);
    }
    dc.pos = pts[n - 1];
}

// Has its own starting point and leaves dc.pos alone, unlike LinesTo.
void Player::Polyline(const std::vector<QPointF>& pts) {
    if (pts.size() < 2) return;
    QPainterPath g(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i]);
    Shape(g, false);
}

void Player::Bezier(const std::vector<QPointF>& pts) {
    if (pts.size() < 4) return;
    QPainterPath g(pts[0]);
    // The first point starts the curve and left-over points are dropped: with 6 points one curve
    // is drawn from the first 4.
    for (size_t i = 1; i + 2 < pts.size(); i += 3) g.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    Shape(g, false);
}

void Player::Polygons(const std::vector<std::vector<QPointF>>& polys) {
    QPainterPath g;
    for (const auto& pts : polys) {
        if (pts.size() < 2) continue;
        g.moveTo(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i]);
        g.closeSubpath();
    }
    Shape(g, true);
}

void Player::Rect(QRectF r) {
    QPainterPath g;
    g.addRect(r.normalized());
    Shape(g, true);
}

void Player::Ellipse(QRectF r) {
    QPainterPath g;
    g.addEllipse(r.normalized());
    Shape(g, true);
}

void Player::RoundRect(QRectF r, double cw, double ch) {
    QPainterPath g;
    g.addRoundedRect(r.normalized(), std::fabs(cw) / 2, std::fabs(ch) / 2);
    Shape(g, true);
}

void Player::Arc(QRectF box, QPointF from, QPointF to, ArcKind kind) {
    box = box.normalized();
    double rx = box.width() / 2, ry = box.height() / 2;
    // An empty box has no angles and would divide by zero below.
    if (rx <= 0 || ry <= 0) return;
    QPointF c = box.center();
    // Dividing by the radii turns the ellipse into a circle, and y is negated because Qt counts
    // angles anticlockwise with y pointing down.
    auto angle = [&](QPointF q) { return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / M_PI; };
    double a0 = angle(from), sweep = angle(to) - a0;
    // Keeps the sweep above 0 and up to 360: from 90 to 0 degrees it is -90 + 360 = 270, and equal
    // ends give the full ellipse.
    if (sweep <= 0) sweep += 360;
    QPainterPath g;
    if (kind == kPie) {
        g.moveTo(c);
        g.arcTo(box, a0, sweep);
        g.closeSubpath();
        Shape(g, true);
        return;
    }
    g.arcMoveTo(box, a0);
    QPointF start = g.currentPosition();
    g.arcTo(box, a0, sweep);
    if (kind == kChord) {
        g.closeSubpath();
        Shape(g, true);
    } else if (kind == kArcTo) {
        // Joins the current position to the arc's start first; this line sets dc.pos to the start,
        // and the end replaces it afterwards.
        LinesTo({start});
        QPointF end = g.currentPosition();
        if (inPath_) path_.connectPath(g); else Draw(g, false, true);
        dc.pos = end;
    } else {
        Shape(g, false);
    }
}

void Player::BeginPath() {
    inPath_ = true;
    path_ = QPainterPath();
}

void Player::AbortPath() {
    inPath_ = false;
    path_ = QPainterPath();
}

void Player::CloseFigure() {
    if (inPath_) path_.closeSubpath();
}

void Player::PaintPath(bool fill, bool stroke) {
    // Nothing is painted while the path is still open. Once painted, the path is cleared, so a
    // second call has nothing left to draw.
    if (inPath_) return;
    Draw(path_, fill, stroke);
    path_ = QPainterPath();
}

void Player::SaveDc() {
    // Saves beyond the limit are dropped, which bounds the memory a file can claim.
    if (saved_.size() >= kMaxSavedStates) return;
    saved_.push_back(dc);
    p_.save();
}

void Player::RestoreDc(long long n) {
    long long depth = static_cast<long long>(saved_.size());
    // Negative n counts back from the newest state, positive n from the oldest: with 3 saved, -1
    // gives index 2 and 1 gives index 0.
    long long target = n < 0 ? depth + n : n - 1;
    if (target < 0 || target >= depth) return;
    dc = saved_[static_cast<size_t>(target)];
    // One restore for each state from the target up, matching the save made with each; the target
    // itself is removed too.
    for (long long i = depth; i > target; --i) p_.restore();
    saved_.resize(static_cast<size_t>(target));
}

void Player::Select(const Obj& o) {
    switch (o.kind) {
        case Obj::Pen: dc.pen = o.pen; break;
        case Obj::Brush: dc.brush = o.brush; break;
        case Obj::Font: dc.font = o.font; break;
        default: break;
    }
}

}  // namespace metafile
