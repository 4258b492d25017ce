#pragma once

#include <QApplication>
#include <QHash>
#include <QResizeEvent>
#include <QSet>
#include <QString>
#include <QWidget>

namespace korvane::testing {

// Watches the resize events every widget gets, for tests that sweep a screen through window
// sizes. A widget that changes its own size constraints in answer to its own resize can make a
// scroll area flip it between two sizes, each resize delivered inside the last, until the stack
// runs out. The watch counts, per widget, how deeply its resizes nest, and from `startStep` on
// how many it gets for one window resize (a screen that opens lays itself out many times); past
// either limit it refuses the resize, which ends such a loop, and remembers the widget for the
// failure message.
class ResizeWatch : public QObject
{
public:
    // A scroll area may resize its content once more while the content's resize is still being
    // delivered (when its scroll bar comes or goes); a third level is a loop.
    static constexpr int kDepthLimit = 2;
    // A widget's resizes for one window resize: the layout's, the scroll area's answer and a few
    // more as scroll bars settle.
    static constexpr int kCountLimit = 6;

    ResizeWatch() { qApp->installEventFilter(this); }
    ~ResizeWatch() override { qApp->removeEventFilter(this); }

    // Counts anew for the next window resize; the nesting seen so far is kept.
    void startStep()
    {
        m_counting = true;
        m_counts.clear();
    }

    bool tripped() const { return !m_refused.isEmpty(); }
    // The first widget whose resize was refused, with its depth and count then; empty if none.
    QString refused() const { return m_refused; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize || !watched->isWidgetType()
            || m_delivering.contains(event)) {
            return false;
        }
        const int depth = m_depths.value(watched) + 1;
        const int count = m_counting ? ++m_counts[watched] : 0;
        if (depth > kDepthLimit || count > kCountLimit) {
            if (m_refused.isEmpty()) {
                m_refused = describe(static_cast<QWidget *>(watched))
                    + QStringLiteral(": its resize nested %1 deep").arg(depth)
                    + (m_counting ? QStringLiteral(", resize %1 of one window resize").arg(count)
                                  : QString());
            }
            return true; // refused, so a loop ends here and the test can say where
        }
        // Delivered from here, so that the watch sees when the delivery returns.
        m_depths.insert(watched, depth);
        m_delivering.insert(event);
        QCoreApplication::sendEvent(watched, event);
        m_delivering.remove(event);
        if (depth == 1) {
            m_depths.remove(watched);
        } else {
            m_depths.insert(watched, depth - 1);
        }
        return true;
    }

private:
    // The widget's class and the nearest object name on its way up.
    static QString describe(const QWidget *widget)
    {
        QString named;
        for (const QWidget *up = widget; up && named.isEmpty(); up = up->parentWidget()) {
            named = up->objectName();
        }
        return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in '")
            + named + u'\'';
    }

    QHash<QObject *, int> m_depths;
    QHash<QObject *, int> m_counts;
    QSet<QEvent *> m_delivering;
    bool m_counting = false;
    QString m_refused;
};

} // namespace korvane::testing
