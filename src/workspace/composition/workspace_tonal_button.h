#pragma once

#include <QPushButton>

namespace korvane {

// A tonal button: a leading icon and a label on the secondary container colour, muted while
// disabled. "Nazaj na tloris" uses it. Without a label it is a round tonal icon button.
class WorkspaceTonalButton : public QPushButton
{
public:
    WorkspaceTonalButton(char16_t glyph, const QString &text, QWidget *parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    void setGlyph(char16_t glyph);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_glyph;
};

} // namespace korvane
