#pragma once

#include <QProxyStyle>

class QAbstractButton;
class QFrame;

namespace korvane {

enum class ViewerButtonKind { filled, outlined, text };

// Marks a push button as one of the three button kinds of the theme. Unmarked push buttons
// are outlined (a dialog's changing default button does not change its look).
void setViewerButtonKind(QAbstractButton *button, ViewerButtonKind kind);
// Marks a frame as a card: paper fill, rounded corners and the card side of the theme.
void setViewerCard(QFrame *frame);

// The component defaults of the app theme for Qt's own widgets, over Fusion: push buttons,
// tool (icon) buttons, line edits, tooltips, dialogs and cards. Colours come from the theme in
// force at each widget (`themeOf`).
class ViewerStyle : public QProxyStyle
{
public:
    explicit ViewerStyle(QStyle *base);

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
        const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;

private:
    void drawButtonBevel(
        const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void drawButtonLabel(
        const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
};

} // namespace korvane
