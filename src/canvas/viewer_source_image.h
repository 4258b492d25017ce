#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

enum class ThumbnailFit;

// Shows one photo file of an open package as soon as the photo queue has extracted it: a
// small progress ring while it waits, then the photo decoded at `cacheWidth` pixels and
// fitted into the box. A new path keeps the previous picture until the new one is decoded.
// A failed extraction or a file that cannot be decoded shows the error painter's result,
// or a broken-image sign without one.
class ViewerSourceImage : public QWidget
{
public:
    using ErrorPainter = std::function<void(QPainter &, const QRectF &)>;
    enum class State { waiting, ready, failed };

    static constexpr double kProgressRingSide = 18;
    static constexpr double kProgressRingStroke = 1.5;

    ViewerSourceImage(QString path, ThumbnailFit fit, int cacheWidth, QWidget *parent = nullptr);

    void setPath(const QString &path);
    void setErrorPainter(ErrorPainter painter) { m_errorPainter = std::move(painter); }
    const QString &path() const { return m_path; }
    State state() const { return m_state; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void paintWaiting(QPainter &painter) const;
    void paintFailure(QPainter &painter) const;

    QString m_path;
    ThumbnailFit m_fit;
    int m_cacheWidth;
    ErrorPainter m_errorPainter;
    QImage m_picture;
    State m_state = State::waiting;
    quint64 m_ticket = 0;
};

// Decodes an image file with its EXIF orientation, scaled down to `width` pixels wide when
// it is wider; a null image when it cannot be decoded.
QImage decodeImageAtWidth(const QString &path, int width);

} // namespace korvane
