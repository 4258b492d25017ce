/*
 * Draws a rounded error card with a cloud glyph, a message and one action button. The constructor
 * builds the row with empty texts, so setFailure must fill it before it is of use; calling it
 * again turns the same card into another failure with another action.
 */
#include "home/cloud_library_error.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace korvane {

namespace {

constexpr qreal kErrorRadius = 16;

} // namespace

CloudLibraryError::CloudLibraryError(const QString &key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    const ColorScheme &colors = themeOf(parent).colorScheme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(
        cloudGlyphLabel(cloudGlyphs::cloudOff, 22, colors.onErrorContainer), 0, Qt::AlignVCenter);
    m_message = cloudText(QString());
    // The label's own palette is changed and set back, so its other colour roles stay as they
    // were.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, colors.onErrorContainer);
    m_message->setPalette(palette);
    row->addWidget(m_message, 1);
    // The button's object name derives from the card's: the key "x" gives "x-action".
    m_button = cloudButton(
        QString(), key + QStringLiteral("-action"), ViewerButtonKind::outlined, 0, parent);
    // A copy: what it calls gives the card a new action.
    connect(m_button, &QPushButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_onPressed); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

void CloudLibraryError::setFailure(
    const QString &message, const QString &button, bool signIn, std::function<void()> onPressed)
{
    m_message->setText(message);
    m_button->setText(button);
    m_button->setIcon(cloudGlyphIcon(
        signIn ? cloudGlyphs::login : cloudGlyphs::refresh, themeOf(this).colorScheme.primary));
    // The click handler reads this member at each press, so replacing it is enough and no
    // reconnecting is needed. `signIn` changes the icon only.
    m_onPressed = std::move(onPressed);
    setAccessibleName(message);
}

void CloudLibraryError::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would outline the card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeOf(this).colorScheme.errorContainer);
    painter.drawRoundedRect(QRectF(rect()), kErrorRadius, kErrorRadius);
}

} // namespace korvane
