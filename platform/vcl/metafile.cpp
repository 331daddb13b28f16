/*
 * Turns the bytes of a Windows metafile, old (WMF) or enhanced (EMF), into a bitmap that is
 * transparent where nothing is drawn. MetafileImage picks PlayWmf or PlayEmf by the first four
 * bytes; each checks the whole record chain, creates the canvas, then plays the records into a
 * Player. The Player holds the drawing state (Dc), maps logical units to pixels and paints with
 * Qt, cutting far-reaching shapes to the canvas. The play loops rely on the earlier walk for
 * record bounds, while Rec checks reads inside a record. Broken structure throws EInvalidGraphic;
 * a bitmap that cannot be decoded is left out.
 */
#include "vcl/metafile.h"

#include "vcl/controls.h"
#include "vcl/graphics.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <uemf.h>
#include <uwmf.h>

namespace {

// Structural faults end here, even in the middle of playing, so a broken file gives the caller an
// exception and not a half-drawn picture.
[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Metafile is not valid (" + why + ")"); }

constexpr double kScreenDpi = 96.0;
// 96 / 25.4 is about 3.78 pixels per millimetre. It scales a WMF's fixed-unit map modes and stands
// in when an EMF header has no device sizes.
constexpr double kScreenPxPerMm = kScreenDpi / 25.4;
// Glyphs beyond this are not worth rasterising for a logo.
constexpr double kMaxFontPx = 2000;
// Text below this height is not drawn: it would show as a smudge at best.
constexpr double kMinFontPx = 0.5;
// Saved drawing states kept at once; a save beyond them is ignored. Real
// pictures nest a handful; each level may hold a clip of the picture's size.
constexpr size_t kMaxSavedStates = 256;
// A compressed bitmap may unpack to at most this many pixels for each byte
// it carries, so a few bytes cannot claim a picture's worth of memory.
constexpr long long kPixelsPerPackedByte = 1024;
// Transforms beyond this scale or offset map every coordinate off any picture.
constexpr double kMaxTransformEntry = 1e12;

// One record, every read checked against its own size (itself checked
// against the file before the record is played).
class Rec {
public:
    // Keeps a pointer into the file's bytes without copying, so a Rec and the pointers from Bytes
    // are good only while that data lives.
    Rec(const unsigned char* p, size_t n) : p_(p), n_(n) {}
    size_t Size() const { return n_; }
    // off is compared before the subtraction, so n_ - off cannot wrap and off + len is not formed.
    // In a 20-byte record, offset 16 with length 4 passes and with length 8 fails; an offset above
    // 20 fails at the first test.
    bool Has(uint64_t off, uint64_t len) const { return off <= n_ && len <= n_ - off; }
    const unsigned char* Bytes(uint64_t off, uint64_t len) const {
        if (!Has(off, len)) Bad("a record is shorter than its contents");
        return p_ + off;
    }
    template <class T>
    T At(uint64_t off) const {
        // Copied out because a field may lie at an address that is not aligned for T.
        T v;
        std::memcpy(&v, Bytes(off, sizeof(T)), sizeof(T));
        return v;
    }
    // A record structure from the start; old writers leave off trailing fields.
    template <class T>
    T Head(size_t minSize = sizeof(T)) const {
        // minSize is the shortest record accepted, and fields beyond its end read as zero. If T
        // has 100 bytes and a 60-byte record is allowed, 60 bytes are copied and the last 40 stay
        // zero.
        if (n_ < minSize) Bad("a record is shorter than its contents");
        T v;
        std::memset(&v, 0, sizeof(T));
        std::memcpy(&v, p_, std::min(n_, sizeof(T)));
        return v;
    }
    // Parameters follow the 4-byte size and the 2-byte function number, so W(0) is at byte 6 and
    // W(3) at byte 12. W is signed, for coordinates and extents; UW is unsigned, for counts,
    // styles and flags.
    int16_t W(size_t i) const { return At<int16_t>(6 + 2 * i); }  // a WMF parameter
    uint16_t UW(size_t i) const { return At<uint16_t>(6 + 2 * i); }

private:
    const unsigned char* p_;
    size_t n_;
};

// The top byte needs the cast: as a plain int, a value of 0x80 or more shifted by 24 would reach
// the sign bit.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

QColor Colour(U_COLORREF c) { return QColor(c.Red, c.Green, c.Blue); }

// ---------------------------------------------------------------- bitmaps

// A DIB given as its info (header, masks, colour table) and its bits, read by
// Qt's BMP reader behind a file header. Null when it cannot be read.
QImage DibImage(const unsigned char* bmi, size_t bmiLen, const unsigned char* bits, size_t bitsLen, long long maxPixels) {
    // The 12-byte header has 16-bit sizes, those of 40 bytes or more have 32-bit ones, and the
    // header must lie wholly inside the info before its fields are read. A negative height marks
    // rows stored from the top, hence the absolute values in the size tests.
    if (bmiLen < 12) return {};
    uint32_t hs = Le32(bmi);
    long long w, h;
    uint32_t compression = U_BI_RGB, bpp;
    if (hs == 12) {
        w = Le16(bmi + 4), h = static_cast<int16_t>(Le16(bmi + 6)), bpp = Le16(bmi + 10);
    } else if (hs >= 40 && hs <= bmiLen) {
        w = static_cast<int32_t>(Le32(bmi + 4)), h = static_cast<int32_t>(Le32(bmi + 8)), bpp = Le16(bmi + 14);
        compression = Le32(bmi + 16);
    } else {
        return {};
    }
    // Both factors fit in 32 bits, so the product cannot overflow a long long. The limit holds
    // before memory is taken for the picture.
    if (w <= 0 || h == 0 || w * std::llabs(h) > maxPixels) return {};
    // Plain rows must all be there; packed ones unpack to a bounded size.
    if (compression == U_BI_RGB || compression == U_BI_BITFIELDS) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
        // Rows are padded to 32 bits: 10 pixels of 8 bits make 80 bits, (80 + 31) / 32 gives 3
        // words, so 12 bytes a row. Five such rows need 60 bytes of bits.
        long long stride = (w * bpp + 31) / 32 * 4;
        if (static_cast<long long>(bitsLen) < stride * std::llabs(h)) return {};
    } else if (w * std::llabs(h) > kPixelsPerPackedByte * static_cast<long long>(bitsLen)) {
        return {};
    }
    QByteArray file;
    if (compression == U_BI_JPEG || compression == U_BI_PNG) {
        // These two kinds carry a complete JPEG or PNG file as their bits, so no BMP header goes
        // in front.
        file = QByteArray(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsLen));
    } else {
        // The BMP file header has 14 bytes and a 32-bit size field, so a total that does not fit
        // is refused, not cut. The offset of the bits written below is 14 + bmiLen, which must
        // match the info appended after the header.
        uint64_t total = 14 + static_cast<uint64_t>(bmiLen) + bitsLen;
        if (total > 0xFFFFFFFFu) return {};
        file.reserve(static_cast<qsizetype>(total));
        auto put32 = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i) file.append(static_cast<char>(v >> (8 * i) & 0xFF));
        };
        file.append("BM");
        put32(static_cast<uint32_t>(total));
        put32(0);
        put32(static_cast<uint32_t>(14 + bmiLen));
        file.append(reinterpret_cast<const char*>(bmi), static_cast<qsizetype>(bmiLen));
        file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsLen));
    }
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // An embedded JPEG or PNG states its own size, which need not agree with the DIB header tested
    // above, so the limit is applied again before the pixels are decoded.
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > maxPixels) return {};
    return reader.read();
}

// A packed DIB (info and bits in one run), as WMF records carry it.
QImage PackedDibImage(const unsigned char* d, size_t n, long long maxPixels) {
    // A packed DIB does not say where its bits begin, so the length of header, masks and colour
    // table is worked out. A 40-byte header at 8 bits per pixel with no colour count has 256
    // entries of 4 bytes, so the bits start at 40 + 1024 = 1064. After the 12-byte header the
    // entries have 3 bytes.
    if (n < 12) return {};
    uint32_t hs = Le32(d);
    if (hs != 12 && (hs < 40 || hs > n)) return {};
    uint64_t bpp = hs == 12 ? Le16(d + 10) : Le16(d + 14);
    uint64_t used = hs == 12 ? 0 : Le32(d + 32);
    uint32_t compression = hs == 12 ? U_BI_RGB : Le32(d + 16);
    uint64_t colours = used ? used : (bpp <= 8 ? 1ull << bpp : 0);
    // Only the 40-byte header is followed by three separate 4-byte masks; longer headers hold them
    // within their own size.
    uint64_t masks = hs == 40 && compression == U_BI_BITFIELDS ? 12 : 0;
    uint64_t info = hs + masks + colours * (hs == 12 ? 3 : 4);
    // The sum is formed in 64 bits, so a huge colour count cannot wrap round and pass this test.
    if (info > n) return {};
    return DibImage(d, static_cast<size_t>(info), d + info, n - static_cast<size_t>(info), maxPixels);
}

// ---------------------------------------------------------------- the player

struct LogFont {
    QString face;
    double height = 0;      // logical; below zero the character height, above it the cell height
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    double escapement = 0;  // tenths of a degree
};

// An entry of an object table; kind tells which member counts. Player::Select does nothing for
// Free, a deleted WMF slot, and for Other, an object that takes a slot but is not drawn with.
struct Obj {
    enum Kind { Free, Pen, Brush, Font, Other } kind = Free;
    QPen pen;
    QBrush brush;
    LogFont font;
};

// The drawing state that SaveDC keeps.
struct Dc {
    // Copied whole by SaveDc and RestoreDc, so state that a restore must bring back belongs here.
    // The clip is missing because the QPainter saves it itself.
    int mapMode = U_MM_TEXT;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    // Width 0 is the thinnest line: Stroke draws it one device pixel wide at any scale.
    QPen pen{QBrush(Qt::black), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
    QBrush brush{Qt::white};
    LogFont font;
    QColor textColor{Qt::black}, bkColor{Qt::white};
    bool opaqueBk = true;
    uint32_t textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    QPointF pos;
};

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

// style packs pattern, caps and joins into one word, each read through its own mask. Caps other
// than square and flat, and joins other than bevel and mitre, come out round.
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
            // The hatch number from the file is the index, so the order of the entries matters. A
            // number of 6 or more gives a solid fill in the same colour.
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        }
        default: return QBrush(colour);
    }
}

// ---------------------------------------------------------------- device-space clipping

// A transform whose entries are numbers of a sane size.
bool Sane(const QTransform& t) {
    // NaN would pass the size comparison, since comparing with NaN is false, so isfinite is needed
    // as well. Player's methods neither paint nor clip when the answer is false.
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        if (!std::isfinite(v) || std::fabs(v) > kMaxTransformEntry) return false;
    return true;
}

// Polygons cut to a rectangle, edge by edge (Sutherland-Hodgman). Inside the
// rectangle every point keeps its winding, so fills look the same there.
QPainterPath ClipPolygons(const QList<QPolygonF>& polys, const QRectF& box, Qt::FillRule rule) {
    // The points are in device space already. Each polygon goes through four cuts, one for each
    // side of box, the result of one being the input of the next. A rest of fewer than three
    // points has no area and is dropped.
    QPainterPath out;
    out.setFillRule(rule);
    auto cut = [](const QPolygonF& in, auto inside, auto cross) {
        QPolygonF res;
        for (qsizetype i = 0; i < in.size(); ++i) {
            // The modulo closes the polygon by pairing the last point with the first. For an empty
            // polygon the loop does not run, so there is no division by zero.
            QPointF a = in[i], b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) res << a;
            // cross is called only when a and b lie on different sides, so the difference that atX
            // or atY divides by is not zero. With the right side at x = 100, the edge from (90, 0)
            // to (110, 10) is cut at y = 0 + 10 * 10 / 20 = 5.
            if (ia != ib) res << cross(a, b);
        }
        return res;
    };
    for (QPolygonF poly : polys) {
        auto atX = [](double x) {
            return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
        };
        auto atY = [](double y) {
            return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
        };
        poly = cut(poly, [&](QPointF q) { return q.x() >= box.left(); }, atX(box.left()));
        poly = cut(poly, [&](QPointF q) { return q.x() <= box.right(); }, atX(box.right()));
        poly = cut(poly, [&](QPointF q) { return q.y() >= box.top(); }, atY(box.top()));
        poly = cut(poly, [&](QPointF q) { return q.y() <= box.bottom(); }, atY(box.bottom()));
        if (poly.size() >= 3) out.addPolygon(poly), out.closeSubpath();
    }
    return out;
}

// Open lines cut to a rectangle, segment by segment (Liang-Barsky).
QPainterPath ClipLines(const QList<QPolygonF>& lines, const QRectF& box) {
    QPainterPath out;
    for (const QPolygonF& line : lines) {
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            // t0 and t1 bound the part of a + d * t that is kept, and each side of the box narrows
            // them. For (-50, 10) to (150, 10) and a box from x = 0 to 100 and y = 0 to 100, the
            // left side gives t0 = 50 / 200 = 0.25 and the right side t1 = 150 / 200 = 0.75,
            // leaving (0, 10) to (100, 10).
            QPointF a = line[i], d = line[i + 1] - a;
            double t0 = 0, t1 = 1;
            auto edge = [&](double p, double q) {  // keeps the part where p * t <= q
                // A segment parallel to this side does not cross it, so it is kept or dropped
                // whole and nothing is divided by zero.
                if (p == 0) return q >= 0;
                double r = q / p;
                if (p < 0) t0 = std::max(t0, r);
                else t1 = std::min(t1, r);
                return t0 <= t1;
            };
            if (!edge(-d.x(), a.x() - box.left()) || !edge(d.x(), box.right() - a.x()) ||
                !edge(-d.y(), a.y() - box.top()) || !edge(d.y(), box.bottom() - a.y()))
                continue;
            QPointF from = a + d * t0, to = a + d * t1;
            // A new start is made only after a gap. Segments that still touch stay one line, so
            // the pen's joins are drawn between them.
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

class Player {
public:
    // The painter is opened on the caller's image, which must outlive the Player. out maps
    // reference-device units to canvas pixels: the identity for a WMF, the frame's shift and
    // scaling for an EMF. pxPerMm is the reference device's resolution and serves the fixed-unit
    // map modes.
    Player(QImage& image, const QTransform& out, double pxPerMm, long long maxPixels)
        : p_(&image), out_(out), pxPerMm_(pxPerMm), maxPixels_(maxPixels) {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        p_.setRenderHint(QPainter::SmoothPixmapTransform);
    }

    // A picture may end with saves that were not restored. They are unwound before p_ is
    // destroyed, since Qt expects save and restore calls to balance by the time painting ends.
    ~Player() {
        while (!saved_.empty()) p_.restore(), saved_.pop_back();
    }

    Dc dc;
    long long maxPixels() const { return maxPixels_; }

    // Logical units to the reference device, by the map mode.
    QTransform Page() const {
        // A coordinate becomes (x - winOrg) * s + vpOrg; the translation at the end is that
        // formula multiplied out. In the fixed-unit modes y points up, hence sy = -sx. At 3.78
        // pixels per millimetre, 100 units of U_MM_LOMETRIC, a tenth of a millimetre each, make
        // about 37.8 device units.
        double sx = 1, sy = 1;
        switch (dc.mapMode) {
            case U_MM_LOMETRIC: sx = pxPerMm_ / 10, sy = -sx; break;
            case U_MM_HIMETRIC: sx = pxPerMm_ / 100, sy = -sx; break;
            case U_MM_LOENGLISH: sx = pxPerMm_ * 25.4 / 100, sy = -sx; break;
            case U_MM_HIENGLISH: sx = pxPerMm_ * 25.4 / 1000, sy = -sx; break;
            case U_MM_TWIPS: sx = pxPerMm_ * 25.4 / 1440, sy = -sx; break;
            case U_MM_ISOTROPIC:
            case U_MM_ANISOTROPIC:
                // A zero window extent would be a division by zero, so the scale then stays at 1.
                if (dc.winExt.x() != 0 && dc.winExt.y() != 0) {
                    sx = dc.vpExt.x() / dc.winExt.x();
                    sy = dc.vpExt.y() / dc.winExt.y();
                    if (dc.mapMode == U_MM_ISOTROPIC) {
                        // Isotropic mapping uses the smaller scale on both axes but keeps each
                        // sign. A window of 100 x 100 on a viewport of 200 x -50 gives 2 and -0.5,
                        // which become 0.5 and -0.5.
                        double m = std::min(std::fabs(sx), std::fabs(sy));
                        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
                    }
                }
                break;
            default: break;
        }
        return QTransform(sx, 0, 0, sy, dc.vpOrg.x() - dc.winOrg.x() * sx, dc.vpOrg.y() - dc.winOrg.y() * sy);
    }
    // Qt applies the left factor first: the world transform, then the page mapping, then the way
    // onto the canvas. The order must stay, as these products do not commute.
    QTransform Full() const { return dc.world * Page() * out_; }

    // Shapes: drawn, or gathered while a path is open.
    void Shape(const QPainterPath& geom, bool fill) {
        // While a path is open the pieces are only collected, in logical units, and fill is not
        // looked at. Pen, brush and mapping are those in force when PaintPath draws them.
        if (inPath_) {
            path_.addPath(geom);
            return;
        }
        Draw(geom, fill, true);
    }
    void Draw(QPainterPath geom, bool fill, bool stroke) {
        geom.setFillRule(dc.fill);
        QTransform t = Full();
        if (!Sane(t)) return;
        // Patterns keep their device size, as GDI lays them.
        if (fill && dc.brush.style() != Qt::NoBrush) Fill(geom, t, dc.brush, QTransform());
        // Stroked after the fill, which would otherwise cover the inner half of the outline.
        if (stroke && dc.pen.style() != Qt::NoPen) Stroke(geom, t, dc.pen);
    }

    // The canvas with a margin around it: what may still show there.
    QRectF Reach(double margin) const {
        return QRectF(0, 0, p_.device()->width(), p_.device()->height()).adjusted(-margin, -margin, margin, margin);
    }
    // The widest pen worth drawing: wider ones cover the canvas all the same.
    double MaxPenWidth() const { return 4.0 * std::max(p_.device()->width(), p_.device()->height()) + 4; }

    // Qt's rasteriser walks a shape's whole outline, wherever it lies, so a
    // shape reaching far beyond the canvas is cut to it in device space first.
    // brushToDevice places a brush's pattern on the device.
    void Fill(const QPainterPath& geom, const QTransform& t, QBrush brush, const QTransform& brushToDevice) {
        p_.setPen(Qt::NoPen);
        // The plain route, for a shape that lies within the canvas and its margin. Qt applies the
        // painter's transform to the brush as well, so the brush gets the inverse of t, and on the
        // device brushToDevice alone remains.
        if (Reach(1).contains(t.mapRect(geom.controlPointRect()))) {
            brush.setTransform(brushToDevice * t.inverted());
            p_.setTransform(t);
            p_.setBrush(brush);
            p_.drawPath(geom);
            return;
        }
        // The cut outline is in device pixels, so the painter's transform is the identity and the
        // brush needs no inverse. The cut edges fall on the margin outside the canvas, where they
        // do not show.
        brush.setTransform(brushToDevice);
        p_.setTransform(QTransform());
        p_.setBrush(brush);
        p_.drawPath(ClipPolygons(geom.toSubpathPolygons(t), Reach(1), geom.fillRule()));
    }
    void Stroke(const QPainterPath& geom, const QTransform& t, QPen pen) {
        // The root of the determinant is the mean scale of the two axes: with scales 2 and 8, a
        // pen of width 3 counts as 3 * sqrt(16) = 12 pixels. On the plain route this only decides
        // the way, as the painter's transform widens the pen; on the other it becomes the pen's
        // width.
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
        // With the identity transform the pen takes its width in device pixels. The margin grows
        // with the width, so that line ends made by the cut, caps included, lie off the canvas.
        width = std::min(width, MaxPenWidth());
        pen.setWidthF(width);
        p_.setTransform(QTransform());
        p_.setPen(pen);
        p_.drawPath(ClipLines(geom.toSubpathPolygons(t), Reach(width + 2)));
    }

    void MoveTo(QPointF q) {
        dc.pos = q;
        if (inPath_) path_.moveTo(q);
    }
    // Lines from the current position, which they move.
    void LinesTo(const std::vector<QPointF>& pts) {
        if (pts.empty()) return;
        if (inPath_) {
            // Figures added by Shape move the end of the path but not dc.pos, so the two can
            // differ. The line must then open a new subpath at dc.pos, or it would run on from the
            // last figure.
            if (path_.elementCount() == 0 || path_.currentPosition() != dc.pos) path_.moveTo(dc.pos);
            for (const QPointF& q : pts) path_.lineTo(q);
        } else {
            QPainterPath g(dc.pos);
            for (const QPointF& q : pts) g.lineTo(q);
            Draw(g, false, true);
        }
        dc.pos = pts.back();
    }
    void BeziersTo(const std::vector<QPointF>& pts) {
        QPainterPath g(dc.pos);
        // Three points make one curve, which starts where the one before ended. With 7 points n is
        // 6, so two curves are drawn, the seventh point is ignored and the sixth becomes the
        // current position.
        size_t n = pts.size() / 3 * 3;
        for (size_t i = 0; i < n; i += 3) g.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (n == 0) return;
        if (inPath_) {
            if (path_.elementCount() == 0 || path_.currentPosition() != dc.pos) path_.moveTo(dc.pos);
            path_.connectPath(g);
        } else {
            Draw(g, false, true);
        }
        dc.pos = pts[n - 1];
    }
    void Polyline(const std::vector<QPointF>& pts) {
        if (pts.size() < 2) return;
        QPainterPath g(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i]);
        Shape(g, false);
    }
    void Bezier(const std::vector<QPointF>& pts) {
        if (pts.size() < 4) return;
        // Unlike BeziersTo, this brings its own start and leaves dc.pos alone. 7 points give a
        // start and two curves; points short of a full three at the end are ignored.
        QPainterPath g(pts[0]);
        for (size_t i = 1; i + 2 < pts.size(); i += 3) g.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        Shape(g, false);
    }
    void Polygons(const std::vector<std::vector<QPointF>>& polys) {
        // The polygons form one path and are filled together, so a small one inside a large one
        // can leave a hole, as dc.fill decides. Drawn one by one they would cover each other.
        QPainterPath g;
        for (const auto& pts : polys) {
            if (pts.size() < 2) continue;
            g.moveTo(pts[0]);
            for (size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i]);
            g.closeSubpath();
        }
        Shape(g, true);
    }
    void Rect(QRectF r) {
        QPainterPath g;
        g.addRect(r.normalized());
        Shape(g, true);
    }
    void Ellipse(QRectF r) {
        QPainterPath g;
        g.addEllipse(r.normalized());
        Shape(g, true);
    }
    void RoundRect(QRectF r, double cw, double ch) {
        QPainterPath g;
        // The corner is given as the width and height of a whole ellipse, while Qt wants radii,
        // hence the halves.
        g.addRoundedRect(r.normalized(), std::fabs(cw) / 2, std::fabs(ch) / 2);
        Shape(g, true);
    }
    enum ArcKind { kArc, kChord, kPie, kArcTo };
    // GDI's arcs run counterclockwise between the rays through two points.
    void Arc(QRectF box, QPointF from, QPointF to, ArcKind kind) {
        box = box.normalized();
        double rx = box.width() / 2, ry = box.height() / 2;
        if (rx <= 0 || ry <= 0) return;
        QPointF c = box.center();
        // Dividing by the radii turns the ellipse into a circle, which is how Qt measures arc
        // angles; y is negated because it grows downwards.
        auto angle = [&](QPointF q) { return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / M_PI; };
        double a0 = angle(from), sweep = angle(to) - a0;
        // Makes the sweep counterclockwise, above 0 and up to 360. From the right (0) to the top
        // (90) it is 90; from the top to the right it is -90 + 360 = 270. Equal rays give a full
        // turn.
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
            // This kind first draws a line from the current position to the start of the arc, and
            // afterwards the current position is the arc's end. start had to be taken before arcTo
            // moved the position of g.
            LinesTo({start});
            QPointF end = g.currentPosition();
            if (inPath_) path_.connectPath(g); else Draw(g, false, true);
            dc.pos = end;
        } else {
            Shape(g, false);
        }
    }

    void BeginPath() {
        inPath_ = true;
        path_ = QPainterPath();
    }
    // The collected path stays in path_ until PaintPath uses it up or BeginPath or AbortPath
    // clears it.
    void EndPath() { inPath_ = false; }
    void AbortPath() {
        inPath_ = false;
        path_ = QPainterPath();
    }
    void CloseFigure() {
        if (inPath_) path_.closeSubpath();
    }
    void PaintPath(bool fill, bool stroke) {
        // EndPath must come first; an open path is not painted. Painting empties the path, so a
        // second paint record has nothing to draw.
        if (inPath_) return;
        Draw(path_, fill, stroke);
        path_ = QPainterPath();
    }

    // ref and opaque are in logical units. opaque, when given, is painted in the background colour
    // even if s is empty, and it replaces the background cell that would otherwise be drawn behind
    // the text.
    void Text(QPointF ref, const QString& s, const QRectF* opaque) {
        if (inPath_) return;
        QTransform t = Full();
        if (!Sane(t)) return;
        if (opaque) Fill(RectPath(opaque->normalized()), t, dc.bkColor, QTransform());
        if (s.isEmpty()) return;
        // The lengths of the mapped unit vectors give the scales along x and y whatever the
        // rotation. With xs = 2 and ys = 3, a font height of -10 gives px = 30 and stretch = 2 /
        // 3: glyphs of 30 pixels, a third narrower than normal.
        double xs = std::hypot(t.m11(), t.m12()), ys = std::hypot(t.m21(), t.m22());
        const LogFont& f = dc.font;
        double px = f.height == 0 ? 16 : std::fabs(f.height) * ys;
        // Written as a negated test so that a NaN size is refused as well.
        if (!(px >= kMinFontPx && xs > 0)) return;
        QFont font(f.face);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(px, kMaxFontPx)))));
        font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight ? f.weight : 400, 1, 1000)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        // A positive height is the cell's, leading included.
        if (f.height >= 0) {
            // px is the wanted height of the whole cell, so the character size is scaled by px /
            // cell. If the font set to 20 pixels measures a cell of 25, the size becomes 20 * 20 /
            // 25 = 16.
            double cell = QFontMetricsF(font).height();
            if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(px * px / cell, kMaxFontPx)))));
        }
        QFontMetricsF fm(font);
        double width = fm.horizontalAdvance(s);
        double x = 0, base = 0;
        uint32_t a = dc.textAlign;
        // U_TA_CENTER contains the bit of U_TA_RIGHT, and U_TA_BASELINE that of U_TA_BOTTOM, so
        // the wider flags are compared whole before the single bits are tried. x and base count
        // from the reference point: a centred text 80 wide starts at -40.
        if ((a & U_TA_CENTER) == U_TA_CENTER) x = -width / 2;
        else if (a & U_TA_RIGHT) x = -width;
        if ((a & U_TA_BASELINE) == U_TA_BASELINE) base = 0;
        else if (a & U_TA_BOTTOM) base = -fm.descent();
        else base = fm.ascent();
        // Font units to the device: the glyphs stand upright at the reference
        // point, turned by the escapement and stretched as the mapping is.
        double stretch = xs / ys;
        // Applied from left to right: stretch, turn, then move to the mapped reference point. The
        // angle is negated because the escapement turns counterclockwise and Qt, with y downwards,
        // clockwise; 900 tenths become -90 degrees.
        QTransform place = QTransform::fromScale(stretch, 1) * QTransform().rotate(-f.escapement / 10.0) *
                           QTransform::fromTranslate(t.map(ref).x(), t.map(ref).y());
        QRectF cell(x, base - fm.ascent(), width, fm.ascent() + fm.descent());
        if (dc.opaqueBk && !opaque) Fill(RectPath(cell), place, dc.bkColor, QTransform());
        // Qt's glyph cache fails on glyphs stretched far out of shape, and
        // rasterises whole glyphs however far they reach: such text is drawn
        // as outlines, cut to the canvas.
        if (stretch >= 0.25 && stretch <= 4 && Reach(std::max(p_.device()->width(), p_.device()->height())).contains(place.mapRect(cell))) {
            p_.setTransform(place);
            p_.setFont(font);
            p_.setPen(dc.textColor);
            p_.drawText(QPointF(x, base), s);
            return;
        }
        QPainterPath glyphs;
        glyphs.addText(QPointF(x, base), font, s);
        Fill(glyphs, place, dc.textColor, QTransform());
    }

    // A bitmap's part src (pixels, from the top) into dst (logical, either
    // extent may be negative to mirror).
    void Blit(const QImage& img, QRectF dst, QRectF src) {
        if (img.isNull() || inPath_) return;
        // src is cut to the pixels that exist. If nothing is left, or dst has a zero extent, no
        // usable scale can be formed and nothing is drawn.
        src = src.intersected(QRectF(0, 0, img.width(), img.height()));
        if (src.width() <= 0 || src.height() <= 0 || dst.width() == 0 || dst.height() == 0) return;
        // Maps source pixels, counted from the corner of src, to dst. With dst at x = 100, 40 wide
        // to the left (-40), and src 20 wide, the scale is -2, so pixel 20 lands at 100 - 40 = 60,
        // mirrored.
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
        // A texture brush starts at the bitmap's own origin, not at the corner of src. Shape and
        // brush therefore share a transform that counts pixels from (0, 0); otherwise the picture
        // would shift by that corner.
        Fill(RectPath(src), pixels, QBrush(img), pixels);
    }
    void PatBlt(QRectF r, uint32_t rop) {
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

    void Pixel(QPointF q, QColor c) {
        if (inPath_) return;
        QTransform t = Full();
        if (!Sane(t)) return;
        // The dot is one device pixel at any scale, so only its position is mapped.
        QRectF px(t.map(q), QSizeF(1, 1));
        if (!Reach(1).contains(px)) return;
        p_.setTransform(QTransform());
        p_.fillRect(px, c);
    }

    // Clips are kept in device space, cut to the canvas.
    void IntersectClip(QRectF r) {
        QTransform t = Full();
        if (!Sane(t)) return;
        // Shifted or scaled, a rectangle stays upright and can be set as a clip rectangle; turned
        // or sheared it has to go through SetClip as a polygon. The first clip replaces, as there
        // is none yet to intersect with.
        if (t.type() <= QTransform::TxScale) {
            p_.setTransform(QTransform());
            p_.setClipRect(t.mapRect(r.normalized()).intersected(Reach(1)), p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            return;
        }
        SetClip(ClipPolygons(RectPath(r.normalized()).toSubpathPolygons(t), Reach(1), Qt::WindingFill), true);
    }
    void ExcludeClip(QRectF r) {
        QTransform t = Full();
        if (!Sane(t)) return;
        // The hole is cut with a margin of 2 and the area with a margin of 1, so a hole that runs
        // past the canvas oversteps the area's border and leaves no thin rim along a shared edge.
        QPainterPath hole = ClipPolygons(RectPath(r.normalized()).toSubpathPolygons(t), Reach(2), Qt::WindingFill);
        SetClip(RectPath(Reach(1)).subtracted(hole), true);
    }
    // Rectangles in reference-device units (EMF regions).
    void DeviceClip(const std::vector<QRectF>& rects, bool intersect) {
        QPainterPath g;
        g.setFillRule(Qt::WindingFill);
        for (const QRectF& r : rects) {
            QRectF d = out_.mapRect(r).intersected(Reach(1));
            if (!d.isEmpty()) g.addRect(d);
        }
        SetClip(g, intersect);
    }
    void SetClip(const QPainterPath& device, bool intersect) {
        // Clip paths arrive in device space, so the painter's transform is cleared first; Qt would
        // apply it to them. While clipping is off, an intersect request replaces, so the path
        // alone becomes the clip.
        p_.setTransform(QTransform());
        p_.setClipPath(device, intersect && p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    void NoClip() { p_.setClipping(false); }

    void SaveDc() {
        if (saved_.size() >= kMaxSavedStates) return;
        // State and painter are saved as a pair: RestoreDc takes the clip from the painter and the
        // rest from saved_, so the two stacks must keep the same depth.
        saved_.push_back(dc);
        p_.save();
    }
    // n below zero counts back from the last save; above zero it names a save.
    void RestoreDc(long long n) {
        long long depth = static_cast<long long>(saved_.size());
        // After three saves, -1 gives target 2, the last save, and one painter restore; 1 gives
        // target 0 and three restores. Saves from the target up are dropped, and a number that
        // names no save changes nothing.
        long long target = n < 0 ? depth + n : n - 1;
        if (target < 0 || target >= depth) return;
        dc = saved_[static_cast<size_t>(target)];
        for (long long i = depth; i > target; --i) p_.restore();
        saved_.resize(static_cast<size_t>(target));
    }

    // The object is copied into the state, so deleting or replacing its table entry afterwards
    // does not change what is drawn until another one is selected.
    void Select(const Obj& o) {
        switch (o.kind) {
            case Obj::Pen: dc.pen = o.pen; break;
            case Obj::Brush: dc.brush = o.brush; break;
            case Obj::Font: dc.font = o.font; break;
            default: break;
        }
    }

private:
    QPainter p_;
    QTransform out_;
    double pxPerMm_;
    long long maxPixels_;
    std::vector<Dc> saved_;
    bool inPath_ = false;
    QPainterPath path_;
};

QImage NewCanvas(double w, double h, long long maxPixels) {
    // The negated test refuses NaN too. From 0.5 on a side rounds to at least 1, so the canvas is
    // not empty, and the side limit is tested before the rounded product is formed.
    if (!(w >= 0.5 && h >= 0.5)) Bad("the picture has no size");
    if (w > 32767 || h > 32767 || std::llround(w) * std::llround(h) > maxPixels)
        throw EInvalidGraphic("Picture too large (" + std::to_string(std::llround(w)) + " x " +
                              std::to_string(std::llround(h)) + ")");
    QImage image(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw EInvalidGraphic("Out of memory for the picture");
    // Qt leaves the memory of a new image uninitialised, so it must be filled before drawing
    // starts.
    image.fill(Qt::transparent);
    return image;
}

// ---------------------------------------------------------------- WMF

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// Checks the record chain up to the end record; returns where the records begin.
size_t WalkWmf(const unsigned char* d, size_t n, size_t first, QPointF* org, QPointF* ext) {
    // Runs before anything is drawn, so that the play loop can step from record to record without
    // tests of its own. org and ext get the first window origin and extent in the chain, and keep
    // their values when there is none.
    bool haveOrg = false, haveExt = false;
    size_t pos = first;
    for (;;) {
        if (n - pos < 6) Bad(pos == n ? "the file ends before its end record" : "the file is cut off inside a record");
        uint64_t words = Le32(d + pos);
        uint16_t func = Le16(d + pos + 4);
        // The size counts 16-bit words and includes the 3-word header. A size of 0 would hold the
        // walk in place for good.
        if (words < 3) Bad("a record is shorter than its header");
        if (words > (n - pos) / 2) Bad("a record runs past the end of the file");
        if (func == 0) break;
        if (words >= 5 && (func == 0x020B || func == 0x020C)) {
            // y is stored before x, so x is the second parameter, at byte 8.
            QPointF v(static_cast<int16_t>(Le16(d + pos + 8)), static_cast<int16_t>(Le16(d + pos + 6)));
            if (func == 0x020B && !haveOrg) *org = v, haveOrg = true;
            if (func == 0x020C && !haveExt) *ext = v, haveExt = true;
        }
        pos += static_cast<size_t>(words) * 2;
    }
    return first;
}

LogFont WmfFont(const Rec& r) {
    LogFont f;
    // Five 16-bit values come first (height, width, escapement, orientation, weight), then eight
    // single bytes, then the face name at byte 24. b starts at byte 6, so b[10] is byte 16, the
    // italic flag.
    f.height = r.W(0);
    f.escapement = r.W(2);
    f.weight = r.W(4);
    const unsigned char* b = r.Bytes(6, 18);
    f.italic = b[10], f.underline = b[11], f.strikeOut = b[12];
    std::string face;
    // The name ends at a zero byte, after 32 bytes or with the record, whichever comes first,
    // since the record may stop short of the full field.
    for (size_t i = 24; i < r.Size() && i < 24 + 32 && r.Bytes(i, 1)[0]; ++i) face += static_cast<char>(r.Bytes(i, 1)[0]);
    f.face = ToQ(face);
    return f;
}

QImage PlayWmf(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t pos = 0;
    bool placeable = n >= 4 && Le32(d) == kPlaceableKey;
    QPointF org, ext;
    double w = 0, h = 0;
    if (placeable) {
        if (n < 22) Bad("the file is cut off inside its header");
        int16_t left = static_cast<int16_t>(Le16(d + 6)), top = static_cast<int16_t>(Le16(d + 8));
        int16_t right = static_cast<int16_t>(Le16(d + 10)), bottom = static_cast<int16_t>(Le16(d + 12));
        // A zero would be a division by zero, so 1440 units to the inch are taken instead. At that
        // value a box 2880 units wide is 2 inches, so 192 pixels.
        double inch = Le16(d + 14) ? Le16(d + 14) : 1440;
        org = QPointF(left, top);
        ext = QPointF(right - left, bottom - top);
        w = std::fabs(ext.x()) * kScreenDpi / inch, h = std::fabs(ext.y()) * kScreenDpi / inch;
        pos = 22;
    }
    if (n - pos < 18) Bad(placeable ? "the file is cut off inside its header" : "no Windows metafile header");
    uint16_t type = Le16(d + pos), headerWords = Le16(d + pos + 2), version = Le16(d + pos + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        Bad("no Windows metafile header");
    pos += 18;
    if (placeable) {
        // The walk is needed for its checks; the header's box, not the records, gives the window
        // and the size here.
        QPointF unusedOrg, unusedExt;
        WalkWmf(d, n, pos, &unusedOrg, &unusedExt);
    } else {
        // Without the placeable header the window the records set gives the size.
        WalkWmf(d, n, pos, &org, &ext);
        // One window unit becomes one pixel. If the records set no window extent, both stay 0 and
        // NewCanvas throws.
        w = std::fabs(ext.x()), h = std::fabs(ext.y());
    }
    QImage image = NewCanvas(w, h, maxPixels);
    Player pl(image, QTransform(), kScreenPxPerMm, maxPixels);
    // The window covers the whole canvas until the records set another. Its extents keep their
    // signs: with left 1440 and right 0 on a canvas 96 wide the scale is -1 / 15, so x = 0 lands
    // at pixel 96.
    pl.dc.mapMode = U_MM_ANISOTROPIC;
    pl.dc.winOrg = org, pl.dc.winExt = ext;
    pl.dc.vpExt = QPointF(image.width(), image.height());
    // A new object takes the lowest free slot.
    std::vector<Obj> objects;
    // Sorted, so begin() is the lowest free slot. Records name objects by slot number alone: with
    // slots 0, 1 and 2 in use and 1 deleted, the next object must go into 1, or later selections
    // would pick the wrong one.
    std::set<size_t> freeSlots;
    auto create = [&](const Obj& o) {
        if (freeSlots.empty()) {
            objects.push_back(o);
        } else {
            objects[*freeSlots.begin()] = o;
            freeSlots.erase(freeSlots.begin());
        }
    };
    auto pt = [](const Rec& r, size_t i) { return QPointF(r.W(i + 1), r.W(i)); };  // y before x
    // The corners are stored as bottom, right, top, left, so the first corner is read from the
    // last two words.
    auto rect = [](const Rec& r, size_t i) { return QRectF(QPointF(r.W(i + 3), r.W(i + 2)), QPointF(r.W(i + 1), r.W(i))); };
    auto points = [](const Rec& r, uint64_t off, uint64_t count) {
        // The length is checked before the vector is made, so a false count cannot ask for more
        // memory than the record has points for.
        const unsigned char* b = r.Bytes(off, count * 4);
        std::vector<QPointF> v(static_cast<size_t>(count));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = QPointF(static_cast<int16_t>(Le16(b + 4 * i)), static_cast<int16_t>(Le16(b + 4 * i + 2)));
        return v;
    };
    auto colour = [](const Rec& r, uint64_t off) { return Colour(r.At<U_COLORREF>(off)); };
    auto blit = [&pl](const QImage& img, QPointF dst, QPointF dstExt, QPointF src, QPointF srcExt) {
        pl.Blit(img, QRectF(dst.x(), dst.y(), dstExt.x(), dstExt.y()), QRectF(src.x(), src.y(), srcExt.x(), srcExt.y()));
    };

    // No bounds test is needed here: WalkWmf has checked each size up to the end record, and that
    // record returns the image. Functions without a case are skipped.
    for (;;) {
        size_t words = Le32(d + pos);
        Rec r(d + pos, words * 2);
        uint16_t func = Le16(d + pos + 4);
        pos += words * 2;
        switch (func) {
            case 0x0000: return image;
            case 0x0201: pl.dc.bkColor = colour(r, 6); break;
            case 0x0102: pl.dc.opaqueBk = r.UW(0) == U_OPAQUE; break;
            case 0x0106: pl.dc.fill = r.UW(0) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
            case 0x0209: pl.dc.textColor = colour(r, 6); break;
            case 0x012E: pl.dc.textAlign = r.UW(0); break;
            case 0x020B: pl.dc.winOrg = pt(r, 0); break;
            case 0x020C: pl.dc.winExt = pt(r, 0); break;
            case 0x020D: pl.dc.vpOrg = pt(r, 0); break;
            case 0x020E: pl.dc.vpExt = pt(r, 0); break;
            case 0x020F: pl.dc.winOrg += pt(r, 0); break;
            case 0x0211: pl.dc.vpOrg += pt(r, 0); break;
            case 0x0410:
            case 0x0412: {
                // yDenom, yNum, xDenom, xNum
                if (r.W(0) == 0 || r.W(2) == 0) break;
                QPointF& e = func == 0x0410 ? pl.dc.winExt : pl.dc.vpExt;
                e = QPointF(e.x() * r.W(3) / r.W(2), e.y() * r.W(1) / r.W(0));
                break;
            }
            case 0x0214: pl.MoveTo(pt(r, 0)); break;
            case 0x0213: pl.LinesTo({pt(r, 0)}); break;
            case 0x041B: pl.Rect(rect(r, 0)); break;
            case 0x0418: pl.Ellipse(rect(r, 0)); break;
            case 0x061C: pl.RoundRect(rect(r, 2), r.W(1), r.W(0)); break;
            case 0x0817: pl.Arc(rect(r, 4), pt(r, 2), pt(r, 0), Player::kArc); break;
            case 0x0830: pl.Arc(rect(r, 4), pt(r, 2), pt(r, 0), Player::kChord); break;
            case 0x081A: pl.Arc(rect(r, 4), pt(r, 2), pt(r, 0), Player::kPie); break;
            case 0x0324: pl.Polygons({points(r, 8, r.UW(0))}); break;
            case 0x0325: pl.Polyline(points(r, 8, r.UW(0))); break;
            case 0x0538: {
                // The polygon count comes first, then a point count for each, then the points.
                // With 2 polygons the points start at byte 8 + 2 * 2 = 12, and off then moves on
                // by 4 bytes a point.
                uint64_t polys = r.UW(0), off = 8 + 2 * polys;
                std::vector<std::vector<QPointF>> all;
                for (uint64_t i = 0; i < polys; ++i) {
                    uint64_t count = r.UW(1 + static_cast<size_t>(i));
                    all.push_back(points(r, off, count));
                    off += 4 * count;
                }
                pl.Polygons(all);
                break;
            }
            case 0x041F: pl.Pixel(pt(r, 2), colour(r, 6)); break;
            case 0x061D: pl.PatBlt(QRectF(pt(r, 4), QSizeF(r.W(3), r.W(2))), r.At<uint32_t>(6)); break;
            case 0x0521: {
                // The text is padded to an even length and the position follows it, y first. A
                // text of 5 bytes takes 6, so y is at byte 14 and x at byte 16.
                uint64_t len = r.UW(0), padded = (len + 1) / 2 * 2;
                const unsigned char* s = r.Bytes(8, len);
                QPointF at(r.At<int16_t>(8 + padded + 2), r.At<int16_t>(8 + padded));
                pl.Text(at, ToQ(std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(len))), nullptr);
                break;
            }
            case 0x0A32: {
                QPointF at = pt(r, 0);
                uint64_t len = r.UW(2);
                uint16_t opts = r.UW(3);
                uint64_t off = 14;
                QRectF box;
                // The rectangle is stored only when one of these options is set; it takes 8 bytes,
                // so the text then starts at 22 and not at 14.
                bool haveBox = opts & (U_ETO_OPAQUE | U_ETO_CLIPPED);
                if (haveBox) {
                    box = QRectF(QPointF(r.W(4), r.W(5)), QPointF(r.W(6), r.W(7)));
                    off += 8;
                }
                const unsigned char* s = r.Bytes(off, len);
                QRectF opaqueBox = box;
                pl.Text(at, ToQ(std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(len))),
                        haveBox && (opts & U_ETO_OPAQUE) ? &opaqueBox : nullptr);
                break;
            }
            case 0x0940:
            case 0x0B41:
            case 0x0F43: {
                // DIBBITBLT, DIBSTRETCHBLT, STRETCHDIB: the parameters before the DIB,
                // which the first two leave out (with one more word) when they only paint.
                size_t fixed = func == 0x0940 ? 8 : func == 0x0B41 ? 10 : 11;
                uint32_t rop = r.At<uint32_t>(6);
                // For 0x0940 a record of 3 + 8 + 1 = 12 words has no bitmap, and its spare word
                // moves the destination fields up by one.
                bool noBitmap = func != 0x0F43 && words == 3 + fixed + 1;
                // Parameters are stored last to first, so counting down from xDest gives yDest,
                // width and height, and in the stretching records the source fields after them in
                // the same order.
                size_t k = noBitmap ? fixed : fixed - 1;  // index of xDest
                QPointF dst(r.W(k), r.W(k - 1));
                QPointF dstExt(r.W(k - 2), r.W(k - 3));
                if (noBitmap) {
                    pl.PatBlt(QRectF(dst.x(), dst.y(), dstExt.x(), dstExt.y()), rop);
                    break;
                }
                // Blit wants src from the top. In a bottom-up 0x0F43 bitmap 100 rows high, a
                // stored y of 10 with a source height of 20 becomes 100 - 10 - 20 = 70.
                QPointF src, srcExt;
                if (func == 0x0940) {
                    src = QPointF(r.W(3), r.W(2)), srcExt = dstExt;
                } else {
                    src = QPointF(r.W(k - 4), r.W(k - 5)), srcExt = QPointF(r.W(k - 6), r.W(k - 7));
                }
                uint64_t dibOff = 6 + 2 * fixed;
                if (func == 0x0F43 && r.UW(2) != U_DIB_RGB_COLORS) break;
                // Bytes(dibOff, 0) throws when the record ends before the DIB, so a wrapped Size()
                // - dibOff does not get into the call.
                QImage img = PackedDibImage(r.Bytes(dibOff, 0), r.Size() - dibOff, maxPixels);
                // A bottom-up DIB counts its source rows from the bottom.
                if (func == 0x0F43 && !img.isNull() && r.Size() - dibOff >= 12 && r.At<uint32_t>(dibOff) >= 40 &&
                    r.At<int32_t>(dibOff + 8) > 0)
                    src.setY(img.height() - src.y() - srcExt.y());
                blit(img, dst, dstExt, src, srcExt);
                break;
            }
            case 0x001E: pl.SaveDc(); break;
            case 0x0127: pl.RestoreDc(r.W(0)); break;
            case 0x0416: pl.IntersectClip(rect(r, 0)); break;
            case 0x0415: pl.ExcludeClip(rect(r, 0)); break;
            case 0x012D: {
                size_t i = r.UW(0);
                if (i < objects.size()) pl.Select(objects[i]);
                break;
            }
            case 0x01F0: {
                size_t i = r.UW(0);
                // The slot stays in the table and is marked free, so the numbers of the other
                // objects do not shift.
                if (i < objects.size()) objects[i] = Obj(), freeSlots.insert(i);
                break;
            }
            case 0x02FA: {
                Obj o;
                o.kind = Obj::Pen;
                o.pen = MakePen(r.UW(0), r.W(1), colour(r, 12));
                create(o);
                break;
            }
            case 0x02FC: {
                Obj o;
                o.kind = Obj::Brush;
                o.brush = MakeBrush(r.UW(0), colour(r, 8), r.UW(3));
                create(o);
                break;
            }
            case 0x02FB: {
                Obj o;
                o.kind = Obj::Font;
                o.font = WmfFont(r);
                create(o);
                break;
            }
            case 0x0142: {
                Obj o;
                o.kind = Obj::Brush;
                // If no bitmap can be read, the brush paints nothing but still takes its slot, so
                // that later slot numbers hold.
                o.brush = Qt::NoBrush;
                if (r.UW(0) != U_BS_PATTERN && r.UW(1) == U_DIB_RGB_COLORS) {
                    QImage img = PackedDibImage(r.Bytes(10, 0), r.Size() - 10, maxPixels);
                    if (!img.isNull()) o.brush = QBrush(img);
                }
                create(o);
                break;
            }
            case 0x00F7:
            case 0x01F9:
            case 0x02FD:
            case 0x06FE:
            case 0x06FF: {
                // Palettes, regions and bitmaps take a slot all the same.
                Obj o;
                o.kind = Obj::Other;
                create(o);
                break;
            }
            default: break;
        }
    }
}

// ---------------------------------------------------------------- EMF

QPointF Pt(const U_POINTL& p) { return QPointF(p.x, p.y); }
QRectF Box(const U_RECTL& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

template <class P>
std::vector<QPointF> EmfPoints(const Rec& r, uint64_t off, uint64_t count) {
    // count comes from a 32-bit field, so the product fits in 64 bits, and Bytes checks it before
    // the vector is allocated.
    const unsigned char* b = r.Bytes(off, count * sizeof(P));
    std::vector<QPointF> v(static_cast<size_t>(count));
    for (size_t i = 0; i < v.size(); ++i) {
        P q;
        std::memcpy(&q, b + i * sizeof(P), sizeof(P));
        v[i] = QPointF(q.x, q.y);
    }
    return v;
}

// The DIB a bitmap record carries, by its offsets and sizes.
QImage EmfDib(const Rec& r, uint32_t usage, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
              long long maxPixels) {
    // Gives a null image for colour tables that are not RGB values and for records without a
    // bitmap; Blit draws nothing for it.
    if (usage != U_DIB_RGB_COLORS || cbBmi == 0) return {};
    return DibImage(r.Bytes(offBmi, cbBmi), cbBmi, r.Bytes(offBits, cbBits), cbBits, maxPixels);
}

QString Utf16(const unsigned char* b, size_t chars) {
    QString s(static_cast<qsizetype>(chars), QChar());
    for (size_t i = 0; i < chars; ++i) s[static_cast<qsizetype>(i)] = QChar(Le16(b + 2 * i));
    return s;
}

QImage PlayEmf(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    if (n < 8 || Le32(d) != U_EMR_HEADER) Bad("no enhanced metafile header");
    if (n < U_SIZE_EMRHEADER_MIN) Bad("the file is cut off inside its header");
    // The header may claim more bytes than the file has. The walk below refuses that; until then
    // the size is capped so that reads stay inside the data. Fields missing from a shorter, older
    // header read as zero.
    Rec head(d, std::min<size_t>(Le32(d + 4), n));
    U_EMRHEADER h = head.Head<U_EMRHEADER>(U_SIZE_EMRHEADER_MIN);
    if (h.dSignature != U_ENHMETA_SIGNATURE) Bad("no enhanced metafile signature");

    // The counterpart of WalkWmf, with sizes in bytes. A size below 8 would not cover the type and
    // size fields, and 0 would hold the walk in place. Once it is through, the play loop can rely
    // on the record bounds and on an end record.
    for (size_t pos = 0;;) {
        if (n - pos < 8) Bad(pos == n ? "the file ends before its end record" : "the file is cut off inside a record");
        uint32_t type = Le32(d + pos), size = Le32(d + pos + 4);
        if (size < 8 || size % 4) Bad("a record has an impossible size");
        if (size > n - pos) Bad("a record runs past the end of the file");
        if (type == U_EMR_EOF) break;
        pos += size;
    }

    // The frame (hundredths of a millimetre) sets the size; the reference
    // device's resolution maps the records' device units onto it.
    double pxX = kScreenPxPerMm, pxY = kScreenPxPerMm;
    // Device pixels per millimetre, taken for each axis on its own: 1000 pixels over 250 mm give
    // 4. Without positive sizes the screen's value stays.
    if (h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0) pxX = static_cast<double>(h.szlDevice.cx) / h.szlMillimeters.cx;
    if (h.szlDevice.cy > 0 && h.szlMillimeters.cy > 0) pxY = static_cast<double>(h.szlDevice.cy) / h.szlMillimeters.cy;
    QRectF ref;
    double w, hgt;
    double fw = static_cast<double>(h.rclFrame.right) - h.rclFrame.left;
    double fh = static_cast<double>(h.rclFrame.bottom) - h.rclFrame.top;
    if (fw > 0 && fh > 0) {
        // ref is the frame in device units, w and hgt are the canvas in screen pixels. A frame
        // 2540 wide, 25.4 mm, at 4 pixels per millimetre is 101.6 units in ref and 96 pixels on
        // the canvas.
        ref = QRectF(h.rclFrame.left * pxX / 100, h.rclFrame.top * pxY / 100, fw * pxX / 100, fh * pxY / 100);
        w = fw * kScreenDpi / 2540, hgt = fh * kScreenDpi / 2540;
    } else {
        // Without a usable frame the bounds serve, one device unit to a pixel. They include their
        // last row and column, hence the + 1: 0 to 99 is 100 wide.
        double bw = static_cast<double>(h.rclBounds.right) - h.rclBounds.left + 1;
        double bh = static_cast<double>(h.rclBounds.bottom) - h.rclBounds.top + 1;
        ref = QRectF(h.rclBounds.left, h.rclBounds.top, bw, bh);
        w = bw, hgt = bh;
    }
    QImage image = NewCanvas(w, hgt, maxPixels);
    QTransform out(image.width() / ref.width(), 0, 0, image.height() / ref.height(), 0, 0);
    // The shift goes in front, so the corner of ref comes to (0, 0) before the scaling and lands
    // on the canvas corner.
    out = QTransform::fromTranslate(-ref.x(), -ref.y()) * out;
    Player pl(image, out, pxX, maxPixels);
    // Keyed by the handle each record states, so no slots need to be kept in order as for a WMF.
    // Creating under a handle in use replaces the object.
    std::map<uint32_t, Obj> objects;

    // Stock objects have no creation record, so they are set straight into the state. The numbers
    // 10 to 17 above U_WHITE_BRUSH fall back to the default LogFont; numbers not listed leave the
    // state as it is.
    auto stock = [&pl](uint32_t i) {
        switch (i) {
            case U_WHITE_BRUSH: pl.dc.brush = QBrush(Qt::white); break;
            case U_WHITE_BRUSH + 1: pl.dc.brush = QBrush(QColor(192, 192, 192)); break;
            case U_WHITE_BRUSH + 2: pl.dc.brush = QBrush(QColor(128, 128, 128)); break;
            case U_WHITE_BRUSH + 3: pl.dc.brush = QBrush(QColor(64, 64, 64)); break;
            case U_BLACK_BRUSH: pl.dc.brush = QBrush(Qt::black); break;
            case U_NULL_BRUSH: pl.dc.brush = Qt::NoBrush; break;
            case U_WHITE_BRUSH + 6: pl.dc.pen = MakePen(0, 0, Qt::white); break;
            case U_BLACK_PEN: pl.dc.pen = MakePen(0, 0, Qt::black); break;
            case U_NULL_PEN: pl.dc.pen = QPen(Qt::NoPen); break;
            default:
                if (i >= U_WHITE_BRUSH + 10 && i <= U_WHITE_BRUSH + 17) pl.dc.font = LogFont();
                break;
        }
    };
    auto polys = [](const Rec& r, bool wide) {
        // nPolys, total count, the counts, then the points
        uint64_t n = r.At<uint32_t>(24), total = r.At<uint32_t>(28), off = 32 + 4 * n;
        std::vector<std::vector<QPointF>> all;
        // Makes sure that all the counts lie in the record before the loop starts, which bounds n
        // by the record's size.
        r.Bytes(32, 4 * n);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t c = r.At<uint32_t>(32 + 4 * i);
            // total is what remains of the declared sum, so the polygons together cannot take more
            // points than the record announces.
            if (c > total) Bad("a record is shorter than its contents");
            total -= c;
            all.push_back(wide ? EmfPoints<U_POINTL>(r, off, c) : EmfPoints<U_POINT16>(r, off, c));
            off += c * (wide ? sizeof(U_POINTL) : sizeof(U_POINT16));
        }
        return all;
    };

    for (size_t pos = 0;;) {
        uint32_t type = Le32(d + pos), size = Le32(d + pos + 4);
        Rec r(d + pos, size);
        pos += size;
        switch (type) {
            case U_EMR_EOF: return image;
            case U_EMR_POLYBEZIER:
            case U_EMR_POLYGON:
            case U_EMR_POLYLINE:
            case U_EMR_POLYBEZIERTO:
            case U_EMR_POLYLINETO:
            case U_EMR_POLYBEZIER16:
            case U_EMR_POLYGON16:
            case U_EMR_POLYLINE16:
            case U_EMR_POLYBEZIERTO16:
            case U_EMR_POLYLINETO16: {
                // The 32-bit types and their 16-bit twins come in the same order, so taking away
                // the distance between the groups lets one chain of tests serve both. The count is
                // at byte 24, after the bounds, and the points at 28.
                bool wide = type < U_EMR_POLYBEZIER16;
                uint32_t kind = wide ? type : type - U_EMR_POLYBEZIER16 + U_EMR_POLYBEZIER;
                auto pts = wide ? EmfPoints<U_POINTL>(r, 28, r.At<uint32_t>(24)) : EmfPoints<U_POINT16>(r, 28, r.At<uint32_t>(24));
                if (kind == U_EMR_POLYGON) pl.Polygons({pts});
                else if (kind == U_EMR_POLYLINE) pl.Polyline(pts);
                else if (kind == U_EMR_POLYBEZIER) pl.Bezier(pts);
                else if (kind == U_EMR_POLYLINETO) pl.LinesTo(pts);
                else pl.BeziersTo(pts);
                break;
            }
            case U_EMR_POLYPOLYGON:
            case U_EMR_POLYPOLYGON16: pl.Polygons(polys(r, type == U_EMR_POLYPOLYGON)); break;
            case U_EMR_POLYPOLYLINE:
            case U_EMR_POLYPOLYLINE16:
                for (const auto& line : polys(r, type == U_EMR_POLYPOLYLINE)) pl.Polyline(line);
                break;
            case U_EMR_SETWINDOWEXTEX: pl.dc.winExt = Pt(r.At<U_POINTL>(8)); break;
            case U_EMR_SETWINDOWORGEX: pl.dc.winOrg = Pt(r.At<U_POINTL>(8)); break;
            case U_EMR_SETVIEWPORTEXTEX: pl.dc.vpExt = Pt(r.At<U_POINTL>(8)); break;
            case U_EMR_SETVIEWPORTORGEX: pl.dc.vpOrg = Pt(r.At<U_POINTL>(8)); break;
            case U_EMR_SCALEVIEWPORTEXTEX:
            case U_EMR_SCALEWINDOWEXTEX: {
                auto s = r.Head<U_EMRSCALEWINDOWEXTEX>();
                if (s.xDenom == 0 || s.yDenom == 0) break;
                QPointF& e = type == U_EMR_SCALEWINDOWEXTEX ? pl.dc.winExt : pl.dc.vpExt;
                e = QPointF(e.x() * s.xNum / s.xDenom, e.y() * s.yNum / s.yDenom);
                break;
            }
            case U_EMR_SETMAPMODE: pl.dc.mapMode = static_cast<int>(r.At<uint32_t>(8)); break;
            case U_EMR_SETBKMODE: pl.dc.opaqueBk = r.At<uint32_t>(8) == U_OPAQUE; break;
            case U_EMR_SETPOLYFILLMODE: pl.dc.fill = r.At<uint32_t>(8) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
            case U_EMR_SETTEXTALIGN: pl.dc.textAlign = r.At<uint32_t>(8); break;
            case U_EMR_SETTEXTCOLOR: pl.dc.textColor = Colour(r.At<U_COLORREF>(8)); break;
            case U_EMR_SETBKCOLOR: pl.dc.bkColor = Colour(r.At<U_COLORREF>(8)); break;
            case U_EMR_SETPIXELV: pl.Pixel(Pt(r.At<U_POINTL>(8)), Colour(r.At<U_COLORREF>(16))); break;
            case U_EMR_MOVETOEX: pl.MoveTo(Pt(r.At<U_POINTL>(8))); break;
            case U_EMR_LINETO: pl.LinesTo({Pt(r.At<U_POINTL>(8))}); break;
            case U_EMR_SAVEDC: pl.SaveDc(); break;
            case U_EMR_RESTOREDC: pl.RestoreDc(r.At<int32_t>(8)); break;
            case U_EMR_SETWORLDTRANSFORM:
            case U_EMR_MODIFYWORLDTRANSFORM: {
                auto x = r.At<U_XFORM>(8);
                QTransform t(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
                // A set record carries no mode, so it is given 4, the mode that replaces the world
                // transform.
                uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? 4 : r.At<uint32_t>(8 + sizeof(U_XFORM));
                // Left multiplication makes t act before the present world transform, right
                // multiplication after it.
                if (mode == U_MWT_IDENTITY) pl.dc.world = QTransform();
                else if (mode == U_MWT_LEFTMULTIPLY) pl.dc.world = t * pl.dc.world;
                else if (mode == U_MWT_RIGHTMULTIPLY) pl.dc.world = pl.dc.world * t;
                else if (mode == 4) pl.dc.world = t;
                break;
            }
            case U_EMR_SELECTOBJECT: {
                uint32_t i = r.At<uint32_t>(8);
                // A flag in the number tells stock objects from the file's own handles. A handle
                // that is not in the table changes nothing.
                if (i & U_STOCK_OBJECT) stock(i);
                else if (auto it = objects.find(i); it != objects.end()) pl.Select(it->second);
                break;
            }
            case U_EMR_DELETEOBJECT: objects.erase(r.At<uint32_t>(8)); break;
            case U_EMR_CREATEPEN: {
                auto c = r.Head<U_EMRCREATEPEN>();
                Obj o;
                o.kind = Obj::Pen;
                o.pen = MakePen(c.lopn.lopnStyle, c.lopn.lopnWidth.x, Colour(c.lopn.lopnColor));
                objects[c.ihPen] = o;
                break;
            }
            case U_EMR_EXTCREATEPEN: {
                // The style entries at the end are optional, so the record need only reach up to
                // them.
                auto c = r.Head<U_EMREXTCREATEPEN>(offsetof(U_EMREXTCREATEPEN, elp) + offsetof(U_EXTLOGPEN, elpStyleEntry));
                Obj o;
                o.kind = Obj::Pen;
                o.pen = MakePen(c.elp.elpPenStyle, c.elp.elpWidth, Colour(c.elp.elpColor));
                if (c.elp.elpBrushStyle == U_BS_NULL) o.pen = QPen(Qt::NoPen);
                objects[c.ihPen] = o;
                break;
            }
            case U_EMR_CREATEBRUSHINDIRECT: {
                auto c = r.Head<U_EMRCREATEBRUSHINDIRECT>();
                Obj o;
                o.kind = Obj::Brush;
                o.brush = MakeBrush(c.lb.lbStyle, Colour(c.lb.lbColor), c.lb.lbHatch);
                objects[c.ihBrush] = o;
                break;
            }
            case U_EMR_CREATEMONOBRUSH:
            case U_EMR_CREATEDIBPATTERNBRUSHPT: {
                auto c = r.Head<U_EMRCREATEDIBPATTERNBRUSHPT>();
                Obj o;
                o.kind = Obj::Brush;
                // Entered even when the bitmap cannot be read, as a brush that paints nothing;
                // without an entry, selecting the handle would leave the earlier brush in use.
                o.brush = Qt::NoBrush;
                QImage img = EmfDib(r, c.iUsage, c.offBmi, c.cbBmi, c.offBits, c.cbBits, maxPixels);
                if (!img.isNull()) o.brush = QBrush(img);
                objects[c.ihBrush] = o;
                break;
            }
            case U_EMR_EXTCREATEFONTINDIRECTW: {
                auto lf = r.At<U_LOGFONT>(12);
                Obj o;
                o.kind = Obj::Font;
                o.font.height = lf.lfHeight;
                o.font.escapement = lf.lfEscapement;
                o.font.weight = lf.lfWeight;
                o.font.italic = lf.lfItalic, o.font.underline = lf.lfUnderline, o.font.strikeOut = lf.lfStrikeOut;
                // A name that fills the whole field has no ending zero, hence the bound on the
                // length.
                size_t len = 0;
                while (len < U_LF_FACESIZE && lf.lfFaceName[len]) ++len;
                o.font.face = QString(static_cast<qsizetype>(len), QChar());
                for (size_t i = 0; i < len; ++i) o.font.face[static_cast<qsizetype>(i)] = QChar(lf.lfFaceName[i]);
                objects[r.At<uint32_t>(8)] = o;
                break;
            }
            case U_EMR_RECTANGLE: pl.Rect(Box(r.At<U_RECTL>(8))); break;
            case U_EMR_ELLIPSE: pl.Ellipse(Box(r.At<U_RECTL>(8))); break;
            case U_EMR_ROUNDRECT: {
                auto c = r.Head<U_EMRROUNDRECT>();
                pl.RoundRect(Box(c.rclBox), c.szlCorner.cx, c.szlCorner.cy);
                break;
            }
            case U_EMR_ARC:
            case U_EMR_CHORD:
            case U_EMR_PIE:
            case U_EMR_ARCTO: {
                auto c = r.Head<U_EMRARC>();
                Player::ArcKind k = type == U_EMR_ARC ? Player::kArc
                                    : type == U_EMR_CHORD ? Player::kChord
                                    : type == U_EMR_PIE ? Player::kPie
                                                        : Player::kArcTo;
                pl.Arc(Box(c.rclBox), Pt(c.ptlStart), Pt(c.ptlEnd), k);
                break;
            }
            case U_EMR_BEGINPATH: pl.BeginPath(); break;
            case U_EMR_ENDPATH: pl.EndPath(); break;
            case U_EMR_ABORTPATH: pl.AbortPath(); break;
            case U_EMR_CLOSEFIGURE: pl.CloseFigure(); break;
            case U_EMR_FILLPATH: pl.PaintPath(true, false); break;
            case U_EMR_STROKEPATH: pl.PaintPath(false, true); break;
            case U_EMR_STROKEANDFILLPATH: pl.PaintPath(true, true); break;
            case U_EMR_INTERSECTCLIPRECT: pl.IntersectClip(Box(r.At<U_RECTL>(8))); break;
            case U_EMR_EXCLUDECLIPRECT: pl.ExcludeClip(Box(r.At<U_RECTL>(8))); break;
            case U_EMR_EXTSELECTCLIPRGN: {
                uint32_t cb = r.At<uint32_t>(8), mode = r.At<uint32_t>(12);
                // Copying a region without data means no clip at all; in other modes an empty
                // region record is ignored.
                if (cb == 0) {
                    if (mode == U_RGN_COPY) pl.NoClip();
                    break;
                }
                if (mode != U_RGN_COPY && mode != U_RGN_AND) break;
                // The region data starts at byte 16 with a header of its own, whose rectangle
                // count lies 8 bytes in, and the rectangles follow that header. Bytes checks them
                // all at once before the first is read.
                uint64_t count = r.At<uint32_t>(16 + 8);
                const unsigned char* b = r.Bytes(16 + sizeof(U_RGNDATAHEADER), count * sizeof(U_RECTL));
                std::vector<QRectF> rects;
                for (uint64_t i = 0; i < count; ++i) {
                    U_RECTL q;
                    std::memcpy(&q, b + i * sizeof(U_RECTL), sizeof q);
                    rects.push_back(Box(q).normalized());
                }
                pl.DeviceClip(rects, mode == U_RGN_AND);
                break;
            }
            case U_EMR_EXTTEXTOUTA:
            case U_EMR_EXTTEXTOUTW: {
                // the text block follows the bounds, graphics mode and scales
                constexpr uint64_t t = 36;
                U_POINTL ref = r.At<U_POINTL>(t);
                // off counts from the start of the record. chars counts characters, so the wide
                // form needs twice as many bytes.
                uint64_t chars = r.At<uint32_t>(t + 8), off = r.At<uint32_t>(t + 12);
                uint32_t opts = r.At<uint32_t>(t + 16);
                QRectF box;
                bool haveBox = !(opts & U_ETO_NO_RECT);
                if (haveBox) box = Box(r.At<U_RECTL>(t + 20));
                QString s = type == U_EMR_EXTTEXTOUTW
                                ? Utf16(r.Bytes(off, chars * 2), static_cast<size_t>(chars))
                                : ToQ(std::string(reinterpret_cast<const char*>(r.Bytes(off, chars)), static_cast<size_t>(chars)));
                pl.Text(Pt(ref), s, haveBox && (opts & U_ETO_OPAQUE) ? &box : nullptr);
                break;
            }
            case U_EMR_STRETCHDIBITS: {
                auto c = r.Head<U_EMRSTRETCHDIBITS>();
                QImage img = EmfDib(r, c.iUsageSrc, c.offBmiSrc, c.cbBmiSrc, c.offBitsSrc, c.cbBitsSrc, maxPixels);
                // Blit wants rows from the top. A bottom-up bitmap 100 rows high with y = 10 and a
                // source height of 20 starts at row 100 - 10 - 20 = 70.
                double sy = c.Src.y;
                // A bottom-up DIB counts its source rows from the bottom.
                if (!img.isNull() && c.cbBmiSrc >= 12 && r.At<int32_t>(static_cast<uint64_t>(c.offBmiSrc) + 8) > 0 &&
                    r.At<uint32_t>(c.offBmiSrc) >= 40)
                    sy = static_cast<double>(img.height()) - c.Src.y - c.cSrc.y;
                pl.Blit(img, QRectF(c.Dest.x, c.Dest.y, c.cDest.x, c.cDest.y), QRectF(c.Src.x, sy, c.cSrc.x, c.cSrc.y));
                break;
            }
            case U_EMR_BITBLT:
            case U_EMR_STRETCHBLT: {
                // The shorter record lacks only the source extent at the end, so one structure
                // serves both. In a U_EMR_BITBLT the bytes at that place may belong to the bitmap,
                // so cSrc must not be used and srcExt takes the destination's size.
                auto c = r.Head<U_EMRSTRETCHBLT>(type == U_EMR_BITBLT ? sizeof(U_EMRBITBLT) : sizeof(U_EMRSTRETCHBLT));
                QRectF dst(c.Dest.x, c.Dest.y, c.cDest.x, c.cDest.y);
                // Without a bitmap the record only paints an area, with the brush or in black or
                // white as the raster operation says.
                if (c.cbBmiSrc == 0) {
                    pl.PatBlt(dst, c.dwRop);
                    break;
                }
                QImage img = EmfDib(r, c.iUsageSrc, c.offBmiSrc, c.cbBmiSrc, c.offBitsSrc, c.cbBitsSrc, maxPixels);
                QPointF srcExt = type == U_EMR_BITBLT ? QPointF(c.cDest.x, c.cDest.y) : Pt(c.cSrc);
                pl.Blit(img, dst, QRectF(c.Src.x, c.Src.y, srcExt.x(), srcExt.y()));
                break;
            }
            default: break;
        }
    }
}

}  // namespace

// An EMF starts with its header record's type, 1. A bare WMF may start with 1 too, but its header
// length of 9 lies in the same four bytes, which then read 0x00090001. Input shorter than four
// bytes goes to PlayWmf, which throws for it.
QImage MetafileImage(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 4 && Le32(d) == U_EMR_HEADER) return PlayEmf(bytes, maxPixels);
    return PlayWmf(bytes, maxPixels);
}
