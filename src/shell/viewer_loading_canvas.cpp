/*
 * Draws the loading mark or bar and drives its movement. The setters, the show and hide events and
 * the accessibility signal feed two private steps: one starts or stops the repeating phase, the
 * other builds a frame and asks for a repaint if it differs from the last painted one. Painting
 * stores the frame it draws as the base for that comparison. Screen readers reach the same state
 * through an interface whose factory is registered with the first canvas.
 */
#include "shell/viewer_loading_canvas.h"

#include "look/accessibility_settings.h"
#include "look/lumeral_motion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Reads the canvas to screen readers as a progress indicator whose value is its per-cent text.
class LoadingCanvasAccessible : public QAccessibleWidget
{
public:
    explicit LoadingCanvasAccessible(ViewerLoadingCanvas *canvas)
        : QAccessibleWidget(canvas, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            // The cast holds because the constructor takes a ViewerLoadingCanvas, so the widget
            // behind this interface has that type.
            return static_cast<const ViewerLoadingCanvas *>(widget())->accessibleValueText();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *loadingCanvasAccessible(const QString &, QObject *object)
{
    if (auto *canvas = qobject_cast<ViewerLoadingCanvas *>(object)) {
        return new LoadingCanvasAccessible(canvas);
    }
    // Null tells Qt that this factory does not handle the object, so it goes on to the others.
    return nullptr;
}

void installAccessibleFactory()
{
    // A static initializer runs once per process, so many canvases still register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(loadingCanvasAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

qreal finiteProgress(qreal progress)
{
    // NaN would pass through std::clamp unchanged, as comparisons with it are false. Positive
    // infinity gives 0 here, not 1.
    if (!std::isfinite(progress)) {
        return 0;
    }
    return std::clamp(progress, 0.0, 1.0);
}

ViewerLoadingCanvas::ViewerLoadingCanvas(QWidget *parent)
    : QWidget(parent)
{
    installAccessibleFactory();
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, this,
        [this] { updateReducedMotion(); });
    // The signal tells of later changes, so the present setting has to be read once here.
    updateReducedMotion();
}

void ViewerLoadingCanvas::setProgress(std::optional<qreal> progress)
{
    // Compared as the canvas cleans them, so NaN does not count as a change every time.
    const auto cleaned = [](std::optional<qreal> value) {
        return value ? std::optional<qreal>(finiteProgress(*value)) : std::nullopt;
    };
    // Going from 1.0 to 1.5 is no change, as both clean to 1; going from none to 0 is one, since
    // an empty optional differs from 0.
    const bool valueChanged = cleaned(progress) != cleaned(m_progress);
    m_progress = progress;
    synchronizeAnimation();
    refreshFrame();
    if (valueChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValueText());
        QAccessible::updateAccessibility(&event);
    }
}

void ViewerLoadingCanvas::setColor(std::optional<QColor> color)
{
    m_color = color;
    refreshFrame();
}

void ViewerLoadingCanvas::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
}

void ViewerLoadingCanvas::setLinear(bool linear)
{
    m_linear = linear;
    refreshFrame();
}

bool ViewerLoadingCanvas::isAnimating() const
{
    return m_controller && m_controller->state() == QAbstractAnimation::Running;
}

KorvaneLoadingPainter ViewerLoadingCanvas::framePainter() const
{
    KorvaneLoadingPainter frame;
    if (m_progress) {
        frame.progress = finiteProgress(*m_progress);
    }
    // A stopped controller keeps its last value, so the phase stays where it stood. Before the
    // first run there is no controller and the painter's own default applies.
    if (m_controller && m_controller->currentValue().isValid()) {
        frame.phase = m_controller->currentValue().toReal();
    }
    frame.reduceMotion = m_reducedMotion;
    frame.color = m_color;
    frame.bar = m_linear;
    return frame;
}

QString ViewerLoadingCanvas::accessibleValueText() const
{
    if (!m_progress) {
        return {};
    }
    // Rounds to the nearest whole number: 0.996 gives 99.6 and reads "100 %", so the full value
    // can be read out slightly before the end.
    return QString::number(std::lround(finiteProgress(*m_progress) * 100)) + QStringLiteral(" %");
}

void ViewerLoadingCanvas::paintEvent(QPaintEvent *)
{
    m_painted = framePainter();
    QPainter painter(this);
    m_painted.paint(painter, QSizeF(size()));
}

void ViewerLoadingCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt has already updated isVisible() when the show and hide events arrive, so the check inside
    // sees the new state.
    synchronizeAnimation();
}

void ViewerLoadingCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    synchronizeAnimation();
}

void ViewerLoadingCanvas::updateReducedMotion()
{
    m_reducedMotion = LumeralMotionSystem::reduceMotionOf(this);
    synchronizeAnimation();
    refreshFrame();
}

// Runs the phase only while it can change what is drawn: no known progress, motion allowed and
// the canvas on screen.
void ViewerLoadingCanvas::synchronizeAnimation()
{
    if (m_progress || m_reducedMotion || !isVisible()) {
        if (m_controller) {
            m_controller->stop();
        }
        return;
    }
    if (!m_controller) {
        m_controller = new QVariantAnimation(this);
        m_controller->setStartValue(0.0);
        m_controller->setEndValue(1.0);
        m_controller->setDuration(cycleMilliseconds);
        m_controller->setLoopCount(-1);
        // Connected once, together with the creation, so that later restarts do not make a tick
        // refresh twice.
        connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { refreshFrame(); });
    }
    // Starting after a stop begins again at phase 0, not at the value last held.
    if (m_controller->state() != QAbstractAnimation::Running) {
        m_controller->start();
    }
}

void ViewerLoadingCanvas::refreshFrame()
{
    if (framePainter().shouldRepaint(m_painted)) {
        update();
    }
}

} // namespace korvane
