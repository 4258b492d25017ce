/*
 * Paints marker badges, captions and check marks by mapping a fixed design box onto whatever
 * rectangle the caller gives. The badge painter takes the door glyph if it has one and otherwise
 * assembles a plate badge, reading catalog and theme through the context's host widget. The
 * widgets are thin shells that pass themselves as host or just forward their label. Every paint
 * function saves the painter and restores it, so the scaling does not leak to the caller.
 */
#include "markers/overlays/tarnel_floor_plan_marker_badge.h"

#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/overlays/tarnel_marker_artwork.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"

#include <QPainter>
#include <QSvgRenderer>

namespace korvane {

namespace {

TarnelIconCatalogController *catalogOf(const PlanOverlayPaintContext &context)
{
    return context.host != nullptr ? TarnelIconCatalogScope::maybeOf(context.host) : nullptr;
}

// Maps the design box (0, 0, width, height) onto `box`.
void mapDesignBox(QPainter &painter, const QRectF &box, const QSizeF &design)
{
    painter.translate(box.topLeft());
    painter.scale(box.width() / design.width(), box.height() / design.height());
}

} // namespace

// The returned reference points into m_chosen, so it holds only until a later call chooses again
// or this object goes away.
const ViewerTarnelDoorGlyphPainter &TarnelScreenDoorGlyph::chosenFor(
    const TarnelIconCatalogController *catalog)
{
    const auto &installed = catalog != nullptr ? catalog->installed() : std::nullopt;
    const QString digest = installed ? installed->contentSha256() : QString();
    // The digest is compared besides the pointer because one controller can get another catalog
    // installed. With nothing installed the digest is empty, and that choice is kept as well.
    if (!m_chosen || m_catalog != catalog || m_catalogDigest != digest) {
        TarnelDoorVariantResolver resolver;
        if (installed) {
            // The resolver captures its own copy of the snapshot, so it does not depend on the
            // local variable above.
            const TarnelIconCatalogSnapshot snapshot = *installed;
            resolver = [snapshot](const QString &id) { return snapshot.resolve(id); };
        }
        m_chosen = ViewerTarnelDoorGlyphPainter::choose(m_door, resolver);
        m_catalog = catalog;
        m_catalogDigest = digest;
    }
    return *m_chosen;
}

QColor tarnelBadgePlateColor(const QWidget *host)
{
    // Without a host there is no theme to ask, so the light plate is used, as it is in light
    // themes.
    if (host != nullptr) {
        const ThemeData &theme = themeOf(host);
        if (theme.isDark()) {
            return theme.colorScheme.surface;
        }
    }
    return QColor::fromRgba(kTarnelBadgeLight);
}

void TarnelFloorPlanMarkerBadgePainter::paint(
    QPainter &painter, const QRectF &box, const PlanOverlayPaintContext &context) const
{
    // A box without area would give a zero or negative scale.
    if (box.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A box of 120 by 120 gives a scale of 2, so the design point (30, 30) lands 60 units in from
    // the box's corner.
    mapDesignBox(painter, box, QSizeF(60, 60));
    TarnelIconCatalogController *catalog = catalogOf(context);
    // With a glyph set, the label, the stairs fields and the plate colour play no part.
    if (glyph) {
        paintTarnelBadgeBackground(painter, color, 12);
        glyph->chosenFor(catalog).paint(painter, QRectF(2, 2, 56, 56));
    } else {
        // This shared pointer must outlive the call below, because the plate badge holds only the
        // raw pointer.
        const std::shared_ptr<QSvgRenderer> icon =
            tarnelMarkerScreenIcon(catalog, isStairs, stairsAsset);
        TarnelPlateBadge plate;
        plate.isStairs = isStairs;
        plate.color = color;
        plate.plate = tarnelBadgePlateColor(context.host);
        plate.label = label;
        plate.icon = icon.get();
        paintTarnelPlateBadge(painter, plate);
    }
    painter.restore();
}

TarnelFloorPlanMarkerBadge::TarnelFloorPlanMarkerBadge(
    TarnelFloorPlanMarkerBadgePainter badge, QWidget *parent)
    : QWidget(parent)
    , m_badge(std::move(badge))
    , m_catalog(new TarnelIconCatalogFollower(this))
{
    resize(sizeHint());
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TarnelFloorPlanMarkerBadge::paintEvent(QPaintEvent *)
{
    m_catalog->controller(); // follow a newly published catalog
    QPainter painter(this);
    m_badge.paint(painter, QRectF(rect()), { this });
}

void paintTarnelScreenCaption(QPainter &painter, const QRectF &box, const QString &label)
{
    if (box.isEmpty()) {
        return;
    }
    painter.save();
    // Width and height are scaled separately, so a box of other proportions stretches the caption.
    mapDesignBox(painter, box, QSizeF(kTarnelCaptionWidth, kTarnelCaptionHeight));
    paintTarnelCaptionBadge(painter, label, QSizeF(18, 10));
    painter.restore();
}

void paintTarnelEnteredMarkOver(QPainter &painter, const QRectF &box)
{
    if (box.isEmpty()) {
        return;
    }
    painter.save();
    mapDesignBox(painter, box, QSizeF(60, 60));
    paintTarnelEnteredMark(painter);
    painter.restore();
}

TarnelCaption::TarnelCaption(QString label, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
{
    resize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TarnelCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTarnelScreenCaption(painter, QRectF(rect()), m_label);
}

} // namespace korvane
