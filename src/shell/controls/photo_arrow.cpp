#include "shell/controls/photo_arrow.h"

#include "base/guarded_call.h"
#include "look/box_shadow/box_shadow.h"
#include "look/cubic_curve.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

// Draws the arrow's glow around it and the arrow itself scaled about its centre and at its
// opacity; the glow and the growth reach beyond the widget, which only the effect may paint.
class PhotoArrowEffect : public QGraphicsEffect
{
public:
    explicit PhotoArrowEffect(PhotoArrow *arrow)
        : QGraphicsEffect(arrow)
        , m_arrow(arrow)
    {
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const qreal reach = shadowReach(glow()) + rect.width() * 0.1;
        return rect.adjusted(-reach, -reach, reach, reach);
    }

protected:
    void draw(QPainter *painter) override
    {
        // Drawn from the source's pixmap: drawing the widget straight through would ignore the
        // painter's opacity and transform.
        const PhotoArrowLook &look = m_arrow->shownLook();
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        QPoint offset;
        const QPixmap arrow = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * look.opacity);
        const QPointF centre = box.center();
        painter->translate(centre);
        painter->scale(look.scale, look.scale);
        painter->translate(-centre);
        if (look.glow.alpha() > 0) {
            paintBoxShadow(*painter, box, PhotoArrow::radius, glow());
        }
        painter->drawPixmap(offset, arrow);
        painter->restore();
    }

private:
    BoxShadow glow() const
    {
        return { m_arrow->shownLook().glow, QPointF(), PhotoArrowLook::glowBlur,
            PhotoArrowLook::glowSpread };
    }

    PhotoArrow *m_arrow;
};

PhotoArrow::PhotoArrow(bool isPrevious, QWidget *parent)
    : QAbstractButton(parent)
    , m_isPrevious(isPrevious)
    , m_effect(new PhotoArrowEffect(this))
    , m_transition(new QVariantAnimation(this))
{
    setFixedSize(arrowWidth, arrowHeight);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(isPrevious ? QStringLiteral("Prejšnja fotografija")
                          : QStringLiteral("Naslednja fotografija"));
    setAccessibleName(toolTip());
    setGraphicsEffect(m_effect);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setDuration(transitionMilliseconds);
    m_transition->setEasingCurve(curves::easeOutCubic.toEasingCurve());
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = m_from.lerp(m_target, value.toReal());
        update();
    });
    // A copy runs: stepping to another photo rebuilds the page, which gives the arrow a new one.
    connect(this, &QAbstractButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_onPressed); });
    m_target = targetLook();
    m_shown = m_target;
    refresh();
}

PhotoArrow::~PhotoArrow()
{
    // QWidget's destructor hides the arrow, and the hiding asks the effect for its bounds, which
    // read the arrow's look: the effect goes while the arrow is still whole.
    setGraphicsEffect(nullptr);
}

void PhotoArrow::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

PhotoArrowLook PhotoArrow::targetLook() const
{
    return PhotoArrowLook::of(isActionEnabled(), isActive(), themeOf(this).colorScheme.primary);
}

void PhotoArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_shown.border, 1));
    painter.setBrush(m_shown.fill);
    painter.drawRoundedRect(box, radius - 0.5, radius - 0.5);
    paintMaterialIcon(painter, QRectF(rect()),
        m_isPrevious ? materialIcons::chevronLeft : materialIcons::chevronRight, chevronSize,
        Qt::white);
}

void PhotoArrow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PhotoArrow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PhotoArrow::focusInEvent(QFocusEvent *event)
{
    setFocused(true);
    QAbstractButton::focusInEvent(event);
}

void PhotoArrow::focusOutEvent(QFocusEvent *event)
{
    setFocused(false);
    QAbstractButton::focusOutEvent(event);
}

void PhotoArrow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PhotoArrow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refresh(); // the primary colour follows the theme in force
    }
    QAbstractButton::changeEvent(event);
}

void PhotoArrow::setHovered(bool hovered)
{
    if (hovered != m_hovered) {
        m_hovered = hovered;
        refresh();
    }
}

void PhotoArrow::setFocused(bool focused)
{
    if (focused != m_focused) {
        m_focused = focused;
        refresh();
    }
}

void PhotoArrow::refresh()
{
    const bool enabled = isActionEnabled();
    if (!enabled) {
        // A disabled widget hears no leave or focus-out: forget what it last heard.
        m_hovered = false;
        m_focused = false;
    }
    setEnabled(enabled);
    // A disabled arrow must not swallow clicks meant for the photo under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    if (enabled) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    const PhotoArrowLook target = targetLook();
    if (target == m_target) {
        return;
    }
    m_target = target;
    m_transition->stop();
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        m_shown = target;
        update();
        return;
    }
    m_from = m_shown;
    m_transition->start();
}

} // namespace korvane
