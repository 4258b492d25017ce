/*
 * Shows a capture as a small picture with its lines on top, in two stacked child widgets: the
 * photo below and a sketch layer above. Both fill the thumbnail, and the sketch layer works out
 * the photo's rectangle with the same fit at each paint, so the lines follow the picture through
 * resizes. Overlays and icon pictures can be set later and are read when the layer paints.
 */
#include "canvas/capture_thumbnail.h"

#include "canvas/floor_plan_overlay_layer.h"
#include "canvas/sketch_document_painter.h"
#include "canvas/tarnel_icon_picture_cache.h"
#include "canvas/viewer_source_image.h"

#include <QPainter>

#include <cmath>

namespace korvane {

// A 400 by 300 photo in a 100 by 100 box gets scale 0.25 and lies at (0, 12.5), 100 by 75. With
// `cover` the scale is 1/3, so it is about 133 wide and starts near x = -17, outside the box.
QRectF captureThumbnailImageRect(const QSizeF &photoSize, const QSizeF &box, ThumbnailFit fit)
{
    if (photoSize.width() <= 0 || photoSize.height() <= 0 || box.isEmpty()) {
        return QRectF();
    }
    const double sx = box.width() / photoSize.width();
    const double sy = box.height() / photoSize.height();
    const double scale = fit == ThumbnailFit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size = photoSize * scale;
    return QRectF(
        QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

// The capture's lines over the photo; takes no pointer input.
class KorvaneCaptureThumbnail::SketchLayer : public QWidget
{
public:
    explicit SketchLayer(KorvaneCaptureThumbnail *thumbnail)
        : QWidget(thumbnail)
        , m_thumbnail(thumbnail)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF imageRect = m_thumbnail->imageRect();
        if (imageRect.isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        // Plan elements are painted before the document, so the capture's lines lie over them.
        if (m_thumbnail->m_overlays) {
            paintPlanOverlayElements(
                painter, m_thumbnail->m_overlays->elements(imageRect), { this });
        }
        SketchPainterOptions options;
        options.linesOnly = true;
        options.iconPictures = m_thumbnail->m_iconPictures;
        SketchDocumentPainter(imageRect, m_thumbnail->m_capture.document, options).paint(painter);
    }

private:
    KorvaneCaptureThumbnail *m_thumbnail;
};

KorvaneCaptureThumbnail::KorvaneCaptureThumbnail(KorvaneCapture capture, QString sourcePath,
    QSize size, ThumbnailFit fit, std::optional<int> cacheWidth, QWidget *parent)
    : QWidget(parent)
    , m_capture(std::move(capture))
    , m_fit(fit)
    , m_decodeWidth(cacheWidth.value_or(static_cast<int>(std::lround(2.0 * size.width()))))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_photo = new ViewerSourceImage(std::move(sourcePath), fit, m_decodeWidth, this);
    m_photo->setGeometry(rect());
    // Created after the photo, because a later sibling widget is stacked above an earlier one.
    m_sketch = new SketchLayer(this);
    m_sketch->setGeometry(rect());
}

void KorvaneCaptureThumbnail::setErrorPainter(ErrorPainter painter)
{
    m_photo->setErrorPainter(std::move(painter));
}

void KorvaneCaptureThumbnail::setIconPictures(TarnelIconPictureCache *cache)
{
    // Drops the old cache's connection first, or its changes would go on repainting the layer.
    // Passing null leaves the thumbnail without a cache.
    if (m_iconPictures) {
        disconnect(m_iconPictures, nullptr, m_sketch, nullptr);
    }
    m_iconPictures = cache;
    if (cache) {
        connect(cache, &TarnelIconPictureCache::changed, m_sketch, qOverload<>(&QWidget::update));
    }
}

void KorvaneCaptureThumbnail::setFloorPlanOverlays(
    std::shared_ptr<const FloorPlanOverlayLayer> overlays)
{
    m_overlays = std::move(overlays);
    m_sketch->update();
}

void KorvaneCaptureThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the two layers, so they are resized by hand.
    m_photo->setGeometry(rect());
    m_sketch->setGeometry(rect());
}

// Uses the image size recorded in the capture, so the lines' place does not depend on the photo
// being loaded.
QRectF KorvaneCaptureThumbnail::imageRect() const
{
    return captureThumbnailImageRect(
        QSizeF(m_capture.imageWidth, m_capture.imageHeight), QSizeF(size()), m_fit);
}

} // namespace korvane
