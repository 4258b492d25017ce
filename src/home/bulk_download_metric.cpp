/*
 * Draws a count badge: the constructor lays out an icon and a text label in a row, and
 * paintEvent() fills the rounded background behind them. The error flag picks the colours in both
 * places.
 */
#include "home/bulk_download_metric.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace korvane {

namespace {

constexpr int kMetricIconSize = 18;
constexpr qreal kMetricRadius = 10;

} // namespace

BulkDownloadMetric::BulkDownloadMetric(
    char16_t icon, const QString &label, int count, bool isError, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_count(count)
    , m_isError(isError)
{
    const ColorScheme &scheme = themeOf(parent).colorScheme;
    const QColor ink = isError ? scheme.onErrorContainer : scheme.onSurface;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 12, 7);
    row->setSpacing(8);
    row->addWidget(cloudGlyphLabel(icon, kMetricIconSize, isError ? scheme.error : scheme.primary));
    // The explicit this-> is needed, because the new local label named text already hides the
    // method text() inside its own initializer.
    QLabel *text = cloudText(this->text());
    // Without wrapping, the label and its count stay on one line.
    text->setWordWrap(false);
    // The palette is copied, changed and set back, so the label's other colour roles stay as they
    // were.
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ink);
    text->setPalette(palette);
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    row->addWidget(text);
}

QString BulkDownloadMetric::text() const
{
    // A label "Skupaj" with a count of 3 reads "Skupaj: 3".
    return m_label + QStringLiteral(": ") + QString::number(m_count);
}

// Qt paints child widgets after their parent, so this fill lies under the icon and the text.
void BulkDownloadMetric::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isError ? scheme.errorContainer : scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), kMetricRadius, kMetricRadius);
}

} // namespace korvane
