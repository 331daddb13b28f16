// The drawing state of a metafile and the drawing itself: what both formats'
// records do to the picture.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <uemf.h>

namespace metafile {

struct LogFont {
    QString face;
    double height = 0;      // logical; below zero the character height, above it the cell height
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    double escapement = 0;  // tenths of a degree
};

struct Obj {
    enum Kind { Free, Pen, Brush, Font, Other } kind = Free;
    QPen pen;
    QBrush brush;
    LogFont font;
};

// The drawing state that SaveDC keeps.
struct Dc {
    int mapMode = U_MM_TEXT;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    QPen pen{QBrush(Qt::black), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
    QBrush brush{Qt::white};
    LogFont font;
    QColor textColor{Qt::black}, bkColor{Qt::white};
    bool opaqueBk = true;
    uint32_t textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    QPointF pos;
};

QPen MakePen(uint32_t style, double width, QColor colour);
QBrush MakeBrush(uint32_t style, QColor colour, uint32_t hatch);

// A transparent image of the picture's size; raises Error when it has none
// or is too large.
QImage NewCanvas(double w, double h, long long maxPixels);

class Player {
public:
    // out maps the reference device onto the image; pxPerMm is the reference
    // device's resolution, for the metric map modes.
    Player(QImage& image, const QTransform& out, double pxPerMm, long long maxPixels);
    ~Player();

    Dc dc;
    long long maxPixels() const { return maxPixels_; }

    // Logical units to the reference device, by the map mode.
    QTransform Page() const;
    QTransform Full() const { return dc.world * Page() * out_; }

    // Shapes: drawn, or gathered while a path is open.
    void Shape(const QPainterPath& geom, bool fill);
    void Draw(QPainterPath geom, bool fill, bool stroke);

    // The canvas with a margin around it: what may still show there.
    QRectF Reach(double margin) const;
    // The widest pen worth drawing: wider ones cover the canvas all the same.
    double MaxPenWidth() const { return 4.0 * std::max(p_.device()->width(), p_.device()->height()) + 4; }

    // Qt's rasteriser walks a shape's whole outline, wherever it lies, so a
    // shape reaching far beyond the canvas is cut to it in device space first.
    // brushToDevice places a brush's pattern on the device.
    void Fill(const QPainterPath& geom, const QTransform& t, QBrush brush, const QTransform& brushToDevice);
    void Stroke(const QPainterPath& geom, const QTransform& t, QPen pen);

    void MoveTo(QPointF q);
    // Lines from the current position, which they move.
    void LinesTo(const std::vector<QPointF>& pts);
    void BeziersTo(const std::vector<QPointF>& pts);
    void Polyline(const std::vector<QPointF>& pts);
    void Bezier(const std::vector<QPointF>& pts);
    void Polygons(const std::vector<std::vector<QPointF>>& polys);
    void Rect(QRectF r);
    void Ellipse(QRectF r);
    void RoundRect(QRectF r, double cw, double ch);
    enum ArcKind { kArc, kChord, kPie, kArcTo };
    // GDI's arcs run counterclockwise between the rays through two points.
    void Arc(QRectF box, QPointF from, QPointF to, ArcKind kind);

    void BeginPath();
    void EndPath() { inPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void PaintPath(bool fill, bool stroke);

    void Text(QPointF ref, const QString& s, const QRectF* opaque);

    // A bitmap's part src (pixels, from the top) into dst (logical, either
    // extent may be negative to mirror).
    void Blit(const QImage& img, QRectF dst, QRectF src);
    void PatBlt(QRectF r, uint32_t rop);

    void Pixel(QPointF q, QColor c);

    // Clips are kept in device space, cut to the canvas.
    void IntersectClip(QRectF r);
    void ExcludeClip(QRectF r);
    // Rectangles in reference-device units (EMF regions).
    void DeviceClip(const std::vector<QRectF>& rects, bool intersect);
    void SetClip(const QPainterPath& device, bool intersect);
    void NoClip() { p_.setClipping(false); }

    void SaveDc();
    // n below zero counts back from the last save; above zero it names a save.
    void RestoreDc(long long n);

    void Select(const Obj& o);

private:
    QPainter p_;
    QTransform out_;
    double pxPerMm_;
    long long maxPixels_;
    std::vector<Dc> saved_;
    bool inPath_ = false;
    QPainterPath path_;
    QSet<QString> faces_;  // the face names looked up so far
};

}  // namespace metafile
