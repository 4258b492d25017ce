/*
 * Shows a status line of a glyph and a text, and reports the text to assistive technology. The
 * constructor fixes the tone, which decides the ink, the margins and whether a background is
 * painted; the text starts empty and comes through setText. For a text set while the notice is
 * hidden, announce() waits until showEvent runs.
 */
#include "home/home_notice.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace korvane {

namespace {

constexpr int kNoticeIconSize = 20;
constexpr qreal kNoticeRadius = 12;

} // namespace

HomeNotice::HomeNotice(char16_t icon, const QString &key, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
{
    setObjectName(key);
    const ColorScheme &colors = themeOf(parent).colorScheme;
    const QColor ink = tone == Tone::warning ? colors.onErrorContainer : colors.onSurfaceVariant;
    auto *row = new QHBoxLayout(this);
    // A warning needs room between its contents and the painted rectangle; a muted notice has no
    // background, so it takes no margins.
    row->setContentsMargins(tone == Tone::warning ? QMargins(12, 10, 12, 10) : QMargins());
    row->setSpacing(10);
    m_icon = cloudGlyphLabel(icon, kNoticeIconSize, ink);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_label = cloudText(QString());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_label->setPalette(palette);
    row->addWidget(m_label, 1);
}

QString HomeNotice::text() const
{
    return m_label->text();
}

void HomeNotice::setText(const QString &text)
{
    // An unchanged text stops here, so setting it repeatedly does not announce it again.
    if (text == m_label->text()) {
        return;
    }
    m_label->setText(text);
    // The name has to be in place before announce(), since the event says just that the name
    // changed and the listener reads the new one from the widget.
    setAccessibleName(text);
    if (isVisible()) {
        announce();
    }
}

void HomeNotice::announce()
{
    // Qt 6.4 has no announcement call; a live region's new text goes out as a name change.
    if (m_live && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void HomeNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    announce();
}

void HomeNotice::paintEvent(QPaintEvent *)
{
    if (m_tone != Tone::warning) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeOf(this).colorScheme.errorContainer);
    painter.drawRoundedRect(QRectF(rect()), kNoticeRadius, kNoticeRadius);
}

} // namespace korvane
