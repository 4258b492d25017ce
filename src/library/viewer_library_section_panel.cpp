/*
 * Wraps a section's content in a panel that is tinted under the pointer and runs a callback when
 * clicked. Enter and leave events go to setHovered(), which animates a strength between 0 and 1;
 * each new value repaints the tint layer, which asks shownTint() for the colour. Mouse events
 * accepted by a child inside do not arrive here, so the callback answers clicks that the content
 * left alone.
 */
#include "library/viewer_library_section_panel.h"

#include "base/guarded_call.h"
#include "library/rounded_tint.h"
#include "look/lumeral_motion.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/tarnel_christmas_card_snow.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane {

namespace {

constexpr qreal kPanelRadius = 20;

// Paints the hover tint under the content, inside the panel's rounded corners.
class TintLayer : public QWidget
{
public:
    TintLayer(QWidget *content, const ViewerLibrarySectionPanel *panel)
        : m_panel(panel)
    {
        // The shadows of the cards inside fall on the panel, above its fill.
        markTarnelShadowHost(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour from shownTint() already carries its alpha, so the opacity here is 1; another
        // factor would fade the tint twice.
        fillRoundedTint(painter, QRectF(rect()), kPanelRadius, m_panel->shownTint(), 1);
    }

private:
    const ViewerLibrarySectionPanel *m_panel;
};

} // namespace

ViewerLibrarySectionPanel::ViewerLibrarySectionPanel(
    QWidget *content, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_tint(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    // Both ends at 0 give currentValue() a valid number before the first hover, so the tint starts
    // fully transparent.
    m_tint->setStartValue(0.0);
    m_tint->setEndValue(0.0);
    m_tint->setEasingCurve(QEasingCurve::OutCubic);
    auto *surface = new ViewerTarnelPanel;
    surface->setPadding(QMargins());
    m_tintLayer = new TintLayer(content, this);
    surface->setChild(m_tintLayer);
    connect(m_tint, &QVariantAnimation::valueChanged, m_tintLayer, qOverload<>(&QWidget::update));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TarnelChristmasCardSnow(surface, kPanelRadius));
}

QColor ViewerLibrarySectionPanel::shownTint() const
{
    // The colour is looked up at each paint, not stored, so a repaint after a theme change uses
    // the new primary.
    QColor color = themeOf(this).colorScheme.primary;
    color.setAlphaF(float(kHoverTintOpacity * m_tint->currentValue().toReal()));
    return color;
}

void ViewerLibrarySectionPanel::setHovered(bool hovered)
{
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    // Read before the ends are changed, as that can shift the current value. Leaving at a strength
    // of 0.4 fades from 0.4 to 0, not from 1.
    const qreal from = m_tint->currentValue().toReal();
    const qreal to = hovered ? 1.0 : 0.0;
    m_tint->stop();
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        // With both ends at the target, moving the time to the end settles the strength without
        // starting the animation.
        m_tint->setDuration(1);
        m_tint->setStartValue(to);
        m_tint->setEndValue(to);
        m_tint->setCurrentTime(1);
    } else {
        m_tint->setDuration(kTintMilliseconds);
        m_tint->setStartValue(from);
        m_tint->setEndValue(to);
        m_tint->start();
    }
    m_tintLayer->update();
}

void ViewerLibrarySectionPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ViewerLibrarySectionPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ViewerLibrarySectionPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ViewerLibrarySectionPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position decides: a release outside ends the press without a tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped) {
        guardedCallCopy(logFailure, m_onTap); // a copy: the tap may rebuild the section
    }
}

} // namespace korvane
