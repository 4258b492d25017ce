/*
 * Shows a popup list of entries at an anchor and hands one result to a callback.
 * showViewerDownwardMenu builds the window, and open() places the card, picks the entry that
 * starts focused and runs the entrance. Keys and clicks that choose or dismiss go through
 * finish(), which fades the card out; deliver() then hides the window, returns the focus,
 * schedules the deletion and calls the callback. A hide from outside goes straight to deliver().
 * Layout, hit tests and painting share m_card and m_scroll, so the menu has to be opened before
 * they mean anything.
 */
#include "look/viewer_downward_menu.h"

#include "base/guarded_call.h"
#include "look/box_shadow/box_shadow.h"
#include "look/colors.h"
#include "look/cubic_curve.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/tarnel_decoration.h"
#include "look/theme_data.h"
#include "look/viewer_theme.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace korvane {

namespace {

constexpr qreal s_cardRadius = 16;
// naturalWidth adds up these icon and check sizes and gaps, and paintEvent takes the same amounts
// off the row. The two must stay in step, or text that should just fit is elided.
constexpr qreal s_iconSize = 20;
constexpr qreal s_iconGap = 12;
constexpr qreal s_checkSize = 17;
constexpr qreal s_checkGap = 10;
// Entrance: each entry starts a little after the one above it.
constexpr qreal s_staggerStep = 0.045;
// From index 5 on the entries start together: 5 × 0.045 = 0.225 is cut to 0.22. The last span then
// ends at 0.92, so long lists are fully in before the card's own progress reaches 1.
constexpr qreal s_staggerLatest = 0.22;
constexpr qreal s_staggerSpan = 0.7;
constexpr qreal s_entrySlide = 5;
constexpr qreal s_cardStartScale = 0.975;
constexpr qreal s_cardSlideFraction = 0.025;

// Maps the card's progress to that of one entry, clamped to its own time span. Index 3 runs from
// 0.135 to 0.835, so a card progress of 0.485 is (0.485 - 0.135) / 0.7 = 0.5 before the curve is
// applied.
qreal staggered(qreal progress, int index)
{
    const qreal start = qMin(index * s_staggerStep, s_staggerLatest);
    const qreal end = qMin(start + s_staggerSpan, 1.0);
    return curves::standard.transform(qBound(0.0, (progress - start) / (end - start), 1.0));
}

} // namespace

ViewerDownwardMenu *showViewerDownwardMenu(QWidget *context, QList<ViewerMenuEntry> entries,
    ViewerDownwardMenuOptions options, ViewerMenuResult onResult)
{
    // A missing context is treated like an empty list. The callback runs before this function
    // returns, so a caller can't count on having the menu pointer by then.
    if (entries.isEmpty() || !context) {
        if (onResult) {
            onResult(std::nullopt);
        }
        return nullptr;
    }
    auto *menu = new ViewerDownwardMenu(
        context, std::move(entries), std::move(options), std::move(onResult));
    menu->open();
    return menu;
}

// The window has no parent, so the context does not own it; deliver() schedules its deletion. The
// context is held weakly and has to be alive when open() runs.
ViewerDownwardMenu::ViewerDownwardMenu(QWidget *context, QList<ViewerMenuEntry> entries,
    ViewerDownwardMenuOptions options, ViewerMenuResult onResult)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_context(context)
    , m_entries(std::move(entries))
    , m_options(std::move(options))
    , m_onResult(std::move(onResult))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("viewer-downward-menu-surface"));
    // The window is larger than the card by shadowMargin on each side, and that border must stay
    // see-through for the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without tracking, moves would arrive only while a button is held and the hover tint would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_options.semanticLabel);
    setAccessibleDescription(QStringLiteral("Zapri meni"));
    // The menu looks like its anchor: same theme, same palette.
    setThemeBrightness(this, themeOf(context).brightness);
    // Read before the popup is shown, because showing it takes the focus away. A returnFocus that
    // is set but holds null means no widget gets the focus back.
    m_returnFocus = m_options.returnFocus ? *m_options.returnFocus
                                          : QPointer<QWidget>(QApplication::focusWidget());
    m_reduceMotion = LumeralMotionSystem::reduceMotionOf(context);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    // The entrance ends here too; m_closing tells the two apart, so the result goes out only after
    // the closing run.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing) {
            deliver();
        }
    });
}

ViewerDownwardMenu::~ViewerDownwardMenu() = default;

bool ViewerDownwardMenu::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Height of the whole list, which can exceed the card: three entries of 48 give 2 × 6 + 144 = 156.
// Whatever goes beyond m_card.height() is the scroll range.
qreal ViewerDownwardMenu::contentHeight() const
{
    qreal height = 2 * verticalPadding;
    for (const ViewerMenuEntry &entry : m_entries) {
        height += entry.height;
    }
    return height;
}

// Width at which the widest entry fits without eliding. A text of 80.3 with icon and check needs
// 24 + 80.3 + 32 + 27 = 163.3, rounded up to 164 so that a fraction of a pixel does not cut it.
qreal ViewerDownwardMenu::naturalWidth() const
{
    const QFontMetricsF metrics(themeOf(m_context).textTheme.bodyMedium->font());
    qreal widest = 0;
    for (const ViewerMenuEntry &entry : m_entries) {
        qreal width = 2 * entryPadding + metrics.horizontalAdvance(entry.text);
        if (entry.icon) {
            width += s_iconSize + s_iconGap;
        }
        if (entry.checked) {
            width += s_checkGap + s_checkSize;
        }
        widest = qMax(widest, width);
    }
    return std::ceil(widest);
}

// The index must be valid. Heights may differ, so the top is summed from the entries above: with
// rows of 48, index 2 starts at 6 + 96 = 102.
QRectF ViewerDownwardMenu::entryRect(int index) const
{
    qreal y = verticalPadding;
    for (int i = 0; i < index; ++i) {
        y += m_entries[i].height;
    }
    return QRectF(0, y, m_card.width(), m_entries[index].height);
}

void ViewerDownwardMenu::open()
{
    QWidget *window = m_context->window();
    const DownwardMenuFrame frame{ window->size(), m_options.screenPadding,
        m_options.bottomViewInset };
    QRectF anchor;
    bool fromPosition = false;
    if (m_options.anchorRect) {
        anchor = *m_options.anchorRect;
    } else {
        // The distances count inwards from the window's edges. In a window 800 wide, left 10 and
        // right 700 give an anchor from x = 10 to x = 100.
        const QMarginsF distances = m_options.position.value_or(QMarginsF());
        anchor = QRectF(QPointF(distances.left(), distances.top()),
            QPointF(frame.overlay.width() - distances.right(),
                frame.overlay.height() - distances.bottom()));
        fromPosition = true;
    }
    m_anchor = adjustDownwardMenuAnchor(frame, anchor, fromPosition, int(m_entries.size()));
    // Must come before focusEntry below, which scrolls against the card's height.
    m_card = placeDownwardMenuCard(frame, m_anchor, m_options.constraints,
        window->layoutDirection() == Qt::RightToLeft, QSizeF(naturalWidth(), contentHeight()));

    // The card is in window coordinates and the popup in global ones. The origin moves out by the
    // margin so that the card itself, not its shadow, lands on the chosen spot.
    const QPoint topLeft =
        window->mapToGlobal(m_card.topLeft().toPoint()) - QPoint(shadowMargin, shadowMargin);
    setGeometry(QRect(topLeft,
        QSize(int(std::ceil(m_card.width())) + 2 * shadowMargin,
            int(std::ceil(m_card.height())) + 2 * shadowMargin)));

    // The entry with the initial value gets the focus when it can take it, else the first.
    const QList<int> focusable = focusableIndexes();
    int initial = focusable.isEmpty() ? -1 : focusable.first();
    // Searched among the enabled entries only, so an initial value on a disabled entry falls back
    // to the first enabled one. With duplicate values the first match wins.
    if (m_options.initialValue.isValid()) {
        for (int i : focusable) {
            if (m_entries[i].value == m_options.initialValue) {
                initial = i;
                break;
            }
        }
    }
    // Set before show(): the member starts at 1, and the first paint would otherwise flash the
    // finished card ahead of the entrance.
    m_progress = m_reduceMotion ? 1.0 : 0.0;
    show();
    setFocus(Qt::PopupFocusReason);
    focusEntry(initial);
    if (!m_reduceMotion) {
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(
            LumeralMotionSystem::resolve(LumeralMotionRole::enter, false).milliseconds());
        m_animation->start();
    }
}

// The first call decides; later ones are dropped, so a second click during the fade cannot change
// the result.
void ViewerDownwardMenu::finish(std::optional<QVariant> value)
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_result = std::move(value);
    // With no animation to wait for, the result goes out within this call, and the menu is already
    // scheduled for deletion when it returns.
    if (m_reduceMotion || !isVisible()) {
        deliver();
        return;
    }
    m_animation->stop();
    // Starts from the progress reached so far: a menu closed at 0.4 of its entrance fades from 0.4
    // to 0 and does not jump to full size first.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(
        LumeralMotionSystem::resolve(LumeralMotionRole::exit, false).milliseconds());
    m_animation->start();
}

// Last step of each way out. The flag is set before hide(), which can lead back here through
// hideEvent.
void ViewerDownwardMenu::deliver()
{
    if (m_delivered) {
        return;
    }
    m_delivered = true;
    m_animation->stop();
    hide();
    // The weak pointer is null if the widget died while the menu was open. A hidden, disabled or
    // unfocusable widget is passed over.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled()
        && m_returnFocus->focusPolicy() != Qt::NoFocus) {
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    }
    // Callback and result move to locals, so the call below does not depend on the menu's members.
    // It comes after the focus is restored, so a callback that sets the focus elsewhere has the
    // last word.
    ViewerMenuResult onResult = std::move(m_onResult);
    const std::optional<QVariant> result = m_result;
    deleteLater();
    if (onResult) {
        // Runs inside the menu's key, mouse, hide and animation handlers; the menu has nobody
        // to tell of a failure, so it is logged.
        guardedCall(logFailure, [&] { onResult(result); });
    }
}

QList<int> ViewerDownwardMenu::focusableIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].enabled) {
            indexes.append(i);
        }
    }
    return indexes;
}

// Takes -1 for no focus. Scrolls just far enough: with ten entries of 48 in a card 300 high, index
// 7 ends at 390, so the scroll becomes 390 + 6 - 300 = 96.
void ViewerDownwardMenu::focusEntry(int index)
{
    m_focused = index;
    if (index >= 0) {
        // Scroll the focused entry into view.
        const QRectF entry = entryRect(index);
        if (entry.top() - m_scroll < 0) {
            m_scroll = entry.top() - verticalPadding;
        } else if (entry.bottom() - m_scroll > m_card.height()) {
            m_scroll = entry.bottom() + verticalPadding - m_card.height();
        }
        // Keeps the list's ends from leaving the card's edges; a list that fits has a range of 0
        // and stays unscrolled.
        m_scroll = qBound(0.0, m_scroll, qMax(0.0, contentHeight() - m_card.height()));
    }
    update();
}

void ViewerDownwardMenu::moveFocus(int step)
{
    const QList<int> focusable = focusableIndexes();
    if (focusable.isEmpty()) {
        return;
    }
    const qsizetype current = focusable.indexOf(m_focused); // -1 when none has the focus
    const qsizetype count = focusable.size();
    // The added count keeps the remainder from going negative, as % keeps the sign in C++. With
    // three entries, a step of -1 from 0 gives -1 + 3 = 2, the last one. Positions count enabled
    // entries, so disabled ones are skipped.
    const qsizetype next = ((current + step) % count + count) % count;
    focusEntry(focusable[next]);
}

void ViewerDownwardMenu::keyPressEvent(QKeyEvent *event)
{
    // Held keys do not repeat.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const QList<int> focusable = focusableIndexes();
    switch (event->key()) {
    // Handled here because QWidget would close a popup on Escape at once, without the closing
    // animation.
    case Qt::Key_Escape:
        finish(std::nullopt);
        return;
    case Qt::Key_Down:
        moveFocus(1);
        return;
    case Qt::Key_Up:
        moveFocus(-1);
        return;
    case Qt::Key_Home:
        if (!focusable.isEmpty()) {
            focusEntry(focusable.first());
        }
        return;
    case Qt::Key_End:
        if (!focusable.isEmpty()) {
            focusEntry(focusable.last());
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Acts on the focused entry, not the hovered one; with no enabled entry the key does
        // nothing and the menu stays open.
        if (m_focused >= 0 && m_entries[m_focused].enabled) {
            finish(m_entries[m_focused].value);
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ViewerDownwardMenu::focusNextPrevChild(bool next)
{
    // Focus traversal runs in a closed loop inside the menu.
    moveFocus(next ? 1 : -1);
    // Returning true tells Qt that the Tab key is dealt with, so the focus does not leave the
    // popup.
    return true;
}

// Turns a widget position into list coordinates by taking off the margin and adding the scroll.
// With rows of 48 and a scroll of 96, y = 60 becomes 60 - 14 + 96 = 142, inside index 2 (102 to
// 150). The padding above and below the rows gives -1.
int ViewerDownwardMenu::entryAt(const QPointF &localPos) const
{
    const QPointF cardPos = localPos - QPointF(shadowMargin, shadowMargin) + QPointF(0, m_scroll);
    if (cardPos.x() < 0 || cardPos.x() > m_card.width()) {
        return -1;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        if (entryRect(i).contains(cardPos)) {
            return i;
        }
    }
    return -1;
}

void ViewerDownwardMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = entryAt(event->position());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void ViewerDownwardMenu::leaveEvent(QEvent *)
{
    m_hovered = -1;
    update();
}

void ViewerDownwardMenu::mousePressEvent(QMouseEvent *event)
{
    // The press only arms the release. The entry under the pointer at release counts, so the
    // pointer can still be dragged to another one.
    m_pressed = true;
    event->accept();
}

void ViewerDownwardMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The popup gets every release while it is open, also that of the press that opened it.
    if (!std::exchange(m_pressed, false)) {
        return;
    }
    const QRectF card(QPointF(shadowMargin, shadowMargin), m_card.size());
    // Checked before entryAt, which knows nothing of the card's top and bottom: a scrolled list
    // has rows beyond them.
    if (!card.contains(event->position())) {
        finish(std::nullopt); // a click beside the card closes the menu
        return;
    }
    const int index = entryAt(event->position());
    // A click on a disabled entry or on the padding leaves the menu open.
    if (index >= 0 && m_entries[index].enabled) {
        finish(m_entries[index].value);
    }
}

void ViewerDownwardMenu::wheelEvent(QWheelEvent *event)
{
    const qreal room = qMax(0.0, contentHeight() - m_card.height());
    // An ordinary wheel notch reports 120, which moves the list by 60 pixels; turning away from
    // the user lowers the scroll.
    m_scroll = qBound(0.0, m_scroll - event->angleDelta().y() / 2.0, room);
    update();
}

void ViewerDownwardMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Qt closes a popup on a press outside it: a dismissal.
    if (!m_closing) {
        m_closing = true;
        m_result.reset();
        deliver();
    }
}

void ViewerDownwardMenu::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = themeOf(this);
    const ColorScheme &scheme = theme.colorScheme;
    const qreal progress = m_reduceMotion ? 1.0 : m_progress;
    const qreal eased = curves::easeOutCubic.transform(progress);
    const qreal reveal = curves::standard.transform(progress);
    const QSizeF card = m_card.size();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(progress);
    // The card starts slightly high and small and settles as eased reaches 1: one 400 high begins
    // 10 pixels up, at 0.975 of its size.
    painter.translate(
        shadowMargin, shadowMargin - (1 - eased) * s_cardSlideFraction * card.height());
    const qreal scale = s_cardStartScale + (1 - s_cardStartScale) * eased;
    painter.scale(scale, scale);
    // Revealed from its top edge.
    painter.setClipRect(QRectF(-shadowMargin, -shadowMargin, card.width() + 2 * shadowMargin,
        card.height() * reveal + shadowMargin));

    const QRectF box(QPointF(0, 0), card);
    paintBoxShadow(
        painter, box, s_cardRadius, { ViewerTarnelColors::shadow(this), QPointF(0, 3), 10, 0 });
    QPainterPath shape;
    shape.addRoundedRect(box, s_cardRadius, s_cardRadius);
    painter.fillPath(
        shape, theme.popupMenu.background.isValid() ? theme.popupMenu.background : scheme.surface);
    painter.save();
    // Intersecting keeps the reveal clip in force while the round corners cut off the row tints.
    // The restore after the loop brings the reveal clip back alone for the border.
    painter.setClipPath(shape, Qt::IntersectClip);
    const TextStyle text = theme.textTheme.bodyMedium->withColor(scheme.onSurface);
    painter.setFont(text.font());
    for (int i = 0; i < m_entries.size(); ++i) {
        const ViewerMenuEntry &entry = m_entries[i];
        const qreal t = m_reduceMotion ? 1.0 : staggered(progress, i);
        // Rows rise into place from up to 5 pixels below while they fade in.
        QRectF row = entryRect(i).translated(0, -m_scroll + (1 - t) * s_entrySlide);
        if (row.bottom() < 0 || row.top() > card.height()) {
            continue;
        }
        // setOpacity replaces the earlier value, so the card's progress has to be multiplied in
        // again.
        painter.setOpacity(progress * t);
        // The keyboard focus takes precedence over hover when both are on one row.
        if (entry.enabled && i == m_focused) {
            painter.fillRect(row, withOpacity(scheme.primary, 0.12));
        } else if (entry.enabled && i == m_hovered) {
            painter.fillRect(row, withOpacity(scheme.primary, 0.08));
        }
        const QColor color = entry.enabled ? scheme.onSurface : theme.disabledForeground;
        QRectF content = row.adjusted(entryPadding, 0, -entryPadding, 0);
        if (entry.icon) {
            paintMaterialIcon(painter, QRectF(content.left(), row.top(), s_iconSize, row.height()),
                *entry.icon, s_iconSize, entry.enabled ? scheme.onSurfaceVariant : color);
            content.setLeft(content.left() + s_iconSize + s_iconGap);
        }
        if (entry.checked) {
            paintMaterialIcon(painter,
                QRectF(content.right() - s_checkSize, row.top(), s_checkSize, row.height()),
                materialIcons::check, s_checkSize, scheme.primary);
            content.setRight(content.right() - s_checkSize - s_checkGap);
        }
        painter.setPen(color);
        painter.setFont(text.font());
        // Elision matters when the width limits make the card narrower than naturalWidth asked
        // for.
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(painter.font()).elidedText(entry.text, Qt::ElideRight, content.width()));
    }
    painter.restore();
    painter.setOpacity(progress);
    painter.setPen(QPen(withOpacity(scheme.outlineVariant, 0.65), 1));
    painter.setBrush(Qt::NoBrush);
    // A stroke 1 wide lies half on each side of its path, so the inset of 0.5 keeps it inside the
    // card, and the radius shrinks alike to follow the corner. Drawn last, it is not covered by
    // the row tints.
    painter.drawRoundedRect(
        box.adjusted(0.5, 0.5, -0.5, -0.5), s_cardRadius - 0.5, s_cardRadius - 0.5);
}

} // namespace korvane
