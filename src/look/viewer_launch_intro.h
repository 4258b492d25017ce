#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace korvane {

class LaunchIntroOverlay;
class ViewerBrandLockup;
class ViewerLaunchDestination;

// The 3.6-second launch animation over the whole app: the mark is constructed on a paper
// background, the lockup fades in and flies into the page header (the registered
// `ViewerLaunchDestination`), and the background fades away. While it shows, the app below
// takes no input and cannot hold the focus. Escape or "Preskoči" ends it at once. It is never
// shown when disabled (a background sibling request) or under reduced motion, and a later
// request to reduce motion stops it.
class ViewerLaunchIntro : public QWidget
{
public:
    static constexpr int durationMilliseconds = 3600;

    // `child` is the app's screen tree; the intro takes ownership.
    ViewerLaunchIntro(QWidget *child, bool introEnabled, QWidget *parent = nullptr);
    ~ViewerLaunchIntro() override;

    QWidget *child() const { return m_child; }
    bool isIntroEnabled() const { return m_introEnabled; }
    bool isShowingIntro() const { return m_visible; }
    bool hasStarted() const { return m_started; }
    qreal progress() const;
    // Moves the timeline to `t` (0 to 1) and holds it there; for previews and tests.
    void seek(qreal t);
    // Ends the intro at once (Escape, "Preskoči").
    void finish();

    // The destination's rectangle in the intro's coordinates as last measured.
    std::optional<QRectF> destinationRect() const { return m_destinationRect; }
    // The flying lockup's rectangle at `t` for the current size and destination.
    QRectF flightRect(qreal t) const;

    void registerDestination(ViewerLaunchDestination *destination);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LaunchIntroOverlay;
    void evaluateEnvironment();
    void setIntroVisible(bool visible);
    void onFrame();
    void measureDestination();

    QWidget *m_child;
    bool m_introEnabled;
    bool m_visible;
    bool m_started = false;
    QVariantAnimation *m_controller = nullptr;
    LaunchIntroOverlay *m_overlay = nullptr;
    QPointer<ViewerLaunchDestination> m_destination;
    std::optional<QRectF> m_destinationRect;
};

// Marks where in the page header the intro's lockup lands, and shows the header's own lockup
// once the intro is over (until then it keeps its place but is not drawn).
class ViewerLaunchDestination : public QWidget
{
public:
    // The destination takes ownership of `lockup`.
    explicit ViewerLaunchDestination(ViewerBrandLockup *lockup, QWidget *parent = nullptr);

    ViewerBrandLockup *lockup() const { return m_lockup; }
    // Shows the lockup unless an intro above is still showing.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ViewerLaunchIntro *introAbove() const;

    ViewerBrandLockup *m_lockup;
};

} // namespace korvane
