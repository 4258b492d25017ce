#pragma once

#include "canvas/floor_plan_overlay_layer.h"
#include "markers/door_glyphs/viewer_tarnel_door_glyph_painter.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace korvane {

class TarnelIconCatalogController;
class TarnelIconCatalogFollower;

// The glyph a door badge shows on screen, chosen with the catalog in force and chosen again
// only when another catalog is installed.
class TarnelScreenDoorGlyph
{
public:
    explicit TarnelScreenDoorGlyph(ViewerTarnelDoor door)
        : m_door(std::move(door))
    {
    }

    const ViewerTarnelDoorGlyphPainter &chosenFor(const TarnelIconCatalogController *catalog);

private:
    ViewerTarnelDoor m_door;
    std::optional<ViewerTarnelDoorGlyphPainter> m_chosen;
    const TarnelIconCatalogController *m_catalog = nullptr;
    QString m_catalogDigest;
};

// The badge of one door, measure or stairs marker on screen, in its 60 by 60 design box: the
// faint background; for doors the door glyph; otherwise the plate with the catalog's measure
// or stairs icon (the ruler or the stairs artwork when the catalog has none) and the label
// pill. A dark theme fills the plate with its surface colour.
struct TarnelFloorPlanMarkerBadgePainter
{
    QString label;
    QColor color;
    bool isStairs = false;
    QString stairsAsset; // the stairs artwork; empty for other kinds
    std::shared_ptr<TarnelScreenDoorGlyph> glyph; // doors only
    QString labelKey; // the key of the label pill

    // Paints the design box scaled onto `box`.
    void paint(QPainter &painter, const QRectF &box, const PlanOverlayPaintContext &context) const;
};

// The plate colour of screen badges painted for `host`: the theme's surface in dark themes.
QColor tarnelBadgePlateColor(const QWidget *host);

// The badge as a widget of 60 by 60 logical pixels that repaints when the catalog changes.
class TarnelFloorPlanMarkerBadge : public QWidget
{
public:
    explicit TarnelFloorPlanMarkerBadge(
        TarnelFloorPlanMarkerBadgePainter badge, QWidget *parent = nullptr);

    const TarnelFloorPlanMarkerBadgePainter &badge() const { return m_badge; }
    QSize sizeHint() const override { return { 60, 60 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TarnelFloorPlanMarkerBadgePainter m_badge;
    TarnelIconCatalogFollower *m_catalog;
};

// A door's caption badge on screen (26 by 12 units, the label fitted into 18 by 10) scaled
// onto `box`.
void paintTarnelScreenCaption(QPainter &painter, const QRectF &box, const QString &label);

// The green check of a measured marker over a badge's box.
void paintTarnelEnteredMarkOver(QPainter &painter, const QRectF &box);

// The caption badge as a widget of 26 by 12 logical pixels.
class TarnelCaption : public QWidget
{
public:
    explicit TarnelCaption(QString label, QWidget *parent = nullptr);
    QSize sizeHint() const override { return { 26, 12 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

} // namespace korvane
