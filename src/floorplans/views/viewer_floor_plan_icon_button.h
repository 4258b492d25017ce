#pragma once

#include <QAbstractButton>

namespace korvane {

// A small square button of the floor-plan views showing one Material Icons glyph on the
// surface colour at 90 % opacity.
class ViewerFloorPlanIconButton : public QAbstractButton
{
public:
    ViewerFloorPlanIconButton(char16_t glyph, const QString &toolTip, const QString &objectName,
        int side, QWidget *parent = nullptr);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t m_glyph;
};

} // namespace korvane
