// Enhanced metafiles (EMF): the header and the record chain, then the
// records by family.
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "metafile/bitmaps.h"
#include "metafile/player.h"
#include "metafile/players.h"
#include "metafile/records.h"
#include "os/sjis.h"

namespace metafile {

namespace {

QPointF Pt(const U_POINTL& p) { return QPointF(p.x, p.y); }
// The corners are taken as they stand, so a box may have negative width or height until it is
// normalized.
QRectF Box(const U_RECTL& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

template <class P>
std::vector<QPointF> EmfPoints(const Rec& r, uint64_t off, uint64_t count) {
    // The count comes from a 32-bit field, so the 64-bit byte length cannot wrap. The range is
    // asked for before the vector is allocated.
    const unsigned char* b = r.Bytes(off, count * sizeof(P));
    std::vector<QPointF> v(static_cast<size_t>(count));
    for (size_t i = 0; i < v.size(); ++i) {
        P q;
        // Copied out because the points in the record need not be aligned for P.
        std::memcpy(&q, b + i * sizeof(P), sizeof(P));
        v[i] = QPointF(q.x, q.y);
    }
    return v;
}

// nPolys, total count, the counts, then the points.
std::vector<std::vector<QPointF>> EmfPolys(const Rec& r, bool wide) {
    // The points start behind the array of counts: with n = 2 that is 32 + 8 = 40.
    uint64_t n = r.At<uint32_t>(24), total = r.At<uint32_t>(28), off = 32 + 4 * n;
    std::vector<std::vector<QPointF>> all;
    // The result is dropped; the call has the whole array of counts checked before the loop reads
    // from it.
    r.Bytes(32, 4 * n);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t c = r.At<uint32_t>(32 + 4 * i);
        if (c > total) Bad("a record is shorter than its contents");
        // The total is used up as polygons are read, so their sum cannot exceed it: with a total
        // of 10, counts of 4 and 7 fail at the second, as 6 remain.
        total -= c;
        all.push_back(wide ? EmfPoints<U_POINTL>(r, off, c) : EmfPoints<U_POINT16>(r, off, c));
        off += c * (wide ? sizeof(U_POINTL) : sizeof(U_POINT16));
    }
    return all;
}

// The DIB a bitmap record carries, by its offsets and sizes.
QImage EmfDib(const Rec& r, uint32_t usage, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
              long long maxPixels) {
    // Colour tables that index a palette are not handled; such a DIB comes back null, as does a
    // missing one.
    if (usage != U_DIB_RGB_COLORS || cbBmi == 0) return {};
    return DibImage(r.Bytes(offBmi, cbBmi), cbBmi, r.Bytes(offBits, cbBits), cbBits, maxPixels);
}

// Works on code units, so a surrogate pair passes through as two QChars. The length is in units,
// not bytes.
QString Utf16(const unsigned char* b, size_t chars) {
    QString s(static_cast<qsizetype>(chars), QChar());
    for (size_t i = 0; i < chars; ++i) s[static_cast<qsizetype>(i)] = QChar(Le16(b + 2 * i));
    return s;
}

// The records of one file played onto the canvas; each family's function
// says whether the record was one of its own.
class EmfPlay {
public:
    EmfPlay(Player& pl, long long maxPixels) : pl_(pl), maxPixels_(maxPixels) {}

    // The chain stops at the first family that returns true, so each one must return false for
    // types it does not handle. The last result is ignored, which means an unknown record is
    // skipped without an error.
    void Record(uint32_t type, const Rec& r) {
        State(type, r) || Shapes(type, r) || Paths(type, r) || Clips(type, r) || Text(type, r) || Bitmaps(type, r) ||
            Objects(type, r);
    }

private:
    bool State(uint32_t type, const Rec& r);
    bool Shapes(uint32_t type, const Rec& r);
    bool Paths(uint32_t type, const Rec& r);
    bool Clips(uint32_t type, const Rec& r);
    bool Text(uint32_t type, const Rec& r);
    bool Bitmaps(uint32_t type, const Rec& r);
    bool Objects(uint32_t type, const Rec& r);
    bool Fonts(uint32_t type, const Rec& r);
    void Stock(uint32_t i);

    // Held by reference, so the Player must outlive this object.
    Player& pl_;
    // Applies to each embedded bitmap on its own, not to their sum.
    long long maxPixels_;
    // Keyed by the handle the file chooses. A map makes a very large handle cost a single entry,
    // where an array would have to grow to reach it.
    std::map<uint32_t, Obj> objects_;
};

// Mapping, colours, modes, the world transform and saved states.
bool EmfPlay::State(uint32_t type, const Rec& r) {
    Dc& dc = pl_.dc;
    switch (type) {
        // Offsets count from the start of the record, so the first parameter sits at 8, behind
        // type and size.
        case U_EMR_SETWINDOWEXTEX: dc.winExt = Pt(r.At<U_POINTL>(8)); break;
        case U_EMR_SETWINDOWORGEX: dc.winOrg = Pt(r.At<U_POINTL>(8)); break;
        case U_EMR_SETVIEWPORTEXTEX: dc.vpExt = Pt(r.At<U_POINTL>(8)); break;
        case U_EMR_SETVIEWPORTORGEX: dc.vpOrg = Pt(r.At<U_POINTL>(8)); break;
        case U_EMR_SCALEVIEWPORTEXTEX:
        case U_EMR_SCALEWINDOWEXTEX: {
            auto s = r.Head<U_EMRSCALEWINDOWEXTEX>();
            // A zero denominator leaves both extents as they were.
            if (s.xDenom == 0 || s.yDenom == 0) break;
            // The two scale records share one layout and differ just in the extent they change.
            QPointF& e = type == U_EMR_SCALEWINDOWEXTEX ? dc.winExt : dc.vpExt;
            e = QPointF(e.x() * s.xNum / s.xDenom, e.y() * s.yNum / s.yDenom);
            break;
        }
        case U_EMR_SETMAPMODE: dc.mapMode = static_cast<int>(r.At<uint32_t>(8)); break;
        case U_EMR_SETBKMODE: dc.opaqueBk = r.At<uint32_t>(8) == U_OPAQUE; break;
        case U_EMR_SETPOLYFILLMODE: dc.fill = r.At<uint32_t>(8) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case U_EMR_SETTEXTALIGN: dc.textAlign = r.At<uint32_t>(8); break;
        case U_EMR_SETTEXTCOLOR: dc.textColor = Colour(r.At<U_COLORREF>(8)); break;
        case U_EMR_SETBKCOLOR: dc.bkColor = Colour(r.At<U_COLORREF>(8)); break;
        case U_EMR_SAVEDC: pl_.SaveDc(); break;
        case U_EMR_RESTOREDC: pl_.RestoreDc(r.At<int32_t>(8)); break;
        case U_EMR_SETWORLDTRANSFORM:
        case U_EMR_MODIFYWORLDTRANSFORM: {
            auto x = r.At<U_XFORM>(8);
            QTransform t(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
            // The set record has no mode field, so it is given the value of the branch that
            // replaces the matrix; the modify record has its mode behind the matrix.
            uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? 4 : r.At<uint32_t>(8 + sizeof(U_XFORM));
            if (mode == U_MWT_IDENTITY) dc.world = QTransform();
            else if (mode == U_MWT_LEFTMULTIPLY) dc.world = t * dc.world;
            else if (mode == U_MWT_RIGHTMULTIPLY) dc.world = dc.world * t;
            else if (mode == 4) dc.world = t;
            break;
        }
        default: return false;
    }
    return true;
}

// Lines, outlines and filled shapes.
bool EmfPlay::Shapes(uint32_t type, const Rec& r) {
    switch (type) {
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
            // The 16-bit variants are numbered above the 32-bit ones handled in this case group.
            bool wide = type < U_EMR_POLYBEZIER16;
            // Both groups list the shapes in the same order, so a shift maps one on the other:
            // POLYLINE16 is 87, and 87 - 85 + 2 = 4 is POLYLINE.
            uint32_t kind = wide ? type : type - U_EMR_POLYBEZIER16 + U_EMR_POLYBEZIER;
            uint32_t count = r.At<uint32_t>(24);
            auto pts = wide ? EmfPoints<U_POINTL>(r, 28, count) : EmfPoints<U_POINT16>(r, 28, count);
            if (kind == U_EMR_POLYGON) pl_.Polygons({pts});
            else if (kind == U_EMR_POLYLINE) pl_.Polyline(pts);
            else if (kind == U_EMR_POLYBEZIER) pl_.Bezier(pts);
            else if (kind == U_EMR_POLYLINETO) pl_.LinesTo(pts);
            else pl_.BeziersTo(pts);
            break;
        }
        case U_EMR_POLYPOLYGON:
        // The polygons go over together, so the fill rule sees them as one shape and an inner one
        // can form a hole.
        case U_EMR_POLYPOLYGON16: pl_.Polygons(EmfPolys(r, type == U_EMR_POLYPOLYGON)); break;
        case U_EMR_POLYPOLYLINE:
        case U_EMR_POLYPOLYLINE16:
            // Lines are drawn one by one, and neither joined to each other nor closed.
            for (const auto& line : EmfPolys(r, type == U_EMR_POLYPOLYLINE)) pl_.Polyline(line);
            break;
        case U_EMR_SETPIXELV: pl_.Pixel(Pt(r.At<U_POINTL>(8)), Colour(r.At<U_COLORREF>(16))); break;
        case U_EMR_MOVETOEX: pl_.MoveTo(Pt(r.At<U_POINTL>(8))); break;
        // Starts at the current position and moves it, so it depends on the MoveTo or line records
        // before it.
        case U_EMR_LINETO: pl_.LinesTo({Pt(r.At<U_POINTL>(8))}); break;
        case U_EMR_RECTANGLE: pl_.Rect(Box(r.At<U_RECTL>(8))); break;
        case U_EMR_ELLIPSE: pl_.Ellipse(Box(r.At<U_RECTL>(8))); break;
        case U_EMR_ROUNDRECT: {
            auto c = r.Head<U_EMRROUNDRECT>();
            // The corner is passed as the full size of its ellipse; RoundRect halves it into
            // radii.
            pl_.RoundRect(Box(c.rclBox), c.szlCorner.cx, c.szlCorner.cy);
            break;
        }
        case U_EMR_ARC:
        case U_EMR_CHORD:
        case U_EMR_PIE:
        case U_EMR_ARCTO: {
            // The four arc records share this layout; the type just decides how the ends are
            // joined.
            auto c = r.Head<U_EMRARC>();
            Player::ArcKind k = type == U_EMR_ARC ? Player::kArc
                                : type == U_EMR_CHORD ? Player::kChord
                                : type == U_EMR_PIE ? Player::kPie
                                                    : Player::kArcTo;
            pl_.Arc(Box(c.rclBox), Pt(c.ptlStart), Pt(c.ptlEnd), k);
            break;
        }
        default: return false;
    }
    return true;
}

// The type alone decides here, so the record's body stays unread, including any bounds it gives.
// Painting has an effect just after the path has been ended, since PaintPath returns while it is
// open.
bool EmfPlay::Paths(uint32_t type, const Rec&) {
    switch (type) {
        case U_EMR_BEGINPATH: pl_.BeginPath(); break;
        case U_EMR_ENDPATH: pl_.EndPath(); break;
        case U_EMR_ABORTPATH: pl_.AbortPath(); break;
        case U_EMR_CLOSEFIGURE: pl_.CloseFigure(); break;
        case U_EMR_FILLPATH: pl_.PaintPath(true, false); break;
        case U_EMR_STROKEPATH: pl_.PaintPath(false, true); break;
        case U_EMR_STROKEANDFILLPATH: pl_.PaintPath(true, true); break;
        default: return false;
    }
    return true;
}

// The first two forms pass a rectangle in logical units, while the region form below passes device
// rectangles.
bool EmfPlay::Clips(uint32_t type, const Rec& r) {
    switch (type) {
        case U_EMR_INTERSECTCLIPRECT: pl_.IntersectClip(Box(r.At<U_RECTL>(8))); return true;
        case U_EMR_EXCLUDECLIPRECT: pl_.ExcludeClip(Box(r.At<U_RECTL>(8))); return true;
        case U_EMR_EXTSELECTCLIPRGN: break;
        default: return false;
    }
    uint32_t cb = r.At<uint32_t>(8), mode = r.At<uint32_t>(12);
    // Without region data, copy mode removes the clip and any other mode leaves it alone.
    if (cb == 0) {
        if (mode == U_RGN_COPY) pl_.NoClip();
        return true;
    }
    // Modes other than copy and intersect keep the current clip.
    if (mode != U_RGN_COPY && mode != U_RGN_AND) return true;
    // The region data starts at 16 and holds its rectangle count 8 bytes in; the rectangles follow
    // its header.
    uint64_t count = r.At<uint32_t>(16 + 8);
    const unsigned char* b = r.Bytes(16 + sizeof(U_RGNDATAHEADER), count * sizeof(U_RECTL));
    std::vector<QRectF> rects;
    for (uint64_t i = 0; i < count; ++i) {
        U_RECTL q;
        std::memcpy(&q, b + i * sizeof(U_RECTL), sizeof q);
        rects.push_back(Box(q).normalized());
    }
    // In copy mode the rectangles replace the clip, in the other they are intersected with it.
    pl_.DeviceClip(rects, mode == U_RGN_AND);
    return true;
}

// The two types differ in how the string is stored: the W form counts 16-bit units, the A form
// counts bytes and is read as Shift-JIS, whatever font is selected.
bool EmfPlay::Text(uint32_t type, const Rec& r) {
    if (type != U_EMR_EXTTEXTOUTA && type != U_EMR_EXTTEXTOUTW) return false;
    // the text block follows the bounds, graphics mode and scales
    constexpr uint64_t t = 36;
    // With t = 36 the reference point is at 36, the character count at 44, the string's offset at
    // 48, the options at 52 and the rectangle at 56.
    U_POINTL ref = r.At<U_POINTL>(t);
    uint64_t chars = r.At<uint32_t>(t + 8), off = r.At<uint32_t>(t + 12);
    uint32_t opts = r.At<uint32_t>(t + 16);
    QRectF box;
    // The rectangle is read just when the flag does not say it is absent, as the bytes there may
    // then belong to something else.
    bool haveBox = !(opts & U_ETO_NO_RECT);
    if (haveBox) box = Box(r.At<U_RECTL>(t + 20));
    QString s = type == U_EMR_EXTTEXTOUTW
                    ? Utf16(r.Bytes(off, chars * 2), static_cast<size_t>(chars))
                    : QString::fromStdString(os::Utf8FromSjis(
                          std::string(reinterpret_cast<const char*>(r.Bytes(off, chars)), static_cast<size_t>(chars))));
    // A rectangle without the opaque flag is not passed on, so it neither paints a background nor
    // affects the text.
    pl_.Text(Pt(ref), s, haveBox && (opts & U_ETO_OPAQUE) ? &box : nullptr);
    return true;
}

// For a stretched DIB the source rectangle may need turning over first; the two blit records share
// one layout and may come without a source bitmap.
bool EmfPlay::Bitmaps(uint32_t type, const Rec& r) {
    if (type == U_EMR_STRETCHDIBITS) {
        auto c = r.Head<U_EMRSTRETCHDIBITS>();
        QImage img = EmfDib(r, c.iUsageSrc, c.offBmiSrc, c.cbBmiSrc, c.offBitsSrc, c.cbBitsSrc, maxPixels_);
        double sy = c.Src.y;
        // A bottom-up DIB counts its source rows from the bottom.
        if (!img.isNull() && c.cbBmiSrc >= 12 && r.At<int32_t>(static_cast<uint64_t>(c.offBmiSrc) + 8) > 0 &&
            r.At<uint32_t>(c.offBmiSrc) >= 40)
            sy = static_cast<double>(img.height()) - c.Src.y - c.cSrc.y;
        pl_.Blit(img, QRectF(c.Dest.x, c.Dest.y, c.cDest.x, c.cDest.y), QRectF(c.Src.x, sy, c.cSrc.x, c.cSrc.y));
        return true;
    }
    if (type != U_EMR_BITBLT && type != U_EMR_STRETCHBLT) return false;
    // The BITBLT record is shorter because it has no source extent, so its own size is the minimum
    // and cSrc must not be used for it.
    auto c = r.Head<U_EMRSTRETCHBLT>(type == U_EMR_BITBLT ? sizeof(U_EMRBITBLT) : sizeof(U_EMRSTRETCHBLT));
    QRectF dst(c.Dest.x, c.Dest.y, c.cDest.x, c.cDest.y);
    // With no source the raster operation works on the destination and the brush alone.
    if (c.cbBmiSrc == 0) {
        pl_.PatBlt(dst, c.dwRop);
        return true;
    }
    QImage img = EmfDib(r, c.iUsageSrc, c.offBmiSrc, c.cbBmiSrc, c.offBitsSrc, c.cbBitsSrc, maxPixels_);
    // A plain BITBLT does not scale, so the source has the size of the destination.
    QPointF srcExt = type == U_EMR_BITBLT ? QPointF(c.cDest.x, c.cDest.y) : Pt(c.cSrc);
    pl_.Blit(img, dst, QRectF(c.Src.x, c.Src.y, srcExt.x(), srcExt.y()));
    return true;
}

// Stock objects have fixed handles and do not live in objects_. They are written straight into the
// device state.
void EmfPlay::Stock(uint32_t i) {
    Dc& dc = pl_.dc;
    switch (i) {
        case U_WHITE_BRUSH: dc.brush = QBrush(Qt::white); break;
        case U_WHITE_BRUSH + 1: dc.brush = QBrush(QColor(192, 192, 192)); break;
        case U_WHITE_BRUSH + 2: dc.brush = QBrush(QColor(128, 128, 128)); break;
        case U_WHITE_BRUSH + 3: dc.brush = QBrush(QColor(64, 64, 64)); break;
        case U_BLACK_BRUSH: dc.brush = QBrush(Qt::black); break;
        case U_NULL_BRUSH: dc.brush = Qt::NoBrush; break;
        // Width 0 makes a hairline that stays one pixel wide at any scale.
        case U_WHITE_BRUSH + 6: dc.pen = MakePen(0, 0, Qt::white); break;
        case U_BLACK_PEN: dc.pen = MakePen(0, 0, Qt::black); break;
        case U_NULL_PEN: dc.pen = QPen(Qt::NoPen); break;
        default:
            if (i >= U_WHITE_BRUSH + 10 && i <= U_WHITE_BRUSH + 17) dc.font = LogFont();
            break;
    }
}

// Pens and brushes made, any object chosen and deleted.
bool EmfPlay::Objects(uint32_t type, const Rec& r) {
    Obj o;
    uint32_t ih;
    switch (type) {
        case U_EMR_SELECTOBJECT: {
            uint32_t i = r.At<uint32_t>(8);
            // The flag bit separates stock handles from those made by the file. A handle that is
            // not in the table leaves the current selection unchanged.
            if (i & U_STOCK_OBJECT) Stock(i);
            else if (auto it = objects_.find(i); it != objects_.end()) pl_.Select(it->second);
            return true;
        }
        // Selecting copies the object into the device state, so one deleted while selected goes on
        // being used until another is chosen.
        case U_EMR_DELETEOBJECT: objects_.erase(r.At<uint32_t>(8)); return true;
        case U_EMR_CREATEPEN: {
            auto c = r.Head<U_EMRCREATEPEN>();
            // The width is stored as a point, of which x is the part used.
            o.kind = Obj::Pen, o.pen = MakePen(c.lopn.lopnStyle, c.lopn.lopnWidth.x, Colour(c.lopn.lopnColor));
            ih = c.ihPen;
            break;
        }
        case U_EMR_EXTCREATEPEN: {
            // The structure ends in dash entries that a record may leave out, so the minimum
            // length stops in front of them.
            auto c = r.Head<U_EMREXTCREATEPEN>(offsetof(U_EMREXTCREATEPEN, elp) + offsetof(U_EXTLOGPEN, elpStyleEntry));
            o.kind = Obj::Pen, o.pen = MakePen(c.elp.elpPenStyle, c.elp.elpWidth, Colour(c.elp.elpColor));
            // A null brush makes the pen invisible whatever its line style says.
            if (c.elp.elpBrushStyle == U_BS_NULL) o.pen = QPen(Qt::NoPen);
            ih = c.ihPen;
            break;
        }
        case U_EMR_CREATEBRUSHINDIRECT: {
            auto c = r.Head<U_EMRCREATEBRUSHINDIRECT>();
            o.kind = Obj::Brush, o.brush = MakeBrush(c.lb.lbStyle, Colour(c.lb.lbColor), c.lb.lbHatch);
            ih = c.ihBrush;
            break;
        }
        case U_EMR_CREATEMONOBRUSH:
        case U_EMR_CREATEDIBPATTERNBRUSHPT: {
            auto c = r.Head<U_EMRCREATEDIBPATTERNBRUSHPT>();
            QImage img = EmfDib(r, c.iUsage, c.offBmi, c.cbBmi, c.offBits, c.cbBits, maxPixels_);
            // An unreadable pattern becomes an empty brush, so shapes using it keep their outline
            // but get no fill.
            o.kind = Obj::Brush, o.brush = img.isNull() ? QBrush(Qt::NoBrush) : QBrush(img);
            ih = c.ihBrush;
            break;
        }
        // Fonts stores its own object, so this returns before the shared store below; ih is not
        // set on this path.
        default: return Fonts(type, r);
    }
    // A handle used again replaces the object it named before.
    objects_[ih] = o;
    return true;
}

bool EmfPlay::Fonts(uint32_t type, const Rec& r) {
    if (type != U_EMR_EXTCREATEFONTINDIRECTW) return false;
    // The font description follows the handle, which is at 8.
    auto lf = r.At<U_LOGFONT>(12);
    Obj o;
    o.kind = Obj::Font;
    o.font.height = lf.lfHeight;
    o.font.escapement = lf.lfEscapement;
    o.font.weight = lf.lfWeight;
    o.font.italic = lf.lfItalic, o.font.underline = lf.lfUnderline, o.font.strikeOut = lf.lfStrikeOut;
    // The name ends at the first zero or at the end of its array, so it needs no terminator when
    // it fills the array.
    size_t len = 0;
    while (len < U_LF_FACESIZE && lf.lfFaceName[len]) ++len;
    o.font.face = QString(static_cast<qsizetype>(len), QChar());
    for (size_t i = 0; i < len; ++i) o.font.face[static_cast<qsizetype>(i)] = QChar(lf.lfFaceName[i]);
    objects_[r.At<uint32_t>(8)] = o;
    return true;
}

// Checks the record chain up to the end record.
void WalkEmf(const unsigned char* d, size_t n) {
    for (size_t pos = 0;;) {
        // pos never exceeds n, as each step is checked against the remaining bytes, so this
        // subtraction cannot wrap.
        if (n - pos < 8) Bad(pos == n ? "the file ends before its end record" : "the file is cut off inside a record");
        uint32_t type = Le32(d + pos), size = Le32(d + pos + 4);
        // The minimum of 8 also makes the walk advance at each step; a size of 0 would loop for
        // ever.
        if (size < 8 || size % 4) Bad("a record has an impossible size");
        if (size > n - pos) Bad("a record runs past the end of the file");
        // Bytes behind the end record are not looked at.
        if (type == U_EMR_EOF) break;
        pos += size;
    }
}

}  // namespace

QImage PlayEmf(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    if (n < 8 || Le32(d) != U_EMR_HEADER) Bad("no enhanced metafile header");
    if (n < U_SIZE_EMRHEADER_MIN) Bad("the file is cut off inside its header");
    // The chain has not been checked yet, so the header's stated size is held to the bytes there
    // are.
    Rec head(d, std::min<size_t>(Le32(d + 4), n));
    // The shortest form of the header is accepted, so fields beyond that minimum must not be
    // relied on.
    U_EMRHEADER h = head.Head<U_EMRHEADER>(U_SIZE_EMRHEADER_MIN);
    if (h.dSignature != U_ENHMETA_SIGNATURE) Bad("no enhanced metafile signature");
    // Must come before drawing: a broken chain fails before the canvas is allocated, and the play
    // loop below reads sizes without checking them again.
    WalkEmf(d, n);

    // The frame (hundredths of a millimetre) sets the size; the reference
    // device's resolution maps the records' device units onto it.
    double pxX = kScreenPxPerMm, pxY = kScreenPxPerMm;
    // A device 1920 pixels and 508 mm wide gives about 3.78 pixels per mm. Without usable numbers
    // the screen's value stays.
    if (h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0) pxX = static_cast<double>(h.szlDevice.cx) / h.szlMillimeters.cx;
    if (h.szlDevice.cy > 0 && h.szlMillimeters.cy > 0) pxY = static_cast<double>(h.szlDevice.cy) / h.szlMillimeters.cy;
    QRectF ref;
    double w, hgt;
    double fw = static_cast<double>(h.rclFrame.right) - h.rclFrame.left;
    double fh = static_cast<double>(h.rclFrame.bottom) - h.rclFrame.top;
    if (fw > 0 && fh > 0) {
        ref = QRectF(h.rclFrame.left * pxX / 100, h.rclFrame.top * pxY / 100, fw * pxX / 100, fh * pxY / 100);
        // There are 2540 hundredths of a millimetre to the inch, so a frame 2540 wide becomes
        // kScreenDpi pixels.
        w = fw * kScreenDpi / 2540, hgt = fh * kScreenDpi / 2540;
    } else {
        // Bounds include their last pixel, hence the 1: from 0 to 99 is 100 wide. The subtraction
        // is done in double, where 32-bit extremes do not overflow.
        double bw = static_cast<double>(h.rclBounds.right) - h.rclBounds.left + 1;
        double bh = static_cast<double>(h.rclBounds.bottom) - h.rclBounds.top + 1;
        ref = QRectF(h.rclBounds.left, h.rclBounds.top, bw, bh);
        w = bw, hgt = bh;
    }
    QImage image = NewCanvas(w, hgt, maxPixels);
    // Uses the image's rounded size, not w and hgt, so the reference rectangle fills the canvas
    // exactly.
    QTransform out(image.width() / ref.width(), 0, 0, image.height() / ref.height(), 0, 0);
    // The shift is applied before the scale and brings the rectangle's top left corner to (0,0).
    out = QTransform::fromTranslate(-ref.x(), -ref.y()) * out;
    Player pl(image, out, pxX, maxPixels);
    EmfPlay play(pl, maxPixels);
    // Ends at the end record, which WalkEmf has shown to exist. The header passes through Record
    // like the others.
    for (size_t pos = 0;;) {
        uint32_t type = Le32(d + pos), size = Le32(d + pos + 4);
        if (type == U_EMR_EOF) return image;
        play.Record(type, Rec(d + pos, size));
        pos += size;
    }
}

// An EMF is known by the type of its first record; other input, including fewer than 4 bytes, goes
// to the WMF reader, which has to reject what it cannot read.
QImage Play(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 4 && Le32(d) == U_EMR_HEADER) return PlayEmf(bytes, maxPixels);
    return PlayWmf(bytes, maxPixels);
}

}  // namespace metafile
