/*
 * Draws the picture area of a shared project: a rounded background, then the cover picture or a
 * placeholder glyph, with a badge, a count and a loading veil on top. setInputs stores the new
 * inputs, starts a background decode when the image bytes differ, and lets showParts decide what
 * is visible. A finished decode comes back through showParts too. The parts have no layout, so
 * placeParts positions them after each change of content or size.
 */
#include "teams/screens/viewer_shared_project_picture.h"

#include "base/async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "look/material_icons.h"
#include "look/scaled_font.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_indicator.h"
#include "teams/screens/team_glyphs_p.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr qreal kPictureRadius = 14;
constexpr int kPictureBadgeMargin = 10;

// The picture read at 720 pixels of width, its height in proportion; null when it is no JPEG.
QImage decodeAt720(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    // Scaling is set before reading, so the image comes out at the target size. With 4000 x 3000
    // the height is 3000 * 720 / 4000 = 540. A very flat 10000 x 5 would give 0, which qMax lifts
    // to 1. The product is taken in 64 bits so that a large height cannot overflow. When the size
    // is not known, the image is read unscaled.
    if (size.isValid() && size.width() > 0) {
        const int width = ViewerSharedProjectPicture::kDecodeWidth;
        reader.setScaledSize(
            QSize(width, qMax(1, int(qint64(size.height()) * width / size.width()))));
    }
    return reader.read();
}

QPainterPath roundedArea(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kPictureRadius, kPictureRadius);
    return path;
}

// The picture scaled to cover the area and centred, inside the rounded corners.
class CoverImage : public QWidget
{
public:
    // Keeps a reference to the owner, which is also its parent, and fetches the picture at each
    // paint, so a new picture needs only an update().
    explicit CoverImage(const ViewerSharedProjectPicture &owner, QWidget *parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage &picture = m_owner.picture();
        if (picture.isNull()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(roundedArea(rect()));
        // The larger of the two scale factors wins, so no gap is left and the excess is cut by the
        // clip. A 720 x 540 picture in a 300 x 176 area becomes 300 x 225 and starts at y = (176 -
        // 225) / 2 = -24.5.
        const QSizeF covering =
            QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(
            QPointF((width() - covering.width()) / 2, (height() - covering.height()) / 2),
            covering);
        painter.drawImage(target, picture);
    }

private:
    const ViewerSharedProjectPicture &m_owner;
};

QLabel *pictureChipLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    QFont font = scaledFont(label->font(), 0.85);
    font.setBold(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ViewerSharedProjectPicture::ViewerSharedProjectPicture(QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    setMinimumHeight(176);
    // Mouse events pass through to the widget beneath, so the picture does not swallow clicks
    // meant for the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image = new CoverImage(*this, this);
    QLabel *placeholder = cloudGlyphLabel(materialIcons::photoLibrary, 56, colors.primary);
    placeholder->setParent(this);
    placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder = placeholder;
    m_badge = pictureChipLabel(QString(), this);
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; "
                                          "padding: 3px 8px;")
                               .arg(colors.primary.name(), colors.surface.name()));
    m_count = pictureChipLabel(QString(), this);
    m_count->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 170); "
                                          "border-radius: 8px; padding: 3px 8px;"));
    m_veil = new QWidget(this);
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110); border-radius: 14px;"));
    auto *veil = new QVBoxLayout(m_veil);
    veil->addWidget(new ViewerLoadingIndicator(ViewerLoadingIndicator::defaultSide,
                        QColor(Qt::white), QStringLiteral("Nalaganje"), m_veil),
        0, Qt::AlignCenter);
    showParts();
}

void ViewerSharedProjectPicture::setInputs(const ViewerSharedPictureInputs &inputs)
{
    // Equal inputs change nothing, so a card may pass them on at every refresh without starting a
    // decode.
    if (inputs == m_inputs) {
        return;
    }
    // Must be worked out before m_inputs is overwritten. A change of badge, count or veil alone
    // keeps the decoded picture.
    const bool otherBytes = inputs.imageBytes != m_inputs.imageBytes;
    m_inputs = inputs;
    m_image->setObjectName(QStringLiteral("shared-project-preview-") + m_inputs.identity);
    m_badge->setObjectName(QStringLiteral("shared-project-unread-") + m_inputs.identity);
    m_count->setObjectName(QStringLiteral("shared-project-count-") + m_inputs.identity);
    if (otherBytes) {
        decode();
    }
    showParts();
}

// Decodes the current bytes in the background and accepts only the result of the latest request.
// If A starts with ticket 1 and B with ticket 2, A's result finds 1 != 2 and is dropped, whichever
// finishes first.
void ViewerSharedProjectPicture::decode()
{
    // The ticket advances before the check for empty bytes, so removing the picture also discards
    // a decode still under way.
    const quint64 ticket = ++m_decodeTicket;
    const QByteArray bytes = m_inputs.imageBytes;
    if (bytes.isEmpty()) {
        m_picture = QImage();
        m_decoded.clear();
        return;
    }
    // The worker gets its own copy of the bytes and touches no member of the widget.
    deliverTo(this, runInBackground([bytes] { return decodeAt720(bytes); }),
        [this, ticket, bytes](QImage decoded) {
            if (ticket != m_decodeTicket) {
                return; // a newer picture replaced this one
            }
            m_picture = std::move(decoded);
            // Set together with m_picture, so it names the bytes that the picture was made from.
            m_decoded = bytes;
            showParts();
            update();
        });
}

void ViewerSharedProjectPicture::showParts()
{
    // The old picture stays until the new one is decoded, unless the picture went away.
    if (m_inputs.imageBytes.isEmpty()) {
        m_picture = QImage();
    }
    const bool picture = hasPicture();
    m_image->setVisible(picture);
    m_placeholder->setVisible(!picture);
    m_badge->setVisible(m_inputs.badge.has_value());
    m_badge->setText(m_inputs.badge.value_or(QString()));
    // The count appears only over a decoded picture, never over the placeholder.
    const bool count = picture && m_inputs.captureCount.has_value();
    m_count->setVisible(count);
    m_count->setText(count ? QString::number(*m_inputs.captureCount) : QString());
    m_veil->setVisible(m_inputs.opening);
    // Placed after the texts are set, because the chips' sizes depend on them.
    placeParts();
    m_image->update();
}

void ViewerSharedProjectPicture::placeParts()
{
    m_image->setGeometry(rect());
    const QSize mark = m_placeholder->sizeHint();
    m_placeholder->setGeometry(
        QRect(QPoint((width() - mark.width()) / 2, (height() - mark.height()) / 2), mark));
    m_veil->setGeometry(rect());
    m_badge->adjustSize();
    m_badge->move(kPictureBadgeMargin, kPictureBadgeMargin);
    m_count->adjustSize();
    // The count sits in the bottom right corner: in a 300 wide area a chip 30 wide starts at x =
    // 300 - 30 - 10 = 260.
    m_count->move(width() - m_count->width() - kPictureBadgeMargin,
        height() - m_count->height() - kPictureBadgeMargin);
    // The veil is raised last, so while the project is opening it covers both chips as well.
    m_badge->raise();
    m_count->raise();
    m_veil->raise();
}

void ViewerSharedProjectPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted beneath the child widgets with the same corner radius as the picture, so the two
    // outlines match.
    painter.fillPath(roundedArea(rect()), themeOf(this).colorScheme.surfaceContainerHigh);
}

void ViewerSharedProjectPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Nothing else moves the parts when the size changes.
    placeParts();
}

} // namespace korvane
