#pragma once

#include "model/korvane_capture.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class FloorPlanOverlayLayer;
class TarnelIconPictureCache;
class ViewerSourceImage;

enum class ThumbnailFit { cover, contain };

// Where the whole photo lies for a box: scaled by the fit and centred. With cover it
// spills past the box on one axis; every overlay uses the same rectangle.
QRectF captureThumbnailImageRect(const QSizeF &photoSize, const QSizeF &box, ThumbnailFit fit);

// The small, non-interactive picture of one capture: its photo (a ViewerSourceImage decoded
// at the thumbnail's size) with the capture's sketch lines drawn over it in the same image
// rectangle, clipped to the box. It shows no selection.
class KorvaneCaptureThumbnail : public QWidget
{
public:
    using ErrorPainter = std::function<void(QPainter &, const QRectF &)>;

    // The photo starts loading at once, decoded at `cacheWidth` pixels or twice the width.
    KorvaneCaptureThumbnail(KorvaneCapture capture, QString sourcePath, QSize size,
        ThumbnailFit fit, std::optional<int> cacheWidth = std::nullopt, QWidget *parent = nullptr);

    void setMeasuredAnchorIds(QSet<QString> ids) { m_measuredAnchorIds = std::move(ids); }
    void setErrorPainter(ErrorPainter painter);
    void setIconPictures(TarnelIconPictureCache *cache);
    // A floor plan's rooms, notes and markers, drawn in the image rectangle below the lines.
    void setFloorPlanOverlays(std::shared_ptr<const FloorPlanOverlayLayer> overlays);

    const ViewerSourceImage &photo() const { return *m_photo; }
    int decodeWidth() const { return m_decodeWidth; }
    QRectF imageRect() const;

protected:
    // The photo and the lines follow a new size (setFixedSize), decoded once at the start.
    void resizeEvent(QResizeEvent *event) override;

private:
    class SketchLayer;

    KorvaneCapture m_capture;
    ThumbnailFit m_fit;
    int m_decodeWidth;
    QSet<QString> m_measuredAnchorIds;
    TarnelIconPictureCache *m_iconPictures = nullptr;
    std::shared_ptr<const FloorPlanOverlayLayer> m_overlays;
    ViewerSourceImage *m_photo = nullptr;
    QWidget *m_sketch = nullptr;
};

} // namespace korvane
