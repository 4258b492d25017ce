#include "canvas/capture_thumbnail.h"

#include "base/async.h"
#include "canvas/sketch_document_painter.h"
#include "canvas/tarnel_icon_picture_cache.h"
#include "model/viewer_source_store.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace korvane {

namespace {

struct LoadedPhoto
{
    QImage image;
    bool extractionFailed = false;
};

QImage decodeAtWidth(const QString &path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width && width > 0) {
        reader.setScaledSize(QSize(width,
            std::max(1,
                static_cast<int>(
                    std::lround(static_cast<double>(size.height()) * width / size.width())))));
    }
    return reader.read();
}

} // namespace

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

KorvaneCaptureThumbnail::KorvaneCaptureThumbnail(
    KorvaneCapture capture, QString sourcePath, QSize size, ThumbnailFit fit, QWidget *parent)
    : QWidget(parent)
    , m_capture(std::move(capture))
    , m_sourcePath(std::move(sourcePath))
    , m_fit(fit)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KorvaneCaptureThumbnail::setIconPictures(TarnelIconPictureCache *cache)
{
    if (m_iconPictures) {
        disconnect(m_iconPictures, nullptr, this, nullptr);
    }
    m_iconPictures = cache;
    if (cache) {
        connect(cache, &TarnelIconPictureCache::changed, this, qOverload<>(&QWidget::update));
    }
}

int KorvaneCaptureThumbnail::decodeWidth() const
{
    return m_cacheWidth.value_or(static_cast<int>(std::lround(2.0 * width())));
}

QRectF KorvaneCaptureThumbnail::imageRect() const
{
    return captureThumbnailImageRect(
        QSizeF(m_capture.imageWidth, m_capture.imageHeight), QSizeF(size()), m_fit);
}

void KorvaneCaptureThumbnail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void KorvaneCaptureThumbnail::load()
{
    if (m_loadStarted) {
        return;
    }
    m_loadStarted = true;
    const QString path = m_sourcePath;
    const int width = decodeWidth();
    QFuture<LoadedPhoto> future =
        ViewerSourceStore::ensure(path)
            .then(QtFuture::Launch::Async,
                [path, width] {
                    return LoadedPhoto{ decodeAtWidth(path, width), false };
                })
            .onFailed([] {
                return LoadedPhoto{ QImage(), true };
            });
    deliverTo(this, future, [this](LoadedPhoto loaded) {
        m_photo = std::move(loaded.image);
        m_state = loaded.extractionFailed ? State::extractionFailed
            : m_photo.isNull()            ? State::decodeFailed
                                          : State::ready;
        update();
    });
}

void KorvaneCaptureThumbnail::paintPlaceholder(QPainter &painter) const
{
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    if (m_state == State::loading) {
        // A small progress ring while the photo is extracted.
        const double side = std::min(18.0, std::min(box.width(), box.height()) / 2);
        painter.setPen(QPen(QColor(0x5D, 0x5F, 0xEF), 2));
        painter.drawArc(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
            90 * 16, -270 * 16);
        return;
    }
    if (m_errorPainter) {
        m_errorPainter(painter, box);
        return;
    }
    // Broken-image sign: a frame with a torn edge.
    const double side = std::min(24.0, std::min(box.width(), box.height()) * 0.6);
    const QRectF icon(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(QColor(0x8A, 0x8F, 0x98), 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(icon);
    const QPointF zig[] = { icon.topLeft() + QPointF(0, side * 0.6),
        icon.topLeft() + QPointF(side * 0.3, side * 0.4),
        icon.topLeft() + QPointF(side * 0.55, side * 0.65),
        icon.topRight() + QPointF(0, side * 0.35) };
    painter.drawPolyline(zig, 4);
}

void KorvaneCaptureThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QRectF imageRect = this->imageRect();
    if (m_state == State::ready) {
        painter.drawImage(imageRect, m_photo);
    } else {
        paintPlaceholder(painter);
    }
    if (imageRect.isEmpty()) {
        return;
    }
    SketchPainterOptions options;
    options.linesOnly = true;
    options.iconPictures = m_iconPictures;
    SketchDocumentPainter(imageRect, m_capture.document, options).paint(painter);
}

} // namespace korvane
