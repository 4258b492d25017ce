/*
 * Plays a timed scene above the app's widget tree and hands its logo over to the page header. One
 * animation running from 0 to 1 drives it: each value change reaches onFrame, which measures the
 * header's place again and has the overlay lay out its children and schedule its repaint. The
 * destination registers itself when it is shown, giving the flight its end rectangle and the
 * lockup its subtitle. Every way of ending meets in setIntroVisible, which hides the overlay,
 * lifts the input block and lets the header draw its own lockup.
 */
#include "look/viewer_launch_intro.h"

#include "look/accessibility_settings.h"
#include "look/colors.h"
#include "look/korvane_construction.h"
#include "look/lumeral_motion.h"
#include "look/viewer_brand.h"
#include "look/viewer_style.h"
#include "look/viewer_theme.h"
#include "seasonal/tarnel_christmas_launch_decoration.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr qreal s_constructionSide = 260;
// The scene's ground hides the app until it starts to fade here.
constexpr qreal s_groundFadeStart = 0.68;
// Progress is a share of the 3600 ms run, so the ground fades from 2448 ms to 3528 ms.
constexpr qreal s_groundFadeEnd = 0.98;
constexpr qreal s_startMaxWidth = 280;
constexpr qreal s_startHeight = 70;
constexpr qreal s_edgeMargin = 24;

QRectF lerpRect(const QRectF &a, const QRectF &b, qreal t)
{
    return QRectF(lerpNumber(a.left(), b.left(), t), lerpNumber(a.top(), b.top(), t),
        lerpNumber(a.width(), b.width(), t), lerpNumber(a.height(), b.height(), t));
}

bool motionAllowed()
{
    return !LumeralMotionSystem::reduceMotionOf();
}

// Built from the light scheme whatever theme the app uses, because the scene's ground is light.
// The text theme is static, so it is made once, at the first call.
TextStyle taglineStyle()
{
    static const TextTheme text = viewerTextTheme(viewerColorScheme(Brightness::light));
    return *text.bodyMedium;
}

// The tagline, left of "Preskoči" in the bottom row: like the button it lies over the seasonal
// ornaments, which reach into the scene's bottom corners.
class LaunchTagline : public QWidget
{
public:
    explicit LaunchTagline(TextStyle style)
        : m_style(std::move(style))
    {
        setObjectName(QStringLiteral("viewer-launch-tagline"));
        // A press on the text goes to the widget beneath instead of stopping here.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(m_style.font());
        painter.setPen(rgb(0x575158));
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Tvoje mere. Tvoj prostor."));
    }

private:
    TextStyle m_style;
};

} // namespace

// The scene over the app: background, construction, seasonal decoration, the flying lockup and
// the bottom row with the tagline and "Preskoči".
//
// The scene paints every pixel it covers, so Qt paints nothing of the app under it while it
// shows. Until its ground starts to fade the ground hides the app; while it fades, the app
// shows through as a picture taken when the fade began (and again when the size changes): a
// frame then costs the scene alone, not a repaint of every surface and shadow below. What
// changes in the app during the fade shows when the intro ends. The ground itself is drawn once
// per size, and before the fade a frame repaints only the construction.
class LaunchIntroOverlay : public QWidget
{
public:
    // The children are made here but get no geometry or opacity; layoutScene sets both from the
    // progress, so it has to run before a frame looks right.
    explicit LaunchIntroOverlay(ViewerLaunchIntro *intro)
        : QWidget(intro)
        , m_intro(intro)
        , m_lockup(new ViewerBrandLockup(std::nullopt, this))
        , m_lockupOpacity(new QGraphicsOpacityEffect(this))
        , m_bottomRow(new QWidget(this))
        , m_bottomOpacity(new QGraphicsOpacityEffect(this))
    {
        setObjectName(QStringLiteral("viewer-launch-intro"));
        setFocusPolicy(Qt::StrongFocus);
        // This promises Qt that paintEvent covers every pixel. A path through paintEvent that left
        // a gap would show stale content there.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_lockup->setObjectName(QStringLiteral("viewer-launch-docking-brand"));
        m_lockup->setGraphicsEffect(m_lockupOpacity);
        m_lockup->setAttribute(Qt::WA_TransparentForMouseEvents);

        auto *row = new QHBoxLayout(m_bottomRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new LaunchTagline(taglineStyle()), 1);
        m_skip = new QPushButton(QStringLiteral("Preskoči"));
        m_skip->setObjectName(QStringLiteral("viewer-launch-skip"));
        // The button must not take the focus on a click or by Tab, since Escape is handled in the
        // overlay's own keyPressEvent.
        m_skip->setFocusPolicy(Qt::NoFocus);
        setViewerButtonKind(m_skip, ViewerButtonKind::text);
        connect(m_skip, &QPushButton::clicked, intro, [intro] { intro->finish(); });
        row->addWidget(m_skip);
        m_bottomRow->setGraphicsEffect(m_bottomOpacity);
    }

    QPushButton *skipButton() const { return m_skip; }

    // Places everything for the current progress and then asks for the smallest repaint that is
    // enough. It runs on each animation frame, after a resize and after a seek.
    void layoutScene()
    {
        const qreal t = m_intro->progress();
        const QRectF flight = m_intro->flightRect(t);
        // The same span as in flightRect, so the lockup reaches the left edge at the moment the
        // flight lands.
        const qreal d = launchPhase(t, 0.7, 0.96);
        const qreal natural = ViewerBrandLockup::naturalSize(m_subtitle).width() + 1;
        // Exactly as wide as the flight when that is narrower than the full lockup (the mark
        // alone), else free to take its natural width.
        const bool narrow = flight.width() < ViewerBrandLockup::fullMinWidth;
        const qreal lockupWidth = narrow ? flight.width() : natural;
        m_lockup->setAllowedWidth(narrow ? flight.width() : std::numeric_limits<qreal>::infinity());
        // Aligned at a point that moves from the centre to the left edge's centre.
        const qreal x = flight.left() + (flight.width() - lockupWidth) * (1 - d) / 2;
        // With a flight 280 wide and a lockup 200 wide the offset is 40 at the start and 0 on
        // landing. A narrow lockup is as wide as the flight, so its offset stays 0. The width is
        // rounded up so that no part of a pixel is cut off.
        m_lockup->setGeometry(int(std::round(x)), int(std::round(flight.top())),
            int(std::ceil(lockupWidth)), int(std::round(flight.height())));
        // Fades in from 1800 ms to 2304 ms, while paintEvent fades the construction out over
        // nearly the same span.
        m_lockupOpacity->setOpacity(launchPhase(t, 0.5, 0.64));

        // The tagline has no size hint of its own, so the row is as high as the button needs. The
        // width falls back to 0 in a window too narrow for both margins, where the subtraction
        // would go negative.
        const int rowHeight = m_bottomRow->sizeHint().height();
        m_bottomRow->setGeometry(int(s_edgeMargin), height() - int(s_edgeMargin) - rowHeight,
            width() > 2 * s_edgeMargin ? width() - int(2 * s_edgeMargin) : 0, rowHeight);
        m_bottomOpacity->setOpacity(1 - launchPhase(t, 0.68, 0.98));

        // The season is asked for again on every layout, so the decoration comes and goes while
        // the intro runs. It is stacked under the lockup, which keeps the lockup and the bottom
        // row on top of it.
        const std::optional<TarnelChristmasState> season = TarnelChristmasScope::maybeOf(m_intro);
        if (season && season->active) {
            if (!m_decoration) {
                m_decoration = new TarnelChristmasLaunchDecoration(this);
                m_decoration->stackUnder(m_lockup);
                m_decoration->show();
            }
            m_decoration->setGeometry(rect());
            // Both sides are capped at 232: a scene 280 wide and 300 high gives 218.4 by 210, and
            // a larger one ends at 232 by 232.
            const QSizeF lights(qMin(0.78 * width(), 232.0), qMin(0.7 * height(), 232.0));
            const QRectF lightsRect(
                QPointF((width() - lights.width()) / 2, (height() - lights.height()) / 2), lights);
            m_decoration->setFrame(t, lightsRect, season->animated);
        } else if (m_decoration) {
            delete m_decoration;
            m_decoration = nullptr;
        }
        // The partial repaint is allowed only after a frame has painted the ground, because the
        // rest of the scene then stays valid on screen. The 2 extra pixels leave room for
        // antialiased edges.
        if (t < s_groundFadeStart && m_groundShown) {
            update(constructionRect().toAlignedRect().adjusted(-2, -2, 2, 2));
        } else {
            // Taken once per fade, as a resize is what empties the picture again. It has to exist
            // before the repaint below, which draws it under the fading ground.
            if (t >= s_groundFadeStart && m_appPicture.isNull()) {
                takeAppPicture();
            }
            update();
        }
    }

    // Replaces the lockup, since its subtitle is passed at construction. An equal subtitle returns
    // early, so registering the same destination again costs nothing. The new lockup gets its
    // place and opacity at the next layoutScene.
    void setSubtitle(const std::optional<QString> &subtitle)
    {
        if (subtitle == m_subtitle) {
            return;
        }
        m_subtitle = subtitle;
        auto *lockup = new ViewerBrandLockup(subtitle, this);
        lockup->setObjectName(m_lockup->objectName());
        lockup->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A widget owns its graphics effect, so deleting the old lockup deletes the old effect
        // too. The pointer must therefore move to a new effect.
        m_lockupOpacity = new QGraphicsOpacityEffect(this);
        lockup->setGraphicsEffect(m_lockupOpacity);
        // Below the bottom row but above a decoration that already exists, which keeps the
        // stacking order of the first lockup.
        lockup->stackUnder(m_bottomRow);
        lockup->show();
        delete m_lockup;
        m_lockup = lockup;
    }

protected:
    // Paints from back to front: the app's picture once the ground is no longer opaque, then the
    // ground, then the construction until it has faded out.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal t = m_intro->progress();
        const qreal groundOpacity = 1 - launchPhase(t, s_groundFadeStart, s_groundFadeEnd);

        if (groundOpacity < 1) {
            const QRect pictureRect(m_appPictureAt, m_appPicture.deviceIndependentSize().toSize());
            // Without a picture, or with one smaller than the scene, the window colour fills the
            // gap, so that every pixel is still covered.
            if (m_appPicture.isNull() || !pictureRect.contains(rect())) {
                painter.fillRect(rect(), palette().window());
            }
            painter.drawPixmap(m_appPictureAt, m_appPicture);
        }
        painter.setOpacity(groundOpacity);
        painter.drawImage(QPointF(0, 0), ground());
        m_groundShown = true;

        if (t < 0.64) {
            painter.setOpacity(1 - launchPhase(t, 0.51, 0.64));
            // The construction is drawn in its own coordinates, from 0 to 260 on both axes, so the
            // painter is moved to its corner first.
            painter.translate(constructionRect().topLeft());
            paintKorvaneConstruction(painter, QSizeF(s_constructionSide, s_constructionSide), t);
            painter.resetTransform();
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            m_intro->finish();
            return;
        }
        event->accept(); // nothing reaches the app below while the intro shows
    }

    // Returning true tells Qt that Tab has been dealt with, so the focus stays on the overlay.
    bool focusNextPrevChild(bool) override { return true; }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Both images fit one size only. Dropping the picture also makes layoutScene take a new
        // one if the ground is already fading.
        m_ground = {};
        m_appPicture = {};
    }

private:
    QRectF constructionRect() const
    {
        // Centred with fractions kept: in a scene of 800 by 600 the square starts at (270, 170).
        const QSizeF side(s_constructionSide, s_constructionSide);
        return QRectF(QRectF(rect()).center() - QPointF(side.width(), side.height()) / 2, side);
    }

    // The ground: a radial gradient over the whole scene, drawn once per size.
    const QImage &ground()
    {
        const qreal ratio = devicePixelRatioF();
        // The image is kept in device pixels, so a scene of 800 by 600 at a ratio of 2 needs 1600
        // by 1200. Moving to a screen with another ratio therefore rebuilds it as well.
        if (m_ground.isNull() || m_ground.size() != size() * ratio) {
            m_ground = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens the image, so that the gradient and the fill below can
            // use the widget's own coordinates.
            m_ground.setDevicePixelRatio(ratio);
            const QRectF area = rect();
            QRadialGradient background(area.center(), 1.05 * qMin(area.width(), area.height()));
            background.setStops(
                { { 0, rgb(0xFCFAF6) }, { 0.7, rgb(0xF7F0E6) }, { 1.0, rgb(0xE1D7CB) } });
            QPainter painter(&m_ground);
            painter.fillRect(area, background);
        }
        return m_ground;
    }

    // The app under the scene as it is when the ground begins to fade (or the size changes).
    void takeAppPicture()
    {
        // Grabbing the child and not the intro keeps the scene out of its own picture, as the
        // overlay is the child's sibling. Without a child the picture stays null and paintEvent
        // falls back to the window colour.
        if (QWidget *app = m_intro->child()) {
            m_appPicture = app->grab();
            m_appPictureAt = app->mapTo(m_intro, QPoint(0, 0));
        }
    }

    ViewerLaunchIntro *m_intro;
    ViewerBrandLockup *m_lockup;
    QGraphicsOpacityEffect *m_lockupOpacity;
    QWidget *m_bottomRow;
    QGraphicsOpacityEffect *m_bottomOpacity;
    QPushButton *m_skip = nullptr;
    TarnelChristmasLaunchDecoration *m_decoration = nullptr;
    std::optional<QString> m_subtitle;
    QImage m_ground;
    QPixmap m_appPicture;
    QPoint m_appPictureAt;
    bool m_groundShown = false; // a frame painted the ground over the whole scene
};

// The animation and the overlay must both exist before evaluateEnvironment runs, because it may
// stop the one and hide the other at once. The child may be null, which leaves the scene over an
// empty widget.
ViewerLaunchIntro::ViewerLaunchIntro(QWidget *child, bool introEnabled, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_introEnabled(introEnabled)
    , m_visible(introEnabled)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    m_controller = new QVariantAnimation(this);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(durationMilliseconds);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { onFrame(); });
    connect(m_controller, &QVariantAnimation::finished, this, [this] { setIntroVisible(false); });
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, this,
        [this] { evaluateEnvironment(); });
    m_overlay = new LaunchIntroOverlay(this);
    m_overlay->setVisible(m_visible);
    if (m_visible) {
        // A filter on the application sees the events of every widget, including those added to
        // the app later. It is removed as soon as the intro ends.
        qApp->installEventFilter(this);
    }
    evaluateEnvironment();
}

ViewerLaunchIntro::~ViewerLaunchIntro()
{
    qApp->removeEventFilter(this);
}

qreal ViewerLaunchIntro::progress() const
{
    return m_controller->currentValue().isValid() ? m_controller->currentValue().toReal() : 0.0;
}

// An animation that is stopped cannot be paused, so it is started first; once paused, the clock no
// longer moves it. Values outside 0 to 1 are clamped, and 0.5 becomes 1800 ms. The frame is laid
// out explicitly, since an unchanged value sends no signal.
void ViewerLaunchIntro::seek(qreal t)
{
    if (m_controller->state() == QAbstractAnimation::Stopped) {
        m_controller->start();
    }
    m_controller->pause();
    m_controller->setCurrentTime(int(qBound(0.0, t, 1.0) * durationMilliseconds));
    onFrame();
}

// Runs at construction, on every show and when the accessibility settings change. Once reduced
// motion has hidden the intro, allowing motion again does not bring it back, because nothing sets
// m_visible to true after construction.
void ViewerLaunchIntro::evaluateEnvironment()
{
    if (!m_introEnabled || !motionAllowed()) {
        m_controller->stop();
        setIntroVisible(false);
        return;
    }
    // Started once, from the first time the intro is on screen.
    if (!m_started && m_visible && isVisible()) {
        m_started = true;
        // Runs from the next frame, if the intro still shows then.
        QTimer::singleShot(0, this, [this] {
            // The state is checked again because a seek or a finish may have come in between; a
            // timeline held by seek is left where it is.
            if (m_visible && m_controller->state() == QAbstractAnimation::Stopped) {
                m_controller->start();
            }
        });
    }
}

void ViewerLaunchIntro::finish()
{
    // Stopping before the end does not emit finished, so the intro is hidden explicitly.
    m_controller->stop();
    setIntroVisible(false);
}

void ViewerLaunchIntro::setIntroVisible(bool visible)
{
    if (visible == m_visible) {
        return;
    }
    // Set before the destination is refreshed below, because refresh reads this flag to decide
    // whether the header's lockup shows.
    m_visible = visible;
    m_overlay->setVisible(visible);
    if (!visible) {
        qApp->removeEventFilter(this);
        // The app gets the focus unless a widget inside it already has it. With no focus widget at
        // all, isAncestorOf returns false and the child takes it.
        if (m_child && !m_child->isAncestorOf(QApplication::focusWidget())) {
            m_child->setFocus(Qt::OtherFocusReason);
        }
    }
    if (m_destination) {
        m_destination->refresh();
    }
}

// In a window of 1000 by 800 the flight starts at (360, 365) with a size of 280 by 70; a window
// 300 wide narrows it to 252. Until a destination has been measured, the lockup stays there in the
// centre.
QRectF ViewerLaunchIntro::flightRect(qreal t) const
{
    const qreal w = width();
    const qreal h = height();
    const qreal startWidth = qMin(w - 2 * s_edgeMargin, s_startMaxWidth);
    const QRectF start((w - startWidth) / 2, (h - s_startHeight) / 2, startWidth, s_startHeight);
    if (!m_destinationRect) {
        return start;
    }
    return lerpRect(start, *m_destinationRect, launchPhase(t, 0.7, 0.96));
}

void ViewerLaunchIntro::registerDestination(ViewerLaunchDestination *destination)
{
    m_destination = destination;
    m_overlay->setSubtitle(destination->lockup()->subtitle());
    measureDestination();
    destination->refresh();
}

// A destination that is hidden or lies outside this intro's window leaves the last measured
// rectangle in force, so the flight does not jump back.
void ViewerLaunchIntro::measureDestination()
{
    if (!m_destination || !m_destination->isVisible() || !isAncestorOf(m_destination)) {
        return;
    }
    const QRectF rect(m_destination->mapTo(this, QPoint(0, 0)), m_destination->size());
    if (!m_destinationRect || *m_destinationRect != rect) {
        m_destinationRect = rect;
    }
}

void ViewerLaunchIntro::onFrame()
{
    if (!m_visible) {
        return;
    }
    // The flight follows the header even when the window changes size meanwhile.
    measureDestination();
    m_overlay->layoutScene();
}

void ViewerLaunchIntro::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing a visible overlay drops its images right away, so the layout that follows already
    // works with the new size.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    onFrame();
}

void ViewerLaunchIntro::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    evaluateEnvironment();
    if (m_visible) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->setFocus(Qt::OtherFocusReason);
        onFrame();
    }
}

bool ViewerLaunchIntro::eventFilter(QObject *watched, QEvent *event)
{
    // While the intro shows, the app below takes no input and cannot hold the focus.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (m_visible && widget && m_child && (widget == m_child || m_child->isAncestorOf(widget))) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The focus is taken back after the current focus change has been delivered, not in
            // the middle of it. The flag is tested again because the intro may end before the
            // timer fires.
            QTimer::singleShot(0, m_overlay, [this] {
                if (m_visible) {
                    m_overlay->setFocus(Qt::OtherFocusReason);
                }
            });
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ViewerLaunchDestination::ViewerLaunchDestination(ViewerBrandLockup *lockup, QWidget *parent)
    : QWidget(parent)
    , m_lockup(lockup)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A hidden widget normally gives up its place in a layout. Keeping it gives the destination
    // its full size while the lockup is hidden, and that size is where the flight ends.
    QSizePolicy policy = lockup->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    lockup->setSizePolicy(policy);
    layout->addWidget(lockup);
}

ViewerLaunchIntro *ViewerLaunchDestination::introAbove() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // ViewerLaunchIntro has no Q_OBJECT macro, so qobject_cast cannot find it.
        if (auto *intro = dynamic_cast<ViewerLaunchIntro *>(w)) {
            return intro;
        }
    }
    return nullptr;
}

void ViewerLaunchDestination::refresh()
{
    const ViewerLaunchIntro *intro = introAbove();
    m_lockup->setVisible(!intro || !intro->isShowingIntro());
}

// Registering needs the destination to be visible and placed, so it happens here and not in the
// constructor. The refresh at the end also covers a destination with no intro above it, whose
// lockup simply shows.
void ViewerLaunchDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (ViewerLaunchIntro *intro = introAbove()) {
        intro->registerDestination(this);
    }
    refresh();
}

void ViewerLaunchDestination::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can put the destination under an intro or take it out of one.
    if (event->type() == QEvent::ParentChange) {
        refresh();
    }
}

} // namespace korvane
