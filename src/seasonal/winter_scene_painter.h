#pragma once

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace korvane {

// One frame of the small winter landscape.
struct WinterSceneFrame
{
    double clock = 0; // the scene's own clock, 0 to 1 over 8 s: twinkle and smoke waves
    double windSeconds = 0; // the time the wind is taken at (0 when still)
    bool animated = false;
    bool dark = false;
    QDateTime moment; // local time: the sky and the picture of the day

    bool operator==(const WinterSceneFrame &) const = default;
};

// The scene's design space, fitted whole and centred in the area.
constexpr double winterSceneWidth = 320;
constexpr double winterSceneHeight = 136;

// The winter landscape: sky by the time of day, a house with a smoking chimney, four firs, a
// gift and the picture of the day. Nothing for an empty or non-finite size.
void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame);
// Which of the scene's layers to paint: its sky and ground, which stand still, what stands on
// them, or both.
enum class WinterSceneLayers { all, skyAndGround, aboveGround };
// The same where `needed` (in the area's coordinates; everywhere when invalid) needs it: the
// parts that lie wholly elsewhere are left out, for a painter clipped to `needed`.
void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame,
    const QRectF &needed, WinterSceneLayers layers = WinterSceneLayers::all);
// Where two frames of the scene in an area of `size` may differ, in the area's coordinates:
// around the bulbs that twinkle in either and the smoke of both. Empty between still frames.
QList<QRectF> winterSceneChanges(
    QSizeF size, const WinterSceneFrame &from, const WinterSceneFrame &to);

// The picture of the day `index` (0 to 6; any other index the lantern), in the scene's
// design space.
void paintTarnelChristmasDailySurprise(QPainter &painter, int index);

// The scene's bow at `centre`: two filled loops, one to each side.
void paintWinterSceneBow(QPainter &painter, QPointF centre, QRgb colour);

} // namespace korvane
