#pragma once

#include "model/korvane_capture.h"

#include <QImage>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class TarnelIconPictureCache;

enum class ThumbnailFit { cover, contain };

// Where the whole photo lies for a box: scaled by the fit and centred. With cover it
// spills past the box on one axis; every overlay uses the same rectangle.
QRectF captureThumbnailImageRect(const QSizeF &photoSize, const QSizeF &box, ThumbnailFit fit);

// The small, non-interactive picture of one capture: its photo decoded at the thumbnail's
// size, with the capture's sketch lines drawn over it in the same image rectangle, clipped
// to the box. It shows no selection. The photo is extracted through the photo source
// queue first when its package has not extracted it yet.
class KorvaneCaptureThumbnail : public QWidget
{
public:
    // Paints what stands for a photo that cannot be shown.
    using ErrorPainter = std::function<void(QPainter &, const QRectF &)>;

    KorvaneCaptureThumbnail(KorvaneCapture capture, QString sourcePath, QSize size,
        ThumbnailFit fit, QWidget *parent = nullptr);

    void setMeasuredAnchorIds(QSet<QString> ids) { m_measuredAnchorIds = std::move(ids); }
    void setCacheWidth(std::optional<int> width) { m_cacheWidth = width; }
    void setErrorPainter(ErrorPainter painter) { m_errorPainter = std::move(painter); }
    void setIconPictures(TarnelIconPictureCache *cache);

    // Starts extracting and decoding the photo; called when first shown.
    void load();
    bool isLoaded() const { return m_state != State::loading; }
    bool hasPhoto() const { return !m_photo.isNull(); }
    // The width in pixels the photo is decoded at: the cache width, else twice the width.
    int decodeWidth() const;
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class State { loading, ready, decodeFailed, extractionFailed };

    void paintPlaceholder(QPainter &painter) const;

    KorvaneCapture m_capture;
    QString m_sourcePath;
    ThumbnailFit m_fit;
    QSet<QString> m_measuredAnchorIds;
    std::optional<int> m_cacheWidth;
    ErrorPainter m_errorPainter;
    TarnelIconPictureCache *m_iconPictures = nullptr;
    QImage m_photo;
    State m_state = State::loading;
    bool m_loadStarted = false;
};

} // namespace korvane
