/*
 * Shows a cloud message as an icon and selectable text over a rounded background that the widget
 * paints itself, with the error flag choosing the colours of both parts.
 */
#include "cloud/screens/viewer_cloud_message.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace korvane {

namespace {

constexpr qreal kMessageRadius = 12;
// The information colours are fixed here and do not follow the theme, unlike the error ones.
const QColor kInformationPanel(0xEE, 0xE8, 0xFA); // light violet
const QColor kInformationText(0x3B, 0x2A, 0x6B);

} // namespace

ViewerCloudMessage::ViewerCloudMessage(const QString &text, bool error, QWidget *parent)
    : QFrame(parent)
    , m_text(text)
    , m_error(error)
{
    setObjectName(error ? QStringLiteral("viewer-cloud-message-error")
                        : QStringLiteral("viewer-cloud-message-info"));
    const ColorScheme &scheme = themeOf(parent).colorScheme;
    const QColor foreground = error ? scheme.onErrorContainer : kInformationText;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    // Top alignment keeps the icon at the first line when the text grows taller than it.
    row->addWidget(cloudGlyphLabel(error ? cloudGlyphs::error : cloudGlyphs::info, 20,
                       error ? scheme.error : kInformationText),
        0, Qt::AlignTop);
    QLabel *label = cloudText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label's own palette is copied and only its WindowText role changed, so its other colours
    // stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, foreground);
    label->setPalette(palette);
    row->addWidget(label, 1);
}

// QFrame's own painting is not called, so this fill is the whole background. The error fill is
// looked up in the theme at each paint.
void ViewerCloudMessage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_error ? themeOf(this).colorScheme.errorContainer : kInformationPanel);
    painter.drawRoundedRect(QRectF(rect()), kMessageRadius, kMessageRadius);
}

} // namespace korvane
