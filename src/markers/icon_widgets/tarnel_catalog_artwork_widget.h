#pragma once

#include "markers/tarnel_icon_catalog_snapshot.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace korvane {

class TarnelIconCatalogController;
class TarnelIconCatalogFollower;
class TarnelIconCatalogPictures;

// What drawing catalog artwork into a widget came to.
enum class TarnelArtworkDraw {
    drawn, // the tinted artwork was drawn
    pending, // its picture is still being decoded; a repaint follows
    failed, // the artwork cannot be rendered; the caller draws its fallback
};

// A widget that draws icon catalog artwork: it finds the catalog published above it, repaints
// when that catalog installs another one and when a decoded picture becomes ready, and draws
// artwork as one colour through the catalog's picture cache.
class TarnelCatalogArtworkWidget : public QWidget
{
public:
    explicit TarnelCatalogArtworkWidget(QWidget *parent = nullptr);
    ~TarnelCatalogArtworkWidget() override;

protected:
    // The controller published above this widget, or null.
    TarnelIconCatalogController *catalog();
    // Draws `artwork` fitted and centred in `rect`, its coverage painted in `color`. Without a
    // painter it only answers what drawing would come to.
    TarnelArtworkDraw drawArtwork(QPainter *painter, const TarnelCatalogArtwork &artwork,
        const QRectF &rect, const QColor &color, bool mirrored = false);
    // Called when the catalog or its pictures change; by default a repaint.
    virtual void catalogChanged();

private:
    void followPictures(TarnelIconCatalogPictures *pictures);

    TarnelIconCatalogFollower *m_follower;
    QPointer<TarnelIconCatalogPictures> m_pictures;
    QMetaObject::Connection m_picturesConnection;
};

} // namespace korvane
