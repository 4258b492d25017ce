/*
 * Shows either a glyph painted by this widget or a child widget that draws the scene. The
 * constructor and the catalog follower's callback both run choose(), which replaces the stored
 * glyph and creates, updates or hides the child to match. The size hint and paint event then only
 * read that stored glyph, and a resize only recentres the child.
 */
#include "markers/door_glyphs/viewer_tarnel_door_glyph.h"

#include "markers/door_glyphs/tarnel_floor_plan_door_glyph.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include <QPainter>

namespace korvane {

ViewerTarnelDoorGlyph::ViewerTarnelDoorGlyph(const ViewerTarnelDoor &door, QWidget *parent)
    : QWidget(parent)
    , m_door(door)
    , m_catalog(new TarnelIconCatalogFollower(this, [this] { choose(); }))
{
    setAttribute(Qt::WA_TranslucentBackground);
    choose();
}

QSize ViewerTarnelDoorGlyph::sizeHint() const
{
    if (m_glyph.source() == ViewerTarnelDoorGlyphPainter::Source::nothing) {
        return { 0, 0 };
    }
    return { TarnelFloorPlanDoorGlyph::kSide, TarnelFloorPlanDoorGlyph::kSide };
}

void ViewerTarnelDoorGlyph::choose()
{
    TarnelDoorVariantResolver resolver;
    // Without a controller the resolver stays empty, and the painter's choose() then skips the
    // catalog. The captured pointer is used only during this call, as the resolver is not stored.
    if (TarnelIconCatalogController *controller = m_catalog->controller()) {
        resolver = [controller](const QString &id) { return controller->resolve(id); };
    }
    m_glyph = ViewerTarnelDoorGlyphPainter::choose(m_door, resolver);
    if (m_glyph.source() == ViewerTarnelDoorGlyphPainter::Source::scene) {
        if (!m_scene) {
            m_scene =
                new TarnelFloorPlanDoorGlyph(m_glyph.doorSettings(), m_glyph.rotation(), this);
        }
        m_scene->setDoor(m_glyph.doorSettings(), m_glyph.rotation());
        placeScene();
        m_scene->show();
    } else if (m_scene) {
        // Left visible, the old scene would cover the newly chosen glyph. The child is kept for
        // reuse.
        m_scene->hide();
    }
    updateGeometry();
    update();
}

void ViewerTarnelDoorGlyph::placeScene()
{
    if (m_scene) {
        m_scene->move((width() - m_scene->width()) / 2, (height() - m_scene->height()) / 2);
    }
}

void ViewerTarnelDoorGlyph::resizeEvent(QResizeEvent *)
{
    placeScene();
}

void ViewerTarnelDoorGlyph::paintEvent(QPaintEvent *)
{
    if (m_glyph.source() == ViewerTarnelDoorGlyphPainter::Source::scene) {
        return; // the scene glyph paints itself
    }
    QPainter painter(this);
    m_glyph.paint(painter, rect());
}

} // namespace korvane
