// Windows metafiles (WMF), with or without the placeable header: the header
// and the record chain, then the records by family.
#include "metafile/players.h"

#include <cmath>
#include <set>
#include <vector>

#include <uwmf.h>

#include "metafile/bitmaps.h"
#include "metafile/player.h"
#include "metafile/records.h"
#include "os/sjis.h"

namespace metafile {

namespace {

// Plays a WMF picture into an image in two passes. PlayWmf reads the headers, then WalkWmf checks
// the record chain and finds the first window, which gives the size when there is no placeable
// header. Only then is the canvas made and each record handed to WmfPlay, whose family functions
// decode it and act on the Player; the Player's dc carries state from one record to the next, and
// WmfPlay keeps the object table. The second pass does not check the chain again, so it must
// follow the walk.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// Checks the record chain up to the end record; gives the first window
// origin and extent the records set.
void WalkWmf(const unsigned char* d, size_t n, size_t first, QPointF* org, QPointF* ext) {
    bool haveOrg = false, haveExt = false;
    for (size_t pos = first;;) {
        // The size checks below keep pos at or below n, so this subtraction cannot wrap.
        if (n - pos < 6) Bad(pos == n ? "the file ends before its end record" : "the file is cut off inside a record");
        uint64_t words = Le32(d + pos);
        uint16_t func = Le16(d + pos + 4);
        // Sizes count 16-bit words, header included: two for the size and one for the function. A
        // size of zero would also leave pos standing still for ever.
        if (words < 3) Bad("a record is shorter than its header");
        // Halving the remaining bytes, rather than doubling the size, keeps the comparison clear
        // of overflow.
        if (words > (n - pos) / 2) Bad("a record runs past the end of the file");
        if (func == 0) break;
        // Five words are the header and both parameters; a shorter record is passed over here,
        // since reading it could run past its end.
        if (words >= 5 && (func == 0x020B || func == 0x020C)) {
            QPointF v(static_cast<int16_t>(Le16(d + pos + 8)), static_cast<int16_t>(Le16(d + pos + 6)));
            if (func == 0x020B && !haveOrg) *org = v, haveOrg = true;
            if (func == 0x020C && !haveExt) *ext = v, haveExt = true;
        }
        pos += static_cast<size_t>(words) * 2;
    }
}

QString SjisText(const unsigned char* s, uint64_t len) {
    return QString::fromStdString(os::Utf8FromSjis(std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(len))));
}

// Reads the fixed 18 bytes after the record header, then the face name from byte 24. The words at
// index 1 and 3 are skipped.
LogFont WmfFont(const Rec& r) {
    LogFont f;
    f.height = r.W(0);
    f.escapement = r.W(2);
    f.weight = r.W(4);
    const unsigned char* b = r.Bytes(6, 18);
    f.italic = b[10], f.underline = b[11], f.strikeOut = b[12];
    // The name stops at a zero byte, at 32 bytes or at the end of the record, so an unterminated
    // name is accepted.
    size_t len = 0;
    while (24 + len < r.Size() && len < 32 && r.Bytes(24 + len, 1)[0]) ++len;
    f.face = SjisText(r.Bytes(24, len), len);
    return f;
}

QPointF Pt(const Rec& r, size_t i) { return QPointF(r.W(i + 1), r.W(i)); }  // y before x
// The words run bottom, right, top, left. The box is not normalised, so swapped corners give it
// negative extents.
QRectF Box(const Rec& r, size_t i) { return QRectF(QPointF(r.W(i + 3), r.W(i + 2)), QPointF(r.W(i + 1), r.W(i))); }
// Here x comes before y, unlike in Pt. Bytes checks the whole array before the vector is made, so
// a false count cannot claim memory beyond what the record backs.
std::vector<QPointF> Points(const Rec& r, uint64_t off, uint64_t count) {
    const unsigned char* b = r.Bytes(off, count * 4);
    std::vector<QPointF> v(static_cast<size_t>(count));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = QPointF(static_cast<int16_t>(Le16(b + 4 * i)), static_cast<int16_t>(Le16(b + 4 * i + 2)));
    return v;
}
QColor ColourAt(const Rec& r, uint64_t off) { return Colour(r.At<U_COLORREF>(off)); }

// The records of one file played onto the canvas; each family's function
// says whether the record was one of its own.
class WmfPlay {
public:
    WmfPlay(Player& pl, long long maxPixels) : pl_(pl), maxPixels_(maxPixels) {}

    // The chain stops at the first family that returns true, and a function none of them knows is
    // ignored. A record too short for its parameters raises Error and ends the playing.
    void Record(uint16_t func, const Rec& r) {
        State(func, r) || Shapes(func, r) || Text(func, r) || Bitmaps(func, r) || Objects(func, r);
    }

private:
    bool State(uint16_t func, const Rec& r);
    bool Shapes(uint16_t func, const Rec& r);
    bool Text(uint16_t func, const Rec& r);
    bool Bitmaps(uint16_t func, const Rec& r);
    bool Objects(uint16_t func, const Rec& r);
    // A new object takes the lowest free slot.
    void Create(const Obj& o);

    Player& pl_;
    long long maxPixels_;
    std::vector<Obj> objects_;
    // Kept ordered, so that begin() is the lowest free slot.
    std::set<size_t> freeSlots_;
};

// Mapping, colours, modes, saved states and clips.
bool WmfPlay::State(uint16_t func, const Rec& r) {
    Dc& dc = pl_.dc;
    switch (func) {
        case 0x0201: dc.bkColor = ColourAt(r, 6); break;
        case 0x0102: dc.opaqueBk = r.UW(0) == U_OPAQUE; break;
        case 0x0106: dc.fill = r.UW(0) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x0209: dc.textColor = ColourAt(r, 6); break;
        case 0x012E: dc.textAlign = r.UW(0); break;
        case 0x020B: dc.winOrg = Pt(r, 0); break;
        case 0x020C: dc.winExt = Pt(r, 0); break;
        case 0x020D: dc.vpOrg = Pt(r, 0); break;
        case 0x020E: dc.vpExt = Pt(r, 0); break;
        case 0x020F: dc.winOrg += Pt(r, 0); break;
        case 0x0211: dc.vpOrg += Pt(r, 0); break;
        case 0x0410:
        case 0x0412: {
            // yDenom, yNum, xDenom, xNum
            if (r.W(0) == 0 || r.W(2) == 0) break;
            QPointF& e = func == 0x0410 ? dc.winExt : dc.vpExt;
            // The old extent is a double, so the ratio is not truncated: 100 scaled by 1/3 gives
            // about 33.3. A zero denominator has already left both extents as they were.
            e = QPointF(e.x() * r.W(3) / r.W(2), e.y() * r.W(1) / r.W(0));
            break;
        }
        case 0x001E: pl_.SaveDc(); break;
        case 0x0127: pl_.RestoreDc(r.W(0)); break;
        case 0x0416: pl_.IntersectClip(Box(r, 0)); break;
        case 0x0415: pl_.ExcludeClip(Box(r, 0)); break;
        default: return false;
    }
    return true;
}

// Lines, outlines and filled shapes.
bool WmfPlay::Shapes(uint16_t func, const Rec& r) {
    switch (func) {
        case 0x0214: pl_.MoveTo(Pt(r, 0)); break;
        case 0x0213: pl_.LinesTo({Pt(r, 0)}); break;
        case 0x041B: pl_.Rect(Box(r, 0)); break;
        case 0x0418: pl_.Ellipse(Box(r, 0)); break;
        case 0x061C: pl_.RoundRect(Box(r, 2), r.W(1), r.W(0)); break;
        // Parameters are stored last first: the end point, the start point, then the box.
        case 0x0817: pl_.Arc(Box(r, 4), Pt(r, 2), Pt(r, 0), Player::kArc); break;
        case 0x0830: pl_.Arc(Box(r, 4), Pt(r, 2), Pt(r, 0), Player::kChord); break;
        case 0x081A: pl_.Arc(Box(r, 4), Pt(r, 2), Pt(r, 0), Player::kPie); break;
        case 0x0324: pl_.Polygons({Points(r, 8, r.UW(0))}); break;
        case 0x0325: pl_.Polyline(Points(r, 8, r.UW(0))); break;
        case 0x0538: {
            // The point counts start at byte 8 and the points follow them. Two polygons of 3 and 4
            // points begin at bytes 12 and 24.
            uint64_t polys = r.UW(0), off = 8 + 2 * polys;
            std::vector<std::vector<QPointF>> all;
            for (uint64_t i = 0; i < polys; ++i) {
                uint64_t count = r.UW(1 + static_cast<size_t>(i));
                all.push_back(Points(r, off, count));
                off += 4 * count;
            }
            pl_.Polygons(all);
            break;
        }
        // The colour fills words 0 and 1, which puts the point at word 2.
        case 0x041F: pl_.Pixel(Pt(r, 2), ColourAt(r, 6)); break;
        default: return false;
    }
    return true;
}

bool WmfPlay::Text(uint16_t func, const Rec& r) {
    if (func == 0x0521) {  // TEXTOUT: the text, then where
        // The text is padded to a whole word: 5 bytes take 6, so y is at byte 14 and x at byte 16.
        uint64_t len = r.UW(0), padded = (len + 1) / 2 * 2;
        const unsigned char* s = r.Bytes(8, len);
        QPointF at(r.At<int16_t>(8 + padded + 2), r.At<int16_t>(8 + padded));
        pl_.Text(at, SjisText(s, len), nullptr);
        return true;
    }
    if (func != 0x0A32) return false;
    // EXTTEXTOUT: where, the length and options, a box when the options name one, the text
    QPointF at = Pt(r, 0);
    uint64_t len = r.UW(2);
    uint16_t opts = r.UW(3);
    uint64_t off = 14;
    QRectF box;
    // Either option puts a box of four words before the text, moving its start from byte 14 to 22.
    bool haveBox = opts & (U_ETO_OPAQUE | U_ETO_CLIPPED);
    if (haveBox) {
        box = QRectF(QPointF(r.W(4), r.W(5)), QPointF(r.W(6), r.W(7)));
        off += 8;
    }
    pl_.Text(at, SjisText(r.Bytes(off, len), len), haveBox && (opts & U_ETO_OPAQUE) ? &box : nullptr);
    return true;
}

// Bitmaps and pattern fills of rectangles.
bool WmfPlay::Bitmaps(uint16_t func, const Rec& r) {
    if (func == 0x061D) {  // PATBLT
        pl_.PatBlt(QRectF(Pt(r, 4), QSizeF(r.W(3), r.W(2))), r.At<uint32_t>(6));
        return true;
    }
    if (func != 0x0940 && func != 0x0B41 && func != 0x0F43) return false;
    // DIBBITBLT, DIBSTRETCHBLT, STRETCHDIB: the parameters before the DIB,
    // which the first two leave out (with one more word) when they only paint.
    size_t fixed = func == 0x0940 ? 8 : func == 0x0B41 ? 10 : 11;
    uint32_t rop = r.At<uint32_t>(6);
    // The paint-only form is recognised by its length alone: three header words, the fixed ones
    // and one more. For DIBBITBLT that is 12 words.
    bool noBitmap = func != 0x0F43 && r.Size() / 2 == 3 + fixed + 1;
    size_t k = noBitmap ? fixed : fixed - 1;  // index of xDest
    QRectF dst(QPointF(r.W(k), r.W(k - 1)), QSizeF(r.W(k - 2), r.W(k - 3)));
    if (noBitmap) {
        pl_.PatBlt(dst, rop);
        return true;
    }
    // DIBBITBLT does not scale and carries no source extent, so it borrows the destination's.
    QRectF src = func == 0x0940 ? QRectF(QPointF(r.W(3), r.W(2)), dst.size())
                                : QRectF(QPointF(r.W(k - 4), r.W(k - 5)), QSizeF(r.W(k - 6), r.W(k - 7)));
    uint64_t dibOff = 6 + 2 * fixed;
    if (func == 0x0F43 && r.UW(2) != U_DIB_RGB_COLORS) return true;
    // The zero-length Bytes call raises when the DIB would start beyond the record, so a wrapped
    // size never reaches the decoder.
    QImage img = PackedDibImage(r.Bytes(dibOff, 0), r.Size() - dibOff, maxPixels_);
    // A bottom-up DIB counts its source rows from the bottom.
    if (func == 0x0F43 && !img.isNull() && r.Size() - dibOff >= 12 && r.At<uint32_t>(dibOff) >= 40 &&
        r.At<int32_t>(dibOff + 8) > 0)
        src.moveTop(img.height() - src.y() - src.height());
    pl_.Blit(img, dst, src);
    return true;
}

// Later records name objects by slot, so the order of reuse matters. With slots 0 to 2 made and
// then 2 and 0 deleted, the next objects go to 0, then 2, then a new slot 3.
void WmfPlay::Create(const Obj& o) {
    if (freeSlots_.empty()) {
        objects_.push_back(o);
    } else {
        objects_[*freeSlots_.begin()] = o;
        freeSlots_.erase(freeSlots_.begin());
    }
}

// Pens, brushes and fonts made, chosen and deleted.
bool WmfPlay::Objects(uint16_t func, const Rec& r) {
    Obj o;
    switch (func) {
        case 0x012D:
            // Choosing or deleting returns at once, without reaching Create; an index past the
            // table is ignored.
            if (size_t i = r.UW(0); i < objects_.size()) pl_.Select(objects_[i]);
            return true;
        case 0x01F0:
            // The table never shrinks, which keeps the other indices valid, and the set holds a
            // slot once even if it is deleted twice.
            if (size_t i = r.UW(0); i < objects_.size()) objects_[i] = Obj(), freeSlots_.insert(i);
            return true;
        // The width is stored as a point whose second word is not read, hence the colour at byte
        // 12.
        case 0x02FA: o.kind = Obj::Pen, o.pen = MakePen(r.UW(0), r.W(1), ColourAt(r, 12)); break;
        case 0x02FC: o.kind = Obj::Brush, o.brush = MakeBrush(r.UW(0), ColourAt(r, 8), r.UW(3)); break;
        case 0x02FB: o.kind = Obj::Font, o.font = WmfFont(r); break;
        case 0x0142:  // a DIB pattern brush
            // Stays in force when the bitmap cannot be used, so the object still takes its slot
            // and later indices hold.
            o.kind = Obj::Brush, o.brush = Qt::NoBrush;
            if (r.UW(0) != U_BS_PATTERN && r.UW(1) == U_DIB_RGB_COLORS) {
                QImage img = PackedDibImage(r.Bytes(10, 0), r.Size() - 10, maxPixels_);
                if (!img.isNull()) o.brush = QBrush(img);
            }
            break;
        // Palettes, regions and bitmaps take a slot all the same.
        case 0x00F7:
        case 0x01F9:
        case 0x02FD:
        case 0x06FE:
        case 0x06FF: o.kind = Obj::Other; break;
        default: return false;
    }
    Create(o);
    return true;
}

}  // namespace

QImage PlayWmf(const std::string& bytes, long long maxPixels) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), pos = 0;
    bool placeable = n >= 4 && Le32(d) == kPlaceableKey;
    QPointF org, ext;
    double w = 0, h = 0;
    if (placeable) {
        if (n < 22) Bad("the file is cut off inside its header");
        int16_t left = static_cast<int16_t>(Le16(d + 6)), top = static_cast<int16_t>(Le16(d + 8));
        int16_t right = static_cast<int16_t>(Le16(d + 10)), bottom = static_cast<int16_t>(Le16(d + 12));
        // Units per inch, with 1440 standing in for zero. A box 2880 units wide at 1440 per inch
        // becomes 192 pixels.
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
    QPointF setOrg, setExt;
    WalkWmf(d, n, pos, &setOrg, &setExt);
    // Without the placeable header the window the records set gives the size.
    if (!placeable) org = setOrg, ext = setExt, w = std::fabs(ext.x()), h = std::fabs(ext.y());

    // With neither a placeable header nor a window record the size is still zero here, and
    // NewCanvas raises Error.
    QImage image = NewCanvas(w, h, maxPixels);
    Player pl(image, QTransform(), kScreenPxPerMm, maxPixels);
    pl.dc.mapMode = U_MM_ANISOTROPIC;
    pl.dc.winOrg = org, pl.dc.winExt = ext;
    // The viewport is the whole image, so the window found above fills it until a record changes
    // the mapping.
    pl.dc.vpExt = QPointF(image.width(), image.height());
    WmfPlay play(pl, maxPixels);
    for (;;) {
        size_t words = Le32(d + pos);
        uint16_t func = Le16(d + pos + 4);
        if (func == 0) return image;
        play.Record(func, Rec(d + pos, words * 2));
        pos += words * 2;
    }
}

}  // namespace metafile
