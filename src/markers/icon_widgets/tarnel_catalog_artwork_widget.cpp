/*
 * Connects a widget to the catalog published above it and to that catalog's picture cache. Each
 * draw looks up the controller again through the follower and moves the cache subscription along
 * with it. A picture that is not ready yields `pending`; the cache's signal then leads to
 * `catalogChanged`, and the repaint asks again.
 */
#include "markers/icon_widgets/tarnel_catalog_artwork_widget.h"

#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/icon_catalog/tarnel_icon_vector_picture.h"

namespace korvane {

TarnelCatalogArtworkWidget::TarnelCatalogArtworkWidget(QWidget *parent)
    : QWidget(parent)
    , m_follower(new TarnelIconCatalogFollower(this, [this] { catalogChanged(); }))
{
}

TarnelCatalogArtworkWidget::~TarnelCatalogArtworkWidget()
{
    // The cache belongs to the controller and can outlive this widget, so the subscription is
    // ended here.
    disconnect(m_picturesConnection);
}

TarnelIconCatalogController *TarnelCatalogArtworkWidget::catalog()
{
    TarnelIconCatalogController *controller = m_follower->controller();
    // Subscribing here, before `drawArtwork` asks for a picture, means the signal that ends a
    // pending load is not missed.
    followPictures(controller ? controller->pictures() : nullptr);
    return controller;
}

TarnelArtworkDraw TarnelCatalogArtworkWidget::drawArtwork(QPainter *painter,
    const TarnelCatalogArtwork &artwork, const QRectF &rect, const QColor &color, bool mirrored)
{
    TarnelIconCatalogController *controller = catalog();
    TarnelIconCatalogPictures *pictures = controller ? controller->pictures() : nullptr;
    if (!pictures) {
        return TarnelArtworkDraw::failed;
    }
    bool failed = false;
    // Asked even without a painter, so a mere query also starts the decoding and marks the picture
    // as recently used.
    const auto picture = pictures->pictureFor(artwork, &failed);
    if (!picture) {
        return failed ? TarnelArtworkDraw::failed : TarnelArtworkDraw::pending;
    }
    if (painter) {
        paintTintedTarnelIcon(*painter, *picture, rect, color, mirrored);
    }
    return TarnelArtworkDraw::drawn;
}

void TarnelCatalogArtworkWidget::catalogChanged()
{
    // Only schedules a paint; a subclass that keeps other state in step with the catalog overrides
    // this.
    update();
}

void TarnelCatalogArtworkWidget::followPictures(TarnelIconCatalogPictures *pictures)
{
    // Drawing comes through here each time, so an unchanged cache must not add another connection.
    if (pictures == m_pictures) {
        return;
    }
    disconnect(m_picturesConnection);
    m_pictures = pictures;
    if (pictures) {
        // A picture became ready: the pending artwork can be drawn now.
        m_picturesConnection =
            connect(pictures, &TarnelIconPictureCache::changed, this, [this] { catalogChanged(); });
    }
}

} // namespace korvane
