#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;

namespace korvane {

// The hover text of a home card: shown once the pointer has rested on the card for 800 ms,
// hidden when it leaves. The text is asked for when it is shown, so it follows the card dates.
class CardHoverTooltip : public QObject
{
public:
    static constexpr int kDelayMilliseconds = 800;

    CardHoverTooltip(QWidget *card, std::function<QString()> text);

    QTimer *timer() const { return m_timer; }
    QString text() const;
    // Shows the text now at the pointer (what the timer does).
    void show();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_card;
    std::function<QString()> m_text;
    QTimer *m_timer;
};

} // namespace korvane
