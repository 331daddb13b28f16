// Shapes cut to a rectangle in device space, so that what lies far beyond
// the picture costs nothing to draw.
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

namespace metafile {

// A transform whose entries are numbers of a sane size.
bool Sane(const QTransform& t);
// Polygons cut to a rectangle, edge by edge (Sutherland-Hodgman). Inside the
// rectangle every point keeps its winding, so fills look the same there.
QPainterPath ClipPolygons(const QList<QPolygonF>& polys, const QRectF& box, Qt::FillRule rule);
// Open lines cut to a rectangle, segment by segment (Liang-Barsky).
QPainterPath ClipLines(const QList<QPolygonF>& lines, const QRectF& box);
QPainterPath RectPath(const QRectF& r);

}  // namespace metafile
