/*
 * Shows a cloud project's picture with its waiting states and photo count. setInputs hands changed
 * inputs to apply, which sets the child widgets' visibility and texts, then has decodeIfNeeded
 * start a background decode and placeOverlays lay the children out; a resize runs those last two
 * again. The ticket counter ties a finished decode to the latest request, so a late result is
 * dropped. paintEvent draws the background and the picture or sign, while the placeholder, veil
 * and count are child widgets above it.
 */
#include "home/cloud_project_preview_strip.h"

#include "base/async.h"
#include "home/slovenian_photo_count_label.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr qreal kStripRadius = 14;
constexpr int kCountInset = 8;
constexpr qreal kCountOpacity = 0.68;
constexpr qreal kVeilOpacity = 0.46;
constexpr int kVeilIndicatorSide = 28;
constexpr int kPlaceholderIndicatorSide = 20;

// The picture scaled to cover `size`, cut evenly on its longer side.
QImage coverImage(const QByteArray &bytes, const QSize &size)
{
    // Bytes that do not decode give a null image, and an area without width or height leaves
    // nothing to scale to; both end as an empty picture.
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull() || size.isEmpty()) {
        return {};
    }
    // A 720 × 405 picture for an area of 360 × 225 is scaled to 400 × 225, and the copy then drops
    // 20 pixels at the left and 20 at the right.
    const QImage scaled =
        decoded.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
        size.width(), size.height());
}

// The dark translucent veil over the picture while the project is opened or acted on.
class PreviewVeil : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        // The same radius as the strip's own corners, so the veil does not darken the area outside
        // them.
        rounded.addRoundedRect(QRectF(rect()), kStripRadius, kStripRadius);
        painter.fillPath(rounded, QColor::fromRgbF(0, 0, 0, kVeilOpacity));
    }
};

} // namespace

CloudProjectPreviewStrip::CloudProjectPreviewStrip(QWidget *parent)
    : QWidget(parent)
{
    m_placeholder = new QWidget(this);
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setSpacing(8);
    placeholder->addWidget(new ViewerLoadingIndicator(kPlaceholderIndicatorSide, std::nullopt,
                               QStringLiteral("Pripravljam predogled…"), m_placeholder),
        0, Qt::AlignHCenter);
    auto *preparing = new QLabel(QStringLiteral("Pripravljam predogled…"), m_placeholder);
    preparing->setForegroundRole(QPalette::PlaceholderText);
    placeholder->addWidget(preparing, 0, Qt::AlignHCenter);

    m_veil = new PreviewVeil(this);
    auto *veil = new QVBoxLayout(m_veil);
    veil->setAlignment(Qt::AlignCenter);
    m_veilIndicator =
        new ViewerLoadingIndicator(kVeilIndicatorSide, QColor(Qt::white), QString(), m_veil);
    veil->addWidget(m_veilIndicator);

    m_countWrapper = new QWidget(this);
    auto *wrapper = new QHBoxLayout(m_countWrapper);
    wrapper->setContentsMargins(0, 0, 0, 0);
    m_count = new QLabel(m_countWrapper);
    QFont bold = m_count->font();
    bold.setWeight(QFont::Bold);
    m_count->setFont(bold);
    m_count->setAlignment(Qt::AlignCenter);
    // The alpha is given as 0 to 255 here: 0.68 × 255 is 173.4, rounded to 173.
    m_count->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, %1); "
                                          "border-radius: 10px; padding: 2px 9px;")
                               .arg(qRound(kCountOpacity * 255)));
    wrapper->addWidget(m_count);
    // Called directly, since setInputs would skip these default inputs as unchanged and leave the
    // names and visibility unset.
    apply(m_inputs);
}

void CloudProjectPreviewStrip::setInputs(const CloudPreviewStripInputs &inputs)
{
    if (inputs != m_inputs) {
        apply(inputs);
    }
}

void CloudProjectPreviewStrip::apply(const CloudPreviewStripInputs &inputs)
{
    m_inputs = inputs;
    setObjectName(QStringLiteral("cloud-preview-") + inputs.projectId);
    m_veil->setObjectName(QStringLiteral("home-cloud-loading-") + inputs.projectId);
    m_countWrapper->setObjectName(
        QStringLiteral("cloud-preview-count-semantics-") + inputs.projectId);
    m_count->setObjectName(QStringLiteral("cloud-preview-count-") + inputs.projectId);

    m_placeholder->setVisible(inputs.imageBytes.isEmpty() && inputs.previewLoading);
    const bool veiled = inputs.opening || inputs.acting;
    m_veil->setVisible(veiled);
    // Opening and acting at once shows only the opening.
    const QString veilLabel =
        inputs.opening ? QStringLiteral("Odpiram projekt") : QStringLiteral("Izvajam dejanje");
    m_veilIndicator->setLabel(veilLabel);
    m_veil->setAccessibleName(veiled ? veilLabel : QString());
    m_countWrapper->setVisible(inputs.photoCount.has_value());
    if (inputs.photoCount) {
        m_count->setText(QString::number(*inputs.photoCount));
        m_countWrapper->setAccessibleName(slovenianPhotoCountLabel(*inputs.photoCount));
        m_count->setAccessibleName(m_countWrapper->accessibleName());
    }
    if (inputs.imageBytes.isEmpty()) {
        // Forgetting the bytes as well lets the same picture be decoded again if it comes back
        // after an empty state.
        m_picture = {};
        m_pictureBytes.clear();
        ++m_decodeTicket; // a decode still running is not wanted any more
    }
    decodeIfNeeded();
    placeOverlays();
    update();
}

void CloudProjectPreviewStrip::decodeIfNeeded()
{
    // In device pixels: an area of 300 × 150 at a ratio of 1.5 is decoded at 450 × 225.
    const QSize size = this->size() * devicePixelRatioF();
    if (m_inputs.imageBytes.isEmpty() || size.isEmpty()) {
        return;
    }
    if (m_inputs.imageBytes == m_pictureBytes && size == m_pictureSize) {
        return;
    }
    // Noted at the start of the decode, not at its end, so a repeated call with the same bytes and
    // size does not start a second one.
    m_pictureBytes = m_inputs.imageBytes;
    m_pictureSize = size;
    const quint64 ticket = ++m_decodeTicket;
    ++m_decodes;
    // The worker gets its own handle on the bytes and the size and touches no member of the
    // widget.
    deliverTo(this,
        runInBackground([bytes = m_pictureBytes, size] { return coverImage(bytes, size); }),
        [this, ticket](QImage picture) {
            if (ticket != m_decodeTicket) {
                return; // replaced by a newer picture or size
            }
            picture.setDevicePixelRatio(devicePixelRatioF());
            m_picture = std::move(picture);
            update();
        });
}

void CloudProjectPreviewStrip::placeOverlays()
{
    m_placeholder->setGeometry(rect());
    m_veil->setGeometry(rect());
    // The badge must have its size for the new number before it is moved: 40 × 24 in an area of
    // 300 × 150 goes to 252, 118.
    m_countWrapper->adjustSize();
    m_countWrapper->move(width() - kCountInset - m_countWrapper->width(),
        height() - kCountInset - m_countWrapper->height());
    // The order of the two raises puts the veil above the count, so the badge is dimmed too.
    m_countWrapper->raise();
    m_veil->raise();
}

void CloudProjectPreviewStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    decodeIfNeeded();
    placeOverlays();
}

void CloudProjectPreviewStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    const QRectF area(rect());
    QPainterPath rounded;
    rounded.addRoundedRect(area, kStripRadius, kStripRadius);
    painter.fillPath(rounded, scheme.surfaceContainerHighest);
    if (!m_picture.isNull() && !m_inputs.imageBytes.isEmpty()) {
        // A picture decoded for an earlier size is stretched to the area; the clip keeps its
        // corners round.
        painter.setClipPath(rounded);
        painter.drawImage(area, m_picture); // until the decode for a new size is in
        return;
    }
    if (m_inputs.imageBytes.isEmpty() && !m_inputs.previewLoading) {
        paintMaterialIcon(painter, area, materialIcons::photoLibrary, 40, scheme.onSurfaceVariant);
    }
}

} // namespace korvane
