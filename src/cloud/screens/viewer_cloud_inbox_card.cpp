/*
 * Draws the home screen's card for unsorted cloud photos: a rounded 16:9 preview of the first
 * photo with the number of photos on it, inside the library's ordinary project card. The card
 * passes the first photo's path and the count to the preview, which decodes the picture in the
 * background and repaints when it arrives. Painting and placing the count both go by
 * pictureArea(), so the label stays on the picture at any widget size.
 */
#include "cloud/screens/viewer_cloud_inbox_card.h"

#include "base/async.h"
#include "canvas/viewer_source_image.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "library/viewer_library_project_card.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr qreal kPreviewRadius = 14;
constexpr int kCountInset = 8;
constexpr int kHeaderIconSize = 20;
constexpr qreal kCountOpacity = 0.68;

} // namespace

ViewerCloudInboxPreview::ViewerCloudInboxPreview(
    const QString &photoPath, int count, QWidget *parent)
    : QWidget(parent)
{
    m_count = new QLabel(QString::number(count), this);
    m_count->setObjectName(QStringLiteral("home-cloud-inbox-count"));
    QFont bold = m_count->font();
    bold.setWeight(QFont::Bold);
    m_count->setFont(bold);
    m_count->setAlignment(Qt::AlignCenter);
    // The style sheet takes the alpha on a scale of 0 to 255: 0.68 * 255 = 173.4, rounded to 173.
    m_count->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, %1); "
                                          "border-radius: 10px; padding: 2px 9px;")
                               .arg(qRound(kCountOpacity * 255)));
    // Decoding off the UI thread keeps the home screen responsive. Until the picture arrives, or
    // for good when the path is empty, `m_picture` is null and paintEvent() draws the icon. The
    // path is captured by value because the job can outlast the constructor.
    if (!photoPath.isEmpty()) {
        deliverTo(this, runInBackground([photoPath] {
            return decodeImageAtWidth(photoPath, ViewerCloudInboxCard::kDecodeWidth);
        }),
            [this](QImage picture) {
                m_picture = std::move(picture);
                update();
            });
    }
}

// The largest 16:9 rectangle centred in the widget. At 320 x 200 the full width gives a height of
// 180, leaving 10 above and below. At 320 x 90 those 180 do not fit, so the height of 90 decides
// and the width becomes 160, leaving 80 on each side.
QRectF ViewerCloudInboxPreview::pictureArea() const
{
    const QRectF box = rect();
    qreal width = box.width();
    qreal height = width * 9 / 16;
    if (height > box.height()) {
        height = box.height();
        width = height * 16 / 9;
    }
    return QRectF(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
}

void ViewerCloudInboxPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label is in no layout, so it has to be sized here before its width and height can place
    // it in the picture's lower right corner.
    m_count->adjustSize();
    const QRectF area = pictureArea();
    m_count->move(int(area.right()) - kCountInset - m_count->width(),
        int(area.bottom()) - kCountInset - m_count->height());
}

void ViewerCloudInboxPreview::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    const QRectF area = pictureArea();
    QPainterPath rounded;
    rounded.addRoundedRect(area, kPreviewRadius, kPreviewRadius);
    // The clip also rounds the corners of the photo, which is drawn as a plain rectangle.
    painter.setClipPath(rounded);
    painter.fillPath(rounded, scheme.surfaceContainerHighest);
    if (m_picture.isNull()) {
        paintMaterialIcon(painter, area, materialIcons::photoLibrary, 40, scheme.onSurfaceVariant);
        return;
    }
    // Fills the area, cut evenly on the longer side.
    const QSizeF scaled =
        QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 x 300 photo in a 320 x 180 area is scaled to 320 x 240; the target starts 30 above the
    // area, and the clip cuts 30 off at the top and bottom.
    const QRectF target(area.center().x() - scaled.width() / 2,
        area.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    painter.drawImage(target, m_picture);
}

ViewerCloudInboxCard::ViewerCloudInboxCard(
    QList<ViewerCapture> captures, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
{
    // An empty list is checked before first(), which must not be called on one; the card then
    // shows the icon and a count of 0.
    auto *preview = new ViewerCloudInboxPreview(
        captures.isEmpty() ? QString() : captures.first().sourcePath, int(captures.size()));
    m_count = preview->countLabel();
    ViewerLibraryProjectCardInputs inputs;
    inputs.key = QStringLiteral("home-cloud-inbox");
    inputs.header = cloudGlyphLabel(cloudGlyphs::inbox, kHeaderIconSize);
    inputs.preview = preview;
    inputs.title = QStringLiteral("Neurejeno");
    inputs.onTap = std::move(onOpen);
    inputs.highlighted = true;
    m_card = new ViewerLibraryProjectCard(std::move(inputs), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_card);
}

} // namespace korvane
