/*
 * Turns a door scene, given as path commands, colour texts and dash lists, into drawing calls.
 * paint scales the 100-unit scene box to the wanted size, and paintScene then goes through the
 * paths in order, so later ones lie on top. Dashes are cut out of the path as separate pieces and
 * stroked like a plain line.
 */
#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"

#include "canvas/path_contours.h"
#include "canvas/qpainter_sketch_canvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The scene's box is 100 output units on a side.
constexpr double kSceneSize = 100;

// Guards the loop in dashContour, which would not end if the lengths added up to zero. An empty
// list also gives false, so the modulo by its size is never reached with zero.
bool patternAdvances(const std::vector<double> &dash)
{
    double total = 0;
    for (double length : dash) {
        if (!std::isfinite(length) || length < 0) {
            return false;
        }
        total += length;
    }
    return total > 0;
}

void dashContour(const PathContour &contour, const std::vector<double> &dash, QPainterPath &out)
{
    double position = 0;
    // Even steps draw and odd steps skip. Pattern 4, 2 on a length of 9 draws 0 to 4, skips to 6
    // and draws 6 to 9, cut at the end. The step count runs on across repeats, so with an odd
    // number of entries the same entry draws in one round and skips in the next.
    for (size_t index = 0; position < contour.length; ++index) {
        const double end = std::clamp(position + dash[index % dash.size()], 0.0, contour.length);
        if (index % 2 == 0) {
            const QPolygonF piece = extractContourPart(contour, position, end);
            if (piece.size() >= 2) {
                out.addPolygon(piece);
            }
        }
        position = end;
    }
}

} // namespace

QColor tarnelDoorSceneColor(const QString &text, double opacity)
{
    bool ok = false;
    // Skips the first character and reads the rest as hexadecimal, so "#D99A42" gives 0xD99A42.
    // Text that does not parse becomes black; the alpha comes from the opacity alone.
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    QColor color = ok ? QColor::fromRgb(QRgb(rgb)) : QColor(Qt::black);
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QPainterPath tarnelDoorScenePath(const std::vector<TarnelFloorPlanDoorVisualCommand> &commands)
{
    QPainterPath path;
    // A command with too few values is skipped and the path goes on from the current point;
    // surplus values are ignored.
    for (const TarnelFloorPlanDoorVisualCommand &command : commands) {
        const std::vector<double> &v = command.values;
        switch (command.verb) {
        case 'M':
            if (v.size() >= 2) {
                path.moveTo(v[0], v[1]);
            }
            break;
        case 'L':
            if (v.size() >= 2) {
                path.lineTo(v[0], v[1]);
            }
            break;
        case 'C':
            if (v.size() >= 6) {
                path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            }
            break;
        case 'Z':
            path.closeSubpath();
            break;
        default:
            break;
        }
    }
    return path;
}

QPainterPath tarnelDoorSceneDashes(const QPainterPath &path, const std::vector<double> &dash)
{
    QPainterPath dashes;
    if (!patternAdvances(dash)) {
        return dashes;
    }
    // The pattern starts afresh on each contour, so a dash does not carry over from one to the
    // next.
    for (const PathContour &contour : pathContours(path)) {
        dashContour(contour, dash, dashes);
    }
    return dashes;
}

void TarnelFloorPlanDoorScenePainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a glyph of 56 the factor is 0.56. Width and height scale separately, so a size that is
    // not square stretches the symbol.
    painter.scale(size.width() / kSceneSize, size.height() / kSceneSize);
    QPainterSketchCanvas canvas(&painter);
    paintScene(canvas);
    painter.restore();
}

void TarnelFloorPlanDoorScenePainter::paintScene(SketchCanvas &canvas) const
{
    canvas.save();
    for (const TarnelFloorPlanDoorVisualPath &each : m_scene.paths) {
        const QPainterPath path = tarnelDoorScenePath(each.commands);
        // The fill comes before the stroke so that the outline is not half covered by it. A path
        // may have either, both or neither.
        if (each.fill) {
            canvas.fillPath(path, tarnelDoorSceneColor(*each.fill, each.opacity));
        }
        if (!each.stroke) {
            continue;
        }
        // Flat caps end a dash exactly at its length; other caps would lengthen it and narrow the
        // gaps.
        const StrokeStyle stroke{ tarnelDoorSceneColor(*each.stroke, each.opacity),
            each.strokeWidth, Qt::FlatCap, Qt::RoundJoin };
        if (each.dash.empty()) {
            canvas.strokePath(path, stroke);
        } else if (const QPainterPath dashes = tarnelDoorSceneDashes(path, each.dash);
                   !dashes.isEmpty()) {
            canvas.strokePath(dashes, stroke);
        }
    }
    canvas.restore();
}

} // namespace korvane
