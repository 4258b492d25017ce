#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

// One line of the home screen that tells the state of a list: a sign and a wrapped text, muted
// or, as a warning, on the error container. A notice can be announced to assistive technology
// as a live region: each new text is sent as a name change.
class HomeNotice : public QWidget
{
public:
    enum class Tone { muted, warning };

    HomeNotice(
        char16_t icon, const QString &key, Tone tone = Tone::muted, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Announce each text shown from now on.
    void setLiveRegion(bool live) { m_live = live; }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void announce();

    Tone m_tone;
    bool m_live = false;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace korvane
