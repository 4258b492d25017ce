/*
 * Draws and measures push buttons, tool buttons, line edits, tooltips and card frames from the
 * theme of the widget at hand, and leaves the rest to the base style. Callers mark buttons and
 * frames through dynamic properties, which the style reads back whenever it sizes or paints them.
 * For a push button, sizeFromContents, drawButtonBevel and drawButtonLabel look up the same kind,
 * so size, background and text colour agree. The backgrounds and borders drawn here all go through
 * fillRounded.
 */
#include "look/viewer_style.h"

#include "look/colors.h"
#include "look/theme_data.h"
#include "look/viewer_palette.h"
#include "look/viewer_theme.h"
#include "look/viewer_theme_scope.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

#include <cmath>

namespace korvane {

namespace {

const char *const s_buttonKindProperty = "viewerButtonKind";
const char *const s_cardProperty = "viewerCard";

// A button without the property, or a call without a widget, counts as outlined.
ViewerButtonKind buttonKindOf(const QStyleOption *option, const QWidget *widget)
{
    if (widget) {
        const QVariant kind = widget->property(s_buttonKindProperty);
        if (kind.isValid()) {
            return ViewerButtonKind(kind.toInt());
        }
    }
    Q_UNUSED(option);
    return ViewerButtonKind::outlined;
}

const ButtonThemeData &buttonTheme(const ThemeData &theme, ViewerButtonKind kind)
{
    switch (kind) {
    case ViewerButtonKind::filled:
        return theme.filledButton;
    case ViewerButtonKind::text:
        return theme.textButton;
    case ViewerButtonKind::outlined:
        // Leaves the switch instead of returning, so a stored number that matches no kind ends at
        // the outlined theme too. The result refers into `theme` and must not outlive it.
        break;
    }
    return theme.outlinedButton;
}

void fillRounded(
    QPainter *painter, const QRectF &rect, qreal radius, const QColor &fill, const Side &side)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A pen draws centred on its path, so the shape moves in by half the line width to keep the
    // border inside `rect`. With width 1 and radius 8, the path is inset by 0.5 with radius 7.5,
    // and the border's outer edge has the full radius 8.
    const qreal inset = side.width / 2;
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    // A QPen of width 0 would still draw a line one pixel wide, so no border needs NoPen.
    painter->setPen(side.width > 0 ? QPen(side.color, side.width) : QPen(Qt::NoPen));
    painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter->drawRoundedRect(shape, radius - inset, radius - inset);
    painter->restore();
}

bool isCard(const QWidget *widget)
{
    return widget && widget->property(s_cardProperty).toBool();
}

} // namespace

void setViewerButtonKind(QAbstractButton *button, ViewerButtonKind kind)
{
    // Stored as an int, so buttonKindOf can read it with toInt() without registering the enum as a
    // meta type.
    button->setProperty(s_buttonKindProperty, int(kind));
    button->update();
}

void setViewerCard(QFrame *frame)
{
    // The property comes before the shape: setting the shape makes QFrame measure its border
    // through the style, and pixelMetric answers 1 only for a frame already marked as a card.
    frame->setProperty(s_cardProperty, true);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->update();
}

ViewerStyle::ViewerStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void ViewerStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    const ThemeData &theme = themeOf(widget);
    // QTipLabel is a private Qt class, so it can only be recognised by name.
    if (widget->inherits("QTipLabel")) {
        // Rounded tooltips: the corners outside the radius stay see-through.
        widget->setAttribute(Qt::WA_TranslucentBackground);
    } else if (qobject_cast<QDialog *>(widget)
        && !widget->testAttribute(Qt::WA_TranslucentBackground)) {
        // Only the Window role changes. Dialogs with a translucent background keep their palette,
        // so a dialog must set that attribute before it is polished to be left alone.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, theme.dialog.background);
        widget->setPalette(palette);
    }
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QToolButton *>(widget)) {
        // Makes Qt repaint the button when the pointer enters or leaves; the hover colours depend
        // on it.
        widget->setAttribute(Qt::WA_Hover);
    }
}

// Push buttons and line edits are measured without the base style, so none of its margins are
// added to the theme's padding.
QSize ViewerStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
    const QSize &contents, const QWidget *widget) const
{
    const ThemeData &theme = themeOf(widget);
    switch (type) {
    case CT_PushButton: {
        const ButtonThemeData &button = buttonTheme(theme, buttonKindOf(option, widget));
        // Contents of 60 by 16 with paddings 20 and 8 and a minimum height of 40 give 60 + 40 =
        // 100 wide and max(16 + 16, 40) = 40 high. The width has no minimum.
        const int width = contents.width() + int(2 * button.paddingHorizontal);
        const int height = qMax(contents.height() + int(2 * button.paddingVertical),
            int(std::ceil(button.minimumHeight)));
        return QSize(width, height);
    }
    case CT_LineEdit: {
        const InputDecorationThemeData &field = theme.inputDecoration;
        return QSize(contents.width() + int(2 * field.paddingHorizontal),
            qMax(contents.height() + int(2 * field.paddingVertical), int(field.minimumHeight)));
    }
    default:
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
}

int ViewerStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return themeOf(widget).tooltip.waitMilliseconds;
    case SH_ToolTipLabel_Opacity:
        // Fully opaque, so the tooltip shows the theme's colours undimmed.
        return 255;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int ViewerStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ToolTipLabelFrameWidth:
        // Space between the tooltip's edge and its text.
        return 6;
    case PM_ButtonMargin:
        // sizeFromContents already adds the padding from the theme.
        return 0;
    case PM_DefaultFrameWidth:
        if (isCard(widget)) {
            // Keeps a card's contents off its border; frames not marked as cards take the base
            // style's width.
            return 1;
        }
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect ViewerStyle::subElementRect(
    SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (element == SE_LineEditContents) {
        // QLineEdit adds 2 pixels of its own on either side of the text, so they are taken off
        // here: a padding of 12 insets by 10, and the text starts at 12.
        const int horizontal = int(themeOf(widget).inputDecoration.paddingHorizontal) - 2;
        return option->rect.adjusted(horizontal, 0, -horizontal, 0);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

void ViewerStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const ThemeData &theme = themeOf(widget);
    switch (element) {
    case PE_PanelTipLabel:
        fillRounded(painter, option->rect, theme.tooltip.radius, theme.tooltip.background, {});
        return;
    case PE_PanelLineEdit: {
        const InputDecorationThemeData &field = theme.inputDecoration;
        const bool focused = option->state & State_HasFocus;
        const bool enabled = option->state & State_Enabled;
        // Disabled wins over focused, so a field that is both shows the disabled border.
        const Side side =
            !enabled ? field.disabledBorder : (focused ? field.focusedBorder : field.enabledBorder);
        fillRounded(painter, option->rect, field.radius, field.fillColor, side);
        return;
    }
    case PE_FrameLineEdit:
        // PE_PanelLineEdit has already drawn the border together with the fill; the base style's
        // frame would go on top of it.
        return;
    case PE_PanelButtonTool: {
        const IconButtonThemeData &icon = theme.iconButton;
        const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
        fillRounded(
            painter, option->rect, icon.radius, hovered ? icon.hover : icon.background, icon.side);
        // Pressed or checked adds a second layer over the background, so a checked button still
        // shows whether it is hovered.
        if (option->state & (State_Sunken | State_On)) {
            fillRounded(painter, option->rect, icon.radius, theme.highlightColor, {});
        }
        return;
    }
    case PE_FrameFocusRect:
        // No dotted focus rectangle: fields show focus by their border and push buttons by the
        // overlay in drawButtonBevel.
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ViewerStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    switch (element) {
    case CE_PushButtonBevel:
        drawButtonBevel(option, painter, widget);
        return;
    case CE_PushButtonLabel:
        drawButtonLabel(option, painter, widget);
        return;
    case CE_ShapedFrame:
        // Other frames break out of the switch and are drawn by the base style.
        if (isCard(widget)) {
            const CardThemeData &card = themeOf(widget).card;
            fillRounded(painter, option->rect, card.radius, card.color, card.side);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Paints in layers: background with border, then at most one translucent state colour. A disabled
// button stops after the first layer.
void ViewerStyle::drawButtonBevel(
    const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const ThemeData &theme = themeOf(widget);
    const ButtonThemeData &button = buttonTheme(theme, buttonKindOf(option, widget));
    const bool enabled = option->state & State_Enabled;
    QColor fill = enabled ? button.background : button.disabledBackground;
    Side side = button.side;
    // A theme whose high-contrast side has no width keeps the normal border.
    if (theme.highContrast && button.highContrastSide.width > 0) {
        side = button.highContrastSide;
    }
    fillRounded(painter, option->rect, button.radius, fill, side);
    if (!enabled) {
        return;
    }
    // Pressed wins over hovered; the app's buttons take the theme's state colours.
    QColor overlay;
    if (option->state & State_Sunken) {
        overlay = button.overlay.isValid()
            ? withOpacity(button.overlay, button.pressedOverlayOpacity)
            : theme.splashColor;
    } else if (option->state & State_MouseOver) {
        overlay = button.overlay.isValid()
            ? withOpacity(button.overlay, button.hoveredOverlayOpacity)
            : theme.hoverColor;
    } else if (option->state & State_HasFocus) {
        // Reached only when the button is neither pressed nor hovered; a button's own overlay
        // colour plays no part here.
        overlay = theme.focusColor;
    }
    if (overlay.isValid()) {
        fillRounded(painter, option->rect, button.radius, overlay, {});
    }
}

void ViewerStyle::drawButtonLabel(
    const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // The cast gives null when the option is not a button option; the base style then draws it
    // unchanged.
    const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!buttonOption) {
        QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, widget);
        return;
    }
    const ButtonThemeData &button = buttonTheme(themeOf(widget), buttonKindOf(option, widget));
    // The option is const and belongs to the caller, so the colours go into a copy.
    QStyleOptionButton copy = *buttonOption;
    const bool enabled = option->state & State_Enabled;
    const QColor foreground = enabled ? button.foreground : button.disabledForeground;
    copy.palette.setColor(QPalette::ButtonText, foreground);
    // The call above set all colour groups, so this one has to follow it. Whichever group the base
    // style picks for the text, it finds the matching colour.
    copy.palette.setColor(QPalette::Disabled, QPalette::ButtonText, button.disabledForeground);
    // Names the base class explicitly: a plain drawControl call would come back here through the
    // override above and never end.
    QProxyStyle::drawControl(CE_PushButtonLabel, &copy, painter, widget);
}

} // namespace korvane
