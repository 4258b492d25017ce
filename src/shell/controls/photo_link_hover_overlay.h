#pragma once

#include "model/viewer_project_package.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace korvane {

class PhotoLinkConnector;

// What the page works out for the preview of a hovered photo link, in the overlay's coordinates.
struct PhotoLinkHoverOverlayInputs
{
    ViewerCapture capture; // the linked photo as currently edited
    QPointF anchor; // the marker's centre, or the thumbnail or rail point without a marker
    qreal clearance = 0; // the marker's radius on screen plus a margin; 0 without a marker
    std::optional<QPointF> source; // the photo's thumbnail in the tree, only with a marker
    QRectF bounds; // the canvas area
};

// The floating preview of a linked photo over the canvas: a card with the photo and its name
// beside the hovered marker and, when the tree shows the photo, the connector from its thumbnail
// to the marker. Made anew for every hover; it fades in over 160 ms (at once under reduced
// motion) and never takes the pointer.
class PhotoLinkHoverOverlay : public QWidget
{
public:
    static constexpr int fadeMilliseconds = 160;
    static constexpr qreal cardRadius = 12;

    explicit PhotoLinkHoverOverlay(PhotoLinkHoverOverlayInputs inputs, QWidget *parent = nullptr);
    ~PhotoLinkHoverOverlay() override;

    const PhotoLinkHoverOverlayInputs &inputs() const { return m_inputs; }
    QWidget *card() const;
    PhotoLinkConnector *connector() const { return m_connector; }
    qreal shownOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Card;

    void startFade();

    PhotoLinkHoverOverlayInputs m_inputs;
    Card *m_card = nullptr;
    PhotoLinkConnector *m_connector = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QVariantAnimation *m_fadeIn = nullptr;
};

} // namespace korvane
