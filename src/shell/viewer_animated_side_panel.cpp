#include "shell/viewer_animated_side_panel.h"

#include "look/accessibility_settings.h"
#include "look/cubic_curve.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// How far left of its place the panel starts, as a share of its width.
constexpr qreal kStartShift = 0.035;

} // namespace

ViewerAnimatedSidePanel::ViewerAnimatedSidePanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-animated-side-panel"));
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("viewer-side-panel-area"));
    m_area->setEnabled(false); // nothing to take the pointer or the focus yet
    // The panel's own effects (a surface's shadow) stay its own: the fade sits on this holder.
    m_holder = new QWidget(m_area);
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, this,
        [this] { motionChanged(); });
}

void ViewerAnimatedSidePanel::setRail(QWidget *rail)
{
    if (rail == m_rail) {
        return;
    }
    if (m_rail) {
        m_rail->hide();
    }
    m_rail = rail;
    if (m_rail) {
        m_rail->setParent(this);
        m_rail->show();
    }
    motionChanged();
}

void ViewerAnimatedSidePanel::setPanel(QWidget *panel)
{
    m_panel = panel;
    if (panel) {
        if (m_shownPanel && m_shownPanel != panel) {
            m_shownPanel->hide();
        }
        m_shownPanel = panel;
        if (panel->parentWidget() != m_holder) {
            panel->setParent(m_holder);
        }
        panel->show();
    }
    // Closing: no pointer and no focus, also while it slides out.
    m_area->setEnabled(panel != nullptr);
    if (!panel && m_area->isAncestorOf(QApplication::focusWidget())) {
        setFocus();
    }
    runMotion();
}

void ViewerAnimatedSidePanel::setPanelWidth(qreal width)
{
    m_panelWidth = width;
    motionChanged();
}

bool ViewerAnimatedSidePanel::animationsLeftOut() const
{
    const std::optional<AccessibilityFlags> flags = AccessibilitySettings::instance()->flags();
    return flags && flags->disableAnimations;
}

qreal ViewerAnimatedSidePanel::shownAmount() const
{
    if (animationsLeftOut()) {
        return m_panel ? 1 : 0;
    }
    return curves::easeOutCubic.transform(m_value);
}

qreal ViewerAnimatedSidePanel::panelOpacity() const
{
    return m_fade ? m_fade->opacity() : 1.0;
}

bool ViewerAnimatedSidePanel::isMoving() const
{
    return m_motion && m_motion->state() == QAbstractAnimation::Running;
}

// Forwards to open while a panel is given, in reverse to close otherwise; from where it is.
void ViewerAnimatedSidePanel::runMotion()
{
    const qreal target = m_panel ? 1 : 0;
    if (!m_motion) {
        // Starts where the first configuration stands: open with a panel, else closed.
        m_motion = new QVariantAnimation(this);
        m_value = target;
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_value = value.toReal();
            motionChanged();
        });
        connect(m_motion, &QVariantAnimation::finished, this, [this] { motionChanged(); });
        motionChanged();
        return;
    }
    m_motion->stop();
    if (m_value == target || animationsLeftOut()) {
        m_value = target;
        motionChanged();
        return;
    }
    // The whole way takes the full time; a part of it takes its share.
    const int full = m_panel ? openMilliseconds : closeMilliseconds;
    m_motion->setDuration(std::max(1, int(std::lround(full * std::abs(target - m_value)))));
    m_motion->setStartValue(m_value);
    m_motion->setEndValue(target);
    m_motion->start();
}

void ViewerAnimatedSidePanel::motionChanged()
{
    if (!m_panel && shownAmount() <= 0 && m_shownPanel) {
        m_shownPanel->hide();
        m_shownPanel = nullptr;
    }
    const qreal amount = shownAmount();
    const int railWidth = this->railWidth();
    setFixedWidth(railWidth + int(std::lround(amount * (m_panelWidth + panelGap))));
    placeChildren();
}

// The rail's own width: its fixed or minimum width, else what it asks for.
int ViewerAnimatedSidePanel::railWidth() const
{
    return m_rail ? std::max({ 0, m_rail->minimumWidth(), m_rail->sizeHint().width() }) : 0;
}

void ViewerAnimatedSidePanel::placeChildren()
{
    const int railWidth = this->railWidth();
    if (m_rail) {
        m_rail->setGeometry(0, 0, railWidth, height());
    }
    const qreal amount = shownAmount();
    m_area->setGeometry(railWidth, 0, std::max(0, width() - railWidth), height());
    const qreal shift = kStartShift * m_panelWidth * (1 - amount);
    m_holder->setGeometry(
        int(std::lround(panelGap - shift)), 0, int(std::lround(m_panelWidth)), height());
    if (m_shownPanel) {
        m_shownPanel->setGeometry(m_holder->rect());
    }
    // Faded only while it moves: an effect around the panel's own effects costs a pixmap per
    // frame, and at rest there is nothing to fade.
    if (amount > 0 && amount < 1) {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(m_holder);
            m_holder->setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(amount);
    } else if (m_fade) {
        m_holder->setGraphicsEffect(nullptr); // deletes it
        m_fade = nullptr;
    }
}

QSize ViewerAnimatedSidePanel::sizeHint() const
{
    return { minimumWidth(), m_rail ? std::max(0, m_rail->sizeHint().height()) : 0 };
}

QSize ViewerAnimatedSidePanel::minimumSizeHint() const
{
    return { minimumWidth(), 0 };
}

void ViewerAnimatedSidePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

} // namespace korvane
