/*
 * Turns raw mouse, key, focus and hover events on one swatch into the callbacks held in its
 * config, and paints the swatch from a look computed from state. Pointer gestures share two
 * single-shot timers and two flags: a press starts the long-press timer, a release starts the
 * click timer, and a double click cancels the waiting click. Key presses skip the timers and call
 * back directly. Hover and focus changes only set a flag and then call refreshLook, which moves
 * m_scale to its new target, animated or at once; paintEvent reads that scale. Empty callbacks are
 * skipped throughout.
 */
#include "shell/swatch/viewer_layer_swatch.h"

#include "look/lumeral_motion.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace korvane {

using namespace Qt::StringLiterals;

ViewerLayerSwatchLook viewerLayerSwatchLook(
    bool visible, bool isolated, bool hovered, bool focusHighlight, bool reduceMotion)
{
    const bool emphasized = visible || isolated;
    const bool grown = !reduceMotion && (emphasized || hovered || focusHighlight);
    return { emphasized, grown ? 1.08 : 1.0 };
}

// Each flag picks the opposite action, since the text says what the next gesture will do: a
// visible layer offers "skrij", an isolated one "obnovi prikaz".
QString viewerLayerSwatchTooltip(const QString &name, int elementCount, bool visible, bool isolated)
{
    return QStringList{
        name + u" · "_s + QString::number(elementCount) + u" elementov"_s,
        u"Klik: "_s + (visible ? u"skrij"_s : u"prikaži"_s) + u" sloj"_s,
        u"Dvojni klik: "_s + (isolated ? u"obnovi prikaz"_s : u"izoliraj sloj"_s),
        u"Desni klik: možnosti sloja"_s,
    }
        .join(u'\n');
}

ViewerLayerSwatch::ViewerLayerSwatch(ViewerLayerSwatchConfig config, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    setFixedSize(kHitSize, kHitSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Read from m_config, not from the parameter, which was moved from in the initializer list.
    setToolTip(viewerLayerSwatchTooltip(
        m_config.name, m_config.elementCount, m_config.visible, m_config.isolated));
    setAccessibleName(m_config.name);
    setAccessibleDescription(
        u"Enter ali preslednica: prikaži ali skrij sloj. Shift F10: uredi sloj."_s);
    setObjectName(u"viewer-layer-swatch-"_s + m_config.layerId);

    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    // The same interval Qt uses to recognise a double click, measured here from the first release.
    // With 400 ms and a release 80 ms after the press, the click fires at 480 ms, when a second
    // press can no longer make a double click.
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_clickTimer, &QTimer::timeout, this, [this] { firePendingClick(); });
    m_longPressTimer = new QTimer(this);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(kLongPressMilliseconds);
    connect(m_longPressTimer, &QTimer::timeout, this, [this] { fireLongPress(); });

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        update();
    });
    // Starts at the target size, so a new swatch appears at rest and does not grow into place.
    m_scale = look().scale;

    // The glow reaches past the hit area, so it is drawn around the widget by an effect.
    auto *glow = new QGraphicsDropShadowEffect(this);
    QColor glowColor = themeOf(this).colorScheme.primary;
    glowColor.setAlphaF(0.35);
    glow->setColor(glowColor);
    glow->setOffset(0, 0);
    glow->setBlurRadius(9);
    glow->setEnabled(look().emphasized);
    // The widget takes ownership of the effect.
    setGraphicsEffect(glow);
}

ViewerLayerSwatchLook ViewerLayerSwatch::look() const
{
    return viewerLayerSwatchLook(m_config.visible, m_config.isolated, m_hovered, m_focusHighlight,
        LumeralMotionSystem::reduceMotionOf(this));
}

// Call after changing a flag that look() reads. The running animation is stopped first, then
// restarted from the scale now shown, so a reversal does not jump: leaving at 1.05 on the way to
// 1.08 shrinks from 1.05 to 1.0.
void ViewerLayerSwatch::refreshLook()
{
    const qreal target = look().scale;
    m_animation->stop();
    // Also ends here when the target is already shown, for example on hovering a visible layer
    // that is at 1.08.
    if (LumeralMotionSystem::reduceMotionOf(this) || qFuzzyCompare(m_scale, target)) {
        m_scale = target;
        update();
        return;
    }
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(target);
    m_animation->start();
}

bool ViewerLayerSwatch::hasPendingClick() const
{
    return m_clickTimer->isActive();
}

// Stops the timer itself, because a direct call may come before the interval has run out and the
// timeout would then toggle a second time.
void ViewerLayerSwatch::firePendingClick()
{
    m_clickTimer->stop();
    if (m_config.onToggle) {
        m_config.onToggle();
    }
}

void ViewerLayerSwatch::fireLongPress()
{
    m_longPressTimer->stop();
    // Set even when there is no edit callback, so that the release after a long hold is not taken
    // for a click. It precedes the callback, which may run an event loop of its own and receive
    // that release.
    m_longPressed = true;
    if (m_config.onEditLayer) {
        m_config.onEditLayer();
    }
}

void ViewerLayerSwatch::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre, (18, 18) in the 36 px area, makes the scale grow the square
    // evenly on all sides. At 1.08 the 26 px square covers about 28 px and still fits.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    const QRectF square(-kSquareSize / 2.0, -kSquareSize / 2.0, kSquareSize, kSquareSize);
    const bool emphasized = look().emphasized;
    QPainterPath path;
    path.addRoundedRect(square, 8, 8);
    painter.fillPath(path, m_config.color);
    if (emphasized) {
        painter.setPen(QPen(scheme.primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half the 1.5 px pen lies on each side of its path, so an inset of 0.75 keeps the outer
        // edge of the stroke on the square's edge; the radius shrinks by the same amount, from 8
        // to 7.25.
        painter.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
    }
}

void ViewerLayerSwatch::mousePressEvent(QMouseEvent *event)
{
    // Cleared on a press of any button, so an earlier long press cannot swallow this press's
    // click.
    m_longPressed = false;
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
        m_longPressTimer->start();
    }
    event->accept();
}

void ViewerLayerSwatch::mouseMoveEvent(QMouseEvent *event)
{
    // A drag is no long press.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        > QApplication::startDragDistance()) {
        m_longPressTimer->stop();
    }
}

void ViewerLayerSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped before any of the early returns, so no edit can fire once the button is up.
    m_longPressTimer->stop();
    event->accept();
    // Letting go outside the widget cancels the gesture, for the right button as well.
    if (!rect().contains(event->position().toPoint())) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (m_config.onMenu) {
            m_config.onMenu(event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton || m_longPressed) {
        return;
    }
    if (m_doubleClicked) {
        m_doubleClicked = false; // the release that ends a double click
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The toggle waits here; firePendingClick runs it unless a double click stops the timer first.
    m_clickTimer->start();
}

// Qt sends press, release, double click, release: this event stands in for the second press. The
// click timer started by the first release is stopped here, and m_doubleClicked tells the last
// release not to start it again.
void ViewerLayerSwatch::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_clickTimer->stop();
    m_doubleClicked = true;
    if (m_config.onDoubleTap) {
        m_config.onDoubleTap();
    }
}

void ViewerLayerSwatch::openMenuIntent()
{
    if (m_config.onEditLayer) {
        m_config.onEditLayer();
    }
}

void ViewerLayerSwatch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_config.onToggle) {
            m_config.onToggle();
        }
        event->accept();
        return;
    // F10 without Shift leaves the switch and goes to the base class, as other unhandled keys do.
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            openMenuIntent();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Menu:
        openMenuIntent();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ViewerLayerSwatch::contextMenuEvent(QContextMenuEvent *event)
{
    // The pointer's menu comes from the right button's release; the keyboard's is the
    // menu intent.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openMenuIntent();
    }
    // Accepted for the mouse too, so that the event does not travel on to a parent widget.
    event->accept();
}

void ViewerLayerSwatch::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    refreshLook();
    QWidget::enterEvent(event);
}

void ViewerLayerSwatch::leaveEvent(QEvent *event)
{
    m_hovered = false;
    refreshLook();
    QWidget::leaveEvent(event);
}

void ViewerLayerSwatch::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Only focus that arrives by keyboard grows the swatch. The focus taken in mouseReleaseEvent
    // has the mouse reason and so shows no highlight.
    m_focusHighlight = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason;
    refreshLook();
    QWidget::focusInEvent(event);
}

void ViewerLayerSwatch::focusOutEvent(QFocusEvent *event)
{
    m_focusHighlight = false;
    refreshLook();
    QWidget::focusOutEvent(event);
}

} // namespace korvane
