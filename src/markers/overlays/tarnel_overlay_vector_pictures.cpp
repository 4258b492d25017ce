/*
 * Checks, decodes and caches the SVG icons used while an overlay is recorded, and holds the
 * finished recording. A request passes the whitelist check, then a digest lookup, and reaches the
 * decoder on a miss. The cache owns the pictures, so pointers handed out are valid until it is
 * cleared or destroyed.
 */
#include "markers/overlays/tarnel_overlay_vector_pictures.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "model/tarnel_icon_svg.h"

#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>

namespace korvane {

std::shared_ptr<QSvgRenderer> decodeTarnelSvg(const QByteArray &svg)
{
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    return renderer->isValid() ? renderer : nullptr;
}

TarnelOverlayVectorPictures::TarnelOverlayVectorPictures(TarnelSvgDecoder decoder)
    : m_decoder(decoder ? std::move(decoder) : TarnelSvgDecoder(decodeTarnelSvg))
{
}

TarnelOverlayVectorPictures::~TarnelOverlayVectorPictures()
{
    clear();
}

const QSvgRenderer *TarnelOverlayVectorPictures::pictureOf(const QString &svg)
{
    try {
        validateTarnelIconSvg(svg);
    } catch (const Failure &) {
        return nullptr;
    }
    const QByteArray bytes = svg.toUtf8();
    const QString digest = sha256Hex(bytes);
    // A hit may hold null: a decode that failed is remembered too, so the same broken text is not
    // decoded again for the next marker.
    if (const auto found = m_byDigest.constFind(digest); found != m_byDigest.constEnd()) {
        return found->get();
    }
    std::shared_ptr<QSvgRenderer> picture = m_decoder(bytes);
    m_byDigest.insert(digest, picture);
    return picture.get();
}

void TarnelOverlayVectorPictures::clear()
{
    m_byDigest.clear();
}

TarnelRecordedOverlayPicture::TarnelRecordedOverlayPicture(QPicture picture)
    : m_picture(std::make_unique<QPicture>(std::move(picture)))
{
}

TarnelRecordedOverlayPicture::~TarnelRecordedOverlayPicture() = default;

void TarnelRecordedOverlayPicture::paint(QPainter &painter) const
{
    if (m_picture) {
        painter.drawPicture(0, 0, *m_picture);
    }
}

void TarnelRecordedOverlayPicture::dispose()
{
    m_picture.reset();
}

} // namespace korvane
