#pragma once

#include "look/box_shadow/box_shadow.h"

#include <QColor>
#include <QList>

#include <optional>

class QWidget;

namespace korvane {

// The style of a surface.
enum class ViewerTarnelElevation { raised, inset, relief, basePlate };
QString viewerTarnelText(ViewerTarnelElevation elevation);

// Fill, border, corners and shadows of a surface, in the order the shadows are painted.
struct TarnelDecoration
{
    QColor fill;
    qreal radius = 0;
    QColor border;
    qreal borderWidth = 1;
    QList<BoxShadow> shadows;

    // Between this decoration (t = 0) and `other` (t = 1); shadows pair by position and a
    // missing partner is a transparent copy.
    TarnelDecoration lerp(const TarnelDecoration &other, qreal t) const;
    bool operator==(const TarnelDecoration &) const = default;
};

struct TarnelSurfaceLook
{
    ViewerTarnelElevation elevation = ViewerTarnelElevation::raised;
    qreal radius = 16;
    bool highlighted = false;
    bool selected = false;
    bool emphasized = false;
    std::optional<qreal> opacity;
    qreal depth = 1;

    bool operator==(const TarnelSurfaceLook &) const = default;
};

class ViewerTarnelNeumorphism
{
public:
    // The depth scale of shadows and relief edges stays within these bounds.
    static constexpr qreal minDepth = 0.55;
    static constexpr qreal maxDepth = 1.4;

    // The light surface's decoration.
    static TarnelDecoration decoration(const TarnelSurfaceLook &look);
    // The flat decoration of the dark variant.
    static TarnelDecoration darkDecoration(const TarnelSurfaceLook &look);
};

class ViewerTarnelColors
{
public:
    // True when the colour scheme of the theme in force at `place` is dark.
    static bool isDark(const QWidget *place);
    // The shadow colour of the downward menus.
    static QColor shadow(const QWidget *place);
};

} // namespace korvane
