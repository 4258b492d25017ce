/*
 * Watches a card's events to run a single-shot timer: entering starts it, while leaving, hiding or
 * pressing stops it and hides the text. When it runs out, show() asks for the text and displays it
 * at the pointer.
 */
#include "home/card_hover_tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace korvane {

// Being a child of the card, the tooltip object is destroyed together with it.
CardHoverTooltip::CardHoverTooltip(QWidget *card, std::function<QString()> text)
    : QObject(card)
    , m_card(card)
    , m_text(std::move(text))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &CardHoverTooltip::show);
    card->setAttribute(Qt::WA_Hover);
    card->installEventFilter(this);
}

QString CardHoverTooltip::text() const
{
    // Without a text function the result is empty, and QToolTip shows nothing for an empty text.
    return m_text ? m_text() : QString();
}

void CardHoverTooltip::show()
{
    if (m_card && m_card->isVisible()) {
        QToolTip::showText(QCursor::pos(), text(), m_card);
    }
}

bool CardHoverTooltip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Starting a running timer again counts the full delay from zero.
        m_timer->start();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
        m_timer->stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        return true; // only the card's own delay shows the text
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
