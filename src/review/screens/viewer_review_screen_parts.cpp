/*
 * Small widget helpers for the review screens: a wrapping label, a busy bar and an event filter
 * that turns Enter into a button click. Both factories return widgets without a parent, so the
 * caller must place or own them.
 */
#include "review/screens/viewer_review_screen_parts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace korvane {

QLabel *reviewWrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

namespace {

class EnterClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && button->isEnabled() && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // click() toggles a checkable button just as the mouse does; returning true stops the
            // key from going any further.
            button->click();
            return true;
        }
        return false;
    }
};

} // namespace

void reviewClickOnEnter(QAbstractButton *button)
{
    // Parented to the button, so the filter is deleted with it.
    button->installEventFilter(new EnterClicks(button));
}

QProgressBar *reviewProgressBar()
{
    auto *bar = new QProgressBar;
    // An equal minimum and maximum make the bar run as a busy indicator.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setAccessibleName(QStringLiteral("Nalaganje"));
    return bar;
}

} // namespace korvane
