/*
 * Shows a photo that may still have to be extracted, without blocking the window. Each load asks
 * the store for the file, decodes it on a background pool and hands the result back to the widget
 * as a plain value. A ticket counter ties each result to the load that asked for it, so late
 * answers to older paths are dropped. Painting depends only on the state and the picture held at
 * that moment.
 */
#include "canvas/viewer_source_image.h"

#include "base/async.h"
#include "canvas/capture_thumbnail.h"
#include "model/viewer_source_store.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace korvane {

namespace {

// What the background step hands back. Either the flag or a null image counts as failure in
// load().
struct LoadedPicture
{
    QImage image;
    bool failed = false;
};

} // namespace

// A width of zero or less, or a file whose size the reader cannot tell beforehand, is decoded at
// full size.
QImage decodeImageAtWidth(const QString &path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The reader reports the size as stored, before the orientation turn, so quarter turns swap
    // the sides. The flag is part of all four transformations that include such a turn.
    if (size.isValid()
        && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        size.transpose();
    }
    // A photo stored as 4000 x 3000 with a quarter turn counts as 3000 x 4000. At width 300 the
    // height is 400, and the reader is told 400 x 300 because it scales before turning. The
    // minimum of 1 keeps very flat pictures from rounding to no height.
    if (size.isValid() && width > 0 && size.width() > width) {
        const int height = std::max(1,
            static_cast<int>(
                std::lround(static_cast<double>(size.height()) * width / size.width())));
        // The scaled size applies before the orientation turn.
        reader.setScaledSize(
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
                ? QSize(height, width)
                : QSize(width, height));
    }
    return reader.read();
}

ViewerSourceImage::ViewerSourceImage(
    QString path, ThumbnailFit fit, int cacheWidth, QWidget *parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_fit(fit)
    , m_cacheWidth(cacheWidth)
{
    // Mouse events pass through to what lies beneath the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    load();
}

void ViewerSourceImage::setPath(const QString &path)
{
    // Setting the same path again does nothing, even after a failure, so it does not serve as a
    // retry.
    if (path == m_path) {
        return;
    }
    m_path = path;
    load();
}

void ViewerSourceImage::load()
{
    m_state = State::waiting;
    const quint64 ticket = ++m_ticket;
    // Copies for the background step, which must not touch the widget: it may be repainted or
    // destroyed meanwhile.
    const QString path = m_path;
    const int width = m_cacheWidth;
    QFuture<void> ready = ViewerSourceStore::ensure(path);
    if (!ready.isFinished()) {
        m_picture = QImage(); // the ring shows while the photo is extracted
    }
    // The store finishes `ensure` on this thread, where `then` is safe; a failed extraction or
    // decoding comes back as a value, not through a second continuation.
    QFuture<LoadedPicture> future =
        ready.then(backgroundPool(), [path, width](QFuture<void> extracted) {
            try {
                extracted.waitForFinished(); // rethrows the extraction's failure
                return LoadedPicture{ decodeImageAtWidth(path, width), false };
            } catch (...) {
                return LoadedPicture{ QImage(), true };
            }
        });
    deliverTo(this, future, [this, ticket](LoadedPicture loaded) {
        // If path A took ticket 1 and B ticket 2, A's late result finds 2 here and changes
        // nothing.
        if (ticket != m_ticket) {
            return; // a newer path replaced this one
        }
        // An earlier picture may remain in m_picture, but paintEvent checks for failure first and
        // does not draw it.
        if (loaded.failed || loaded.image.isNull()) {
            m_state = State::failed;
        } else {
            m_picture = std::move(loaded.image);
            m_state = State::ready;
        }
        update();
    });
    update();
}

void ViewerSourceImage::paintWaiting(QPainter &painter) const
{
    const QRectF ring(
        QPointF(width() / 2.0 - kProgressRingSide / 2, height() / 2.0 - kProgressRingSide / 2),
        QSizeF(kProgressRingSide, kProgressRingSide));
    painter.setPen(QPen(palette().color(QPalette::Highlight), kProgressRingStroke));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree: this one starts at the top and runs clockwise over
    // three quarters, ending at the left.
    painter.drawArc(ring, 90 * 16, -270 * 16);
}

void ViewerSourceImage::paintFailure(QPainter &painter) const
{
    const QRectF box(rect());
    if (m_errorPainter) {
        m_errorPainter(painter, box);
        return;
    }
    // Broken-image sign: a frame with a torn edge.
    const double side = std::min(24.0, std::min(box.width(), box.height()) * 0.6);
    // The sign takes at most 24 pixels and shrinks with the box: in 30 x 20 its side is 12.
    const QRectF icon(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(icon);
    const QPointF zig[] = { icon.topLeft() + QPointF(0, side * 0.6),
        icon.topLeft() + QPointF(side * 0.3, side * 0.4),
        icon.topLeft() + QPointF(side * 0.55, side * 0.65),
        icon.topRight() + QPointF(0, side * 0.35) };
    painter.drawPolyline(zig, 4);
}

void ViewerSourceImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_state == State::failed) {
        paintFailure(painter);
        return;
    }
    if (!m_picture.isNull()) {
        // Keeps the previous picture while a new path waits.
        painter.drawImage(
            captureThumbnailImageRect(QSizeF(m_picture.size()), QSizeF(size()), m_fit), m_picture);
    }
    // The ring appears only when there is no older picture to show.
    if (m_state == State::waiting && m_picture.isNull()) {
        paintWaiting(painter);
    }
}

} // namespace korvane
