// Text records: the font the records name, laid out by the text alignment,
// drawn by Qt's glyph cache where it copes, as outlines where it does not.
#include <QFont>
#include <QFontMetricsF>

#include <cmath>

#include "metafile/clip.h"
#include "metafile/player.h"
#include "metafile/records.h"

namespace metafile {

void Player::Text(QPointF ref, const QString& s, const QRectF* opaque) {
    if (inPath_) return;
    QTransform t = Full();
    if (!Sane(t)) return;
    if (opaque) Fill(RectPath(opaque->normalized()), t, dc.bkColor, QTransform());
    if (s.isEmpty()) return;
    double xs = std::hypot(t.m11(), t.m12()), ys = std::hypot(t.m21(), t.m22());
    const LogFont& f = dc.font;
    double px = f.height == 0 ? 16 : std::fabs(f.height) * ys;
    if (!(px >= kMinFontPx && xs > 0 && ys > 0)) return;
    // Each new face name costs a font lookup: past a few dozen of them the
    // text takes the default face.
    if (!faces_.contains(f.face) && faces_.size() < kMaxFaces) faces_.insert(f.face);
    QFont font(faces_.contains(f.face) ? f.face : QString());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(px, kMaxFontPx)))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight ? f.weight : 400, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // A positive height is the cell's, leading included.
    if (f.height >= 0) {
        double cell = QFontMetricsF(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(px * px / cell, kMaxFontPx)))));
    }
    QFontMetricsF fm(font);
    double width = fm.horizontalAdvance(s);
    double x = 0, base = 0;
    uint32_t a = dc.textAlign;
    if ((a & U_TA_CENTER) == U_TA_CENTER) x = -width / 2;
    else if (a & U_TA_RIGHT) x = -width;
    if ((a & U_TA_BASELINE) == U_TA_BASELINE) base = 0;
    else if (a & U_TA_BOTTOM) base = -fm.descent();
    else base = fm.ascent();
    // Font units to the device: the glyphs stand upright at the reference
    // point, turned by the escapement and stretched as the mapping is.
    double stretch = xs / ys;
    QTransform place = QTransform::fromScale(stretch, 1) * QTransform().rotate(-f.escapement / 10.0) *
                       QTransform::fromTranslate(t.map(ref).x(), t.map(ref).y());
    if (!Sane(place)) return;
    QRectF cell(x, base - fm.ascent(), width, fm.ascent() + fm.descent());
    if (dc.opaqueBk && !opaque) Fill(RectPath(cell), place, dc.bkColor, QTransform());
    // Qt's glyph cache fails on glyphs stretched far out of shape, and
    // rasterises whole glyphs however far they reach: such text is drawn
    // as outlines, cut to the canvas.
    QRectF nearCanvas = Reach(std::max(p_.device()->width(), p_.device()->height()));
    if (stretch >= 0.25 && stretch <= 4 && nearCanvas.contains(place.mapRect(cell))) {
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

}  // namespace metafile
