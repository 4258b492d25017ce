/*
 * Turns the pointer and focus events of an inner button into a look for the surface around it. The
 * event filter on the button keeps three flags; a change in one calls refresh(), which combines
 * them with the configuration, sets the surface's look and repaints the icon. The button in turn
 * reads the icon and its colour back from its owner when it paints. setConfig() replaces the whole
 * configuration, and a click runs the action held there at that moment.
 */
#include "shell/controls/viewer_topbar_action_button.h"

#include "base/guarded_call.h"
#include "look/colors.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korvane {

namespace {

constexpr qreal s_pressedDepth = 0.54;
constexpr qreal s_activeDepth = 0.88; // hovered or focused
constexpr qreal s_restingDepth = 0.72;

} // namespace

// The flat button inside the surface: no background or state colours of its own, only the
// icon. It announces the selected state as checked without ever toggling it on a click.
class ViewerTopbarActionButton::InnerButton : public QAbstractButton
{
public:
    explicit InnerButton(ViewerTopbarActionButton *owner)
        : QAbstractButton(owner)
        , m_owner(owner)
    {
        setFixedSize(side, side);
        setFocusPolicy(Qt::StrongFocus);
        // The button paints no background, so the surface beneath stays visible around the icon.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewerTopbarIcon &icon = m_owner->config().icon;
        // An empty function must not be called: without an icon the button stays blank but still
        // works.
        if (!icon) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        icon(painter, QRectF(rect()), m_owner->iconColor());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Space is the button's own; Enter activates it as well, as everywhere in the app.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // click() does nothing on a disabled button, so Enter needs no check of its own here.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // The base class would flip a checkable button here on each click. Left empty, the checked
    // state changes through setConfig() alone.
    void nextCheckState() override { }

private:
    ViewerTopbarActionButton *m_owner;
};

ViewerTopbarIcon materialTopbarIcon(char16_t glyph)
{
    // The glyph is captured by value, so the returned function may outlive this call.
    return [glyph](QPainter &painter, const QRectF &box, const QColor &color) {
        paintMaterialIcon(painter, box, glyph, ViewerTopbarActionButton::iconSize, color);
    };
}

ViewerTopbarActionButton::ViewerTopbarActionButton(QWidget *parent)
    : ViewerTopbarActionButton(ViewerTopbarActionButtonConfig(), parent)
{
}

ViewerTopbarActionButton::ViewerTopbarActionButton(
    ViewerTopbarActionButtonConfig config, QWidget *parent)
    : ViewerTarnelSurface(parent)
    , m_button(new InnerButton(this))
{
    setFixedSize(side, side);
    setChild(m_button);
    m_button->installEventFilter(this);
    // A copy runs: what it does rebuilds the bar, which gives this button a new configuration.
    connect(m_button, &QAbstractButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_config.onPressed); });
    m_config.onPressed = [] {}; // so that the first configuration below counts as a change
    setConfig(std::move(config));
}

QWidget *ViewerTopbarActionButton::button() const
{
    return m_button;
}

void ViewerTopbarActionButton::setConfig(ViewerTopbarActionButtonConfig config)
{
    // Read before the move below replaces the configuration that isActionEnabled() looks at.
    const bool wasEnabled = isActionEnabled();
    m_config = std::move(config);
    // The getters already mask the flags while disabled, but the filter ignores events then.
    // Without this reset, a button disabled under the pointer would come back as hovered even if
    // the pointer had left meanwhile.
    if (wasEnabled && !isActionEnabled()) {
        m_hovered = false;
        m_focused = false;
        m_pressed = false;
    }
    setObjectName(m_config.surfaceKey);
    m_button->setObjectName(m_config.buttonKey);
    m_button->setToolTip(m_config.tooltip);
    m_button->setAccessibleName(m_config.tooltip);
    // This has to come before setChecked(), which has no effect on a button that is not checkable.
    m_button->setCheckable(m_config.selected);
    m_button->setChecked(m_config.selected);
    m_button->setEnabled(isActionEnabled());
    if (isActionEnabled()) {
        m_button->setCursor(Qt::PointingHandCursor);
    } else {
        m_button->unsetCursor();
    }
    refresh();
}

QColor ViewerTopbarActionButton::iconColor() const
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    const QColor muted =
        colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
    // Disabled is tested before selected, so a selected button without an action is drawn muted,
    // not in the primary colour.
    if (!isActionEnabled()) {
        return withOpacity(muted, disabledIconAlpha);
    }
    return m_config.selected ? colors.primary : muted;
}

bool ViewerTopbarActionButton::eventFilter(QObject *watched, QEvent *event)
{
    // While disabled no flag changes; the event just goes on to the base class. An event handled
    // below is passed on too, so this filter watches the button without taking anything from it.
    if (watched != m_button || !isActionEnabled()) {
        return ViewerTarnelSurface::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        setPressed(false);
        break;
    case QEvent::MouseButtonPress:
        setPressed(true);
        break;
    case QEvent::MouseButtonRelease:
        setPressed(false);
        break;
    case QEvent::MouseMove: {
        // While the button holds the pointer grab, no leave arrives until the release: dragging
        // off the button must still drop the pressed look.
        const auto *move = static_cast<QMouseEvent *>(event);
        const bool inside = m_button->rect().contains(move->position().toPoint());
        setHovered(inside);
        if (!inside) {
            setPressed(false);
        }
        break;
    }
    case QEvent::FocusIn:
        setFocused(true);
        break;
    case QEvent::FocusOut:
        setFocused(false);
        break;
    default:
        break;
    }
    return ViewerTarnelSurface::eventFilter(watched, event);
}

void ViewerTopbarActionButton::setHovered(bool hovered)
{
    // Dragging sends a stream of moves with the same answer; comparing first avoids a new look and
    // a repaint for each.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        refresh();
    }
}

void ViewerTopbarActionButton::setFocused(bool focused)
{
    if (focused != m_focused) {
        m_focused = focused;
        refresh();
    }
}

void ViewerTopbarActionButton::setPressed(bool pressed)
{
    if (pressed != m_pressed) {
        m_pressed = pressed;
        refresh();
    }
}

// Pressed outranks hovered and focused for the depth. Hovered alone gives a raised surface at
// 0.88; pressing it gives an inset one at 0.54; a selected button at rest is inset at 0.72. Focus
// borrows the selected look but leaves the surface raised.
void ViewerTopbarActionButton::refresh()
{
    TarnelSurfaceLook look;
    look.radius = radius;
    const bool selected = m_config.selected;
    look.elevation =
        selected || isPressed() ? ViewerTarnelElevation::inset : ViewerTarnelElevation::raised;
    look.selected = selected || isFocused();
    look.highlighted = isFocused();
    look.emphasized = isHovered();
    look.depth = isPressed() ? s_pressedDepth
                             : (isHovered() || isFocused() ? s_activeDepth : s_restingDepth);
    setLook(look);
    // The icon's colour depends on the configuration, which the inner button does not watch, so it
    // is told to repaint.
    m_button->update();
}

} // namespace korvane
