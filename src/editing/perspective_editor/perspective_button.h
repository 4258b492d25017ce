#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace korvane {

// How a perspective dialog button is drawn; the chips, switches, options and the apply button
// differ only in these.
struct PerspectiveButtonLook
{
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    QColor text;
    qreal radius = 10;
    qreal pointSize = 10.5;
    bool bold = false;

    bool operator==(const PerspectiveButtonLook &) const = default;
};

// A button with an optional Material glyph before its text, painted in its look; disabled it
// fades. It can show a busy mark in place of its content.
class PerspectiveButton : public QAbstractButton
{
public:
    PerspectiveButton(
        const QString &text, std::optional<char16_t> glyph, QWidget *parent = nullptr);

    void setLook(const PerspectiveButtonLook &look);
    const PerspectiveButtonLook &look() const { return m_look; }
    void setGlyph(std::optional<char16_t> glyph);
    // Shown centred instead of the glyph and text while set; owned by the button.
    void setBusyMark(QWidget *mark);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setMinimumContentSize(QSize size)
    {
        m_minimum = size;
        updateGeometry();
    }

    QSize sizeHint() const override;
    // Narrow enough to share a panel row; a text that does not fit is elided.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont textFont() const;

    PerspectiveButtonLook m_look;
    std::optional<char16_t> m_glyph;
    QWidget *m_busyMark = nullptr;
    bool m_busy = false;
    QSize m_minimum{ 0, 36 };
};

} // namespace korvane
