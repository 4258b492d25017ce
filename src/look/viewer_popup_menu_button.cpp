/*
 * Opens a menu below a button and reports the choice, scrolling the button up first when too
 * little room is left under it. A click or key leads to showMenu, which builds the entries, marks
 * the button open and goes on to openBelowTrigger, either at once or when the scroll animation
 * ends. The open flag is set before any scrolling and cleared when the menu reports back, so a
 * second request in between does nothing. Painting reads the same flag together with focus, hover
 * and the enabled state.
 */
#include "look/viewer_popup_menu_button.h"

#include "base/guarded_call.h"
#include "look/colors.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int s_iconButtonSize = 40;
constexpr int s_inkRadius = 12;
// Less room than this below the trigger scrolls it up first.
constexpr int s_minRoomBelowButton = 140;
// Subtracted from the room below the trigger before it is compared with the minimum.
constexpr int s_roomMargin = 14;
constexpr qreal s_scrollTargetFraction = 0.15;

// Walks up the parents and returns the nearest enclosing scroll area, or null when there is none,
// in which case showMenu opens the menu without scrolling.
QScrollArea *scrollAreaAround(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            return area;
        }
    }
    return nullptr;
}

} // namespace

ViewerPopupMenuButton::ViewerPopupMenuButton(ItemBuilder itemBuilder, QWidget *parent)
    : QWidget(parent)
    , m_itemBuilder(std::move(itemBuilder))
    , m_icon(materialIcons::moreVert)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // A fallback name for screen readers until setMenuTooltip replaces it.
    setAccessibleName(QStringLiteral("Meni"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ViewerPopupMenuButton::setMenuTooltip(const QString &tooltip)
{
    m_tooltip = tooltip;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

// The glyph shows only while no trigger widget is set.
void ViewerPopupMenuButton::setIcon(char16_t glyph)
{
    m_icon = glyph;
    update();
}

// Deletes the previous trigger; null brings back the icon button.
void ViewerPopupMenuButton::setTrigger(QWidget *trigger)
{
    delete m_trigger;
    m_trigger = trigger;
    if (trigger) {
        // Mouse and focus have to stay with the button itself, since its own handlers open the
        // menu and track hover; the trigger is only there to be seen.
        trigger->setAttribute(Qt::WA_TransparentForMouseEvents);
        trigger->setFocusPolicy(Qt::NoFocus);
        layout()->addWidget(trigger);
    }
    updateGeometry();
}

// Keeps its own flag apart from QWidget's enabled state, so mouse events still arrive and showMenu
// has to check the flag. A menu that is already open is not closed here.
void ViewerPopupMenuButton::setMenuEnabled(bool enabled)
{
    m_enabled = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QSize ViewerPopupMenuButton::sizeHint() const
{
    if (m_trigger) {
        return m_trigger->sizeHint();
    }
    return QSize(s_iconButtonSize, s_iconButtonSize);
}

// Emits only on a real change, and after m_open is updated, so slots that ask isMenuOpen() get the
// new state.
void ViewerPopupMenuButton::setOpen(bool open)
{
    if (m_open != open) {
        m_open = open;
        update();
        Q_EMIT menuOpenChanged(open);
    }
}

void ViewerPopupMenuButton::showMenu()
{
    // The builder is tested too, because calling an empty std::function throws.
    if (m_open || !m_enabled || !m_itemBuilder) {
        return;
    }
    const QList<ViewerMenuEntry> entries = m_itemBuilder();
    // With no entries nothing has changed yet, so menuOpenChanged stays silent.
    if (entries.isEmpty()) {
        return;
    }
    setOpen(true);
    QWidget *overlay = window();
    const int triggerBottom = mapTo(overlay, QPoint(0, height())).y();
    // In a window 800 high with the trigger's bottom at 660, the room is 800 - 660 - 14 = 126,
    // less than 140, so the area scrolls first.
    const int roomBelow = overlay->height() - triggerBottom - s_roomMargin;
    QScrollArea *area = scrollAreaAround(this);
    if (roomBelow < s_minRoomBelowButton && area) {
        // Scroll the trigger to 15 % from the top of its scroll area, then open.
        QScrollBar *bar = area->verticalScrollBar();
        // Measured in the scrolled content, not the viewport, so it compares directly with scroll
        // bar values. A trigger at 500 in a viewport 600 high gives 500 - 90 = 410, then limited
        // to the bar's range.
        const int triggerTop = mapTo(area->widget(), QPoint(0, 0)).y();
        const int target = qBound(bar->minimum(),
            triggerTop - int(area->viewport()->height() * s_scrollTargetFraction), bar->maximum());
        const int duration = LumeralMotionSystem::resolve(
            LumeralMotionRole::move, LumeralMotionSystem::reduceMotionOf(this))
                                 .milliseconds();
        QPointer<ViewerPopupMenuButton> self(this);
        // Runs after showMenu may have returned, hence the copied entries and the guarded pointer.
        // If the button was disabled during the scroll, the open flag is taken back, or the button
        // could not open again.
        auto afterScroll = [self, entries] {
            if (!self) {
                return;
            }
            if (!self->m_enabled) {
                self->setOpen(false);
                return;
            }
            self->openBelowTrigger(entries);
        };
        // Without motion, or when the bar already stands at the target, there is nothing to wait
        // for and the menu opens right away.
        if (duration <= 0 || bar->value() == target) {
            bar->setValue(target);
            afterScroll();
            return;
        }
        auto *scroll = new QPropertyAnimation(bar, "value", bar);
        scroll->setDuration(duration);
        scroll->setEndValue(target);
        scroll->setEasingCurve(
            LumeralMotionSystem::resolve(LumeralMotionRole::move, false).curve.toEasingCurve());
        // With the button as context object, the connection ends if the button is destroyed during
        // the animation.
        connect(scroll, &QPropertyAnimation::finished, this,
            [afterScroll] { guardedCall(logFailure, afterScroll); });
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    openBelowTrigger(entries);
}

// Called after any scrolling, because the anchor is the button's position in the window at this
// moment.
void ViewerPopupMenuButton::openBelowTrigger(const QList<ViewerMenuEntry> &entries)
{
    setFocus(Qt::OtherFocusReason);
    ViewerDownwardMenuOptions options;
    options.anchorRect = QRectF(mapTo(window(), QPoint(0, 0)), size());
    options.initialValue = m_initialValue;
    options.constraints = m_constraints;
    options.returnFocus = QPointer<QWidget>(this);
    if (!m_tooltip.isEmpty()) {
        options.semanticLabel = m_tooltip;
    }
    QPointer<ViewerPopupMenuButton> self(this);
    m_menu = showViewerDownwardMenu(this, entries, options, [self](std::optional<QVariant> value) {
        // A button that went away while its menu was open hears nothing.
        if (!self) {
            return;
        }
        // Closed before the choice is announced, so a slot of `selected` sees a closed button and
        // may open it again. Without a value the menu was left with no choice, and only the
        // closing is reported.
        self->setOpen(false);
        if (value) {
            Q_EMIT self->selected(*value);
        }
    });
}

void ViewerPopupMenuButton::keyPressEvent(QKeyEvent *event)
{
    // Modifiers are not looked at, which is how Alt+Arrow down works as well. Other keys go to
    // QWidget, which lets them travel on to the parent.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        guardedCall(logFailure, [this] { showMenu(); }); // the items come from outside
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ViewerPopupMenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Opening on release lets the user cancel a press by dragging off the button.
    if (rect().contains(event->position().toPoint())) {
        guardedCall(logFailure, [this] { showMenu(); });
    }
}

void ViewerPopupMenuButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ViewerPopupMenuButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ViewerPopupMenuButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Recorded even while the menu is disabled; paintTrigger combines both flags, so enabling the
    // button under the pointer shows the hover colour at once.
    m_hovered = true;
    update();
}

void ViewerPopupMenuButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void ViewerPopupMenuButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void ViewerPopupMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTrigger(painter);
}

void ViewerPopupMenuButton::paintTrigger(QPainter &painter)
{
    const ThemeData &theme = themeOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!m_trigger) {
        // The icon button: field background and hairline even when idle.
        const IconButtonThemeData &icon = theme.iconButton;
        painter.setPen(QPen(icon.side.color, icon.side.width));
        painter.setBrush(m_hovered && m_enabled ? icon.hover : icon.background);
        painter.drawRoundedRect(box, icon.radius, icon.radius);
        paintMaterialIcon(
            painter, rect(), m_icon, 20, m_enabled ? icon.foreground : theme.disabledForeground);
    }
    // One state colour at most: open wins over focus, focus over hover. The default QColor is
    // invalid, so an idle button gets no ink. Over the icon button the ink covers the glyph; a
    // trigger widget is a child, painted later, and lies above it.
    QColor ink;
    if (m_open) {
        ink = theme.highlightColor;
    } else if (hasFocus()) {
        ink = theme.focusColor;
    } else if (m_hovered && m_enabled) {
        ink = theme.hoverColor;
    }
    if (ink.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(box, s_inkRadius, s_inkRadius);
    }
}

} // namespace korvane
