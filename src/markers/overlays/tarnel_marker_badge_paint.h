#pragma once

#include "model/viewer_tarnel_door_plan.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QSvgRenderer;

namespace korvane {

// The colours of floor-plan marker badges (door amber, measure indigo, stairs olive), the light
// colour of plates, outlines and pill text, and the rest of the badge design.
inline constexpr QRgb kTarnelDoorColor = 0xFFD99A42;
inline constexpr QRgb kTarnelMeasureColor = 0xFF5D5FEF;
inline constexpr QRgb kTarnelStairsColor = 0xFF6F7A32;
inline constexpr QRgb kTarnelRoomColor = 0xFF5D5FEF;
inline constexpr QRgb kTarnelBadgeLight = 0xFFFCFAF6;
inline constexpr QRgb kTarnelCaptionText = 0xFF302F34;
inline constexpr QRgb kTarnelEnteredGreen = 0xFF218168;
inline constexpr QRgb kTarnelPlateShadow = 0x1F000000;
inline constexpr double kTarnelPlateShadowSigma = 2.23205;
// The label pill: padding plus border on both sides, and its narrowest and widest outer width.
inline constexpr double kTarnelPillExtraWidth = 12.4;
inline constexpr double kTarnelPillExtraHeight = 6.4;
inline constexpr double kTarnelPillMinWidth = 26;
inline constexpr double kTarnelPillMaxWidth = 50;
// The door caption badge, and the room its label gets on screen and in pictures.
inline constexpr double kTarnelCaptionWidth = 26;
inline constexpr double kTarnelCaptionHeight = 12;

QColor tarnelMarkerKindColor(ViewerTarnelAnchorKind kind);
// The word accessibility tools announce before a marker's label.
QString tarnelMarkerKindWord(ViewerTarnelAnchorKind kind);
// The measure icon when the catalog has none: a ruler in a 24 by 24 view box.
QString tarnelRulerGlyphSvg();
// The app's stairs artwork.
inline const QString kTarnelStairsAsset = QStringLiteral("assets/icons/rooms/ic_room_stairs.svg");

// What one round (measure, room) or square (stairs) badge shows, in the 60-unit design box.
struct TarnelPlateBadge
{
    bool isStairs = false;
    QColor color = QColor::fromRgba(kTarnelMeasureColor);
    QColor plate = QColor::fromRgba(kTarnelBadgeLight); // the theme's surface in dark themes
    QString label;
    const QSvgRenderer *icon = nullptr; // tinted with `color`; none draws no icon
    bool entered = false; // the green check of a measure marker that holds measurements
};

// Paints the badge into the design box (0, 0, 60, 60) of the painter's coordinates: the faint
// background, the shadowed plate, the tinted icon, the label pill and the entered mark.
// Blurs and tints are drawn into small images first, so the badge can be recorded into a
// QPicture.
void paintTarnelPlateBadge(QPainter &painter, const TarnelPlateBadge &badge);

// The green check of a measured marker (design-box units).
void paintTarnelEnteredMark(QPainter &painter);

// The outer size of the label pill for `label`, and the scale its text is drawn at.
struct TarnelPillGeometry
{
    double width = 0;
    double height = 0;
    double textScale = 1;
};
TarnelPillGeometry tarnelPillGeometry(const QString &label);

// A door's amber caption badge in (0, 0, 26, 12), its label fitted into `textRoom` (18 by 10
// on screen, 20 by 10 in pictures), never enlarged.
void paintTarnelCaptionBadge(QPainter &painter, const QString &label, const QSizeF &textRoom);

// The faint rounded background of a marker's design box (corner radius in design units).
void paintTarnelBadgeBackground(QPainter &painter, const QColor &color, double radius);

// Draws `icon` fitted and centred in `box`, with `color` in place of its own colours.
void paintTarnelTintedIcon(
    QPainter &painter, const QSvgRenderer &icon, const QRectF &box, const QColor &color);

} // namespace korvane
