#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QByteArray;
class QPainter;
class QPicture;
class QSvgRenderer;

namespace korvane {

// Turns SVG text that passed the icon whitelist into a drawable picture; null when it cannot.
using TarnelSvgDecoder = std::function<std::shared_ptr<QSvgRenderer>(const QByteArray &svg)>;
// Qt's SVG renderer.
std::shared_ptr<QSvgRenderer> decodeTarnelSvg(const QByteArray &svg);

// The vector pictures one overlay preparation decodes, each SVG text once (keyed by its
// SHA-256) however many markers use it. Everything it decoded is freed when it is cleared or
// destroyed, so a preparation frees its pictures whether recording succeeds or fails.
class TarnelOverlayVectorPictures
{
public:
    explicit TarnelOverlayVectorPictures(TarnelSvgDecoder decoder = {});
    ~TarnelOverlayVectorPictures();

    TarnelOverlayVectorPictures(const TarnelOverlayVectorPictures &) = delete;
    TarnelOverlayVectorPictures &operator=(const TarnelOverlayVectorPictures &) = delete;

    // The picture of `svg`, or null when it fails the whitelist or does not decode.
    const QSvgRenderer *pictureOf(const QString &svg);

    void clear();

private:
    TarnelSvgDecoder m_decoder;
    QHash<QString, std::shared_ptr<QSvgRenderer>> m_byDigest; // null: failed before
};

// One recorded overlay picture in plan coordinates, owned by whoever prepared it. `paint`
// draws it unchanged onto a painter in those coordinates; `dispose` frees it, after which
// painting draws nothing.
class TarnelRecordedOverlayPicture
{
public:
    explicit TarnelRecordedOverlayPicture(QPicture picture);
    ~TarnelRecordedOverlayPicture();

    void paint(QPainter &painter) const;
    void dispose();
    bool isDisposed() const { return !m_picture; }
    const QPicture *picture() const { return m_picture.get(); }

private:
    std::unique_ptr<QPicture> m_picture;
};

} // namespace korvane
