/*
 * Decides whether the seasonal decorations are on, moving or in preview, and publishes that as one
 * state over the child. Timed checks, foreground and window changes and the preview each update
 * their own members and then call publish, which works out the complete state from them. m_moment
 * is the time that state rests on, so it is read anew before publishing wherever time may have
 * passed. m_previewTicket ties an administrator check to the request that started it, and
 * m_generation tells followers that a preview began or ended.
 */
#include "seasonal/host/viewer_winter_host.h"

#include "base/when_finished.h"
#include "cloud/viewer_cloud_gateway.h"
#include "look/accessibility_settings.h"
#include "look/lumeral_motion.h"
#include "seasonal/seasonal_time.h"

#include <QPromise>
#include <QVBoxLayout>

namespace korvane {

namespace {

// No service and no signed-in account both give an empty id, so accountChanged treats them as the
// same.
std::optional<QString> accountIdOf(const ViewerCloudGateway *cloud)
{
    if (!cloud) {
        return std::nullopt;
    }
    const std::optional<ViewerCloudAccount> account = cloud->account();
    return account ? std::optional<QString>(account->id) : std::nullopt;
}

// 6 December of the moment's year at its hour and minute: the preview shows the season's start.
QDateTime previewMoment(const QDateTime &moment)
{
    // The conversion comes first so that year and hour are the local ones. 18 March 2027 at
    // 21:40:35 becomes 6 December 2027 at 21:40:00.
    const QDateTime local = moment.toLocalTime();
    return QDateTime(QDate(local.date().year(), 12, 6),
        QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}

} // namespace

ViewerWinterHost::ViewerWinterHost(Clock clock, ViewerCloudGateway *cloud, QWidget *child,
    QWidget *parent, SeasonalTimerFactory timers, SeasonalFrames *frames)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
    , m_cloud(cloud)
    , m_child(child)
    , m_scope(TarnelChristmasScope::publish(this))
{
    setObjectName(QStringLiteral("viewer-winter-host"));
    if (!timers) {
        timers = systemSeasonalTimers();
    }
    m_checkTimer = timers();
    m_previewTimer = timers();
    // The factory is moved away here, so the host's own two timers have to be made before this.
    m_scope->setTiming(frames ? frames : SeasonalFrames::system(), std::move(timers));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    // publish and scheduleCheck both work from m_moment, so it is set before either runs.
    m_moment = now();
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, this,
        [this] { publish(); });
    watchAccount();
    publish();
    scheduleCheck();
}

ViewerWinterHost::~ViewerWinterHost()
{
    // The timer callbacks and the sign-in handler capture this, so they are cut off before the
    // members they use are destroyed.
    m_checkTimer->cancel();
    m_previewTimer->cancel();
    disconnect(m_accountConnection);
}

ViewerWinterHost *ViewerWinterHost::of(const QWidget *place)
{
    // The search starts at the place itself, so a host passed in finds itself.
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<ViewerWinterHost *>(const_cast<QWidget *>(w))) {
            return host;
        }
    }
    return nullptr;
}

QDateTime ViewerWinterHost::now() const
{
    return m_clock().toLocalTime();
}

void ViewerWinterHost::publish()
{
    TarnelChristmasState state;
    // A preview turns the decorations on in any month. m_moment stays the real time and just the
    // published copy moves to December, so ending the preview falls back to the true season.
    state.active = m_previewActive || isViewerWinterSeason(m_moment);
    state.animated = m_foreground && m_onScreen && !LumeralMotionSystem::reduceMotionOf(this);
    state.preview = m_previewActive;
    state.moment = m_previewActive ? previewMoment(m_moment) : m_moment;
    state.generation = m_generation;
    m_scope->setState(state);
}

void ViewerWinterHost::scheduleCheck()
{
    m_checkTimer->cancel();
    // No check is pending in the background; setForeground schedules one on return.
    if (!m_foreground) {
        return;
    }
    const QDateTime midnight(m_moment.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    // At 23:59:30 this is 30,000 ms, which wins over the one-minute interval; at noon the interval
    // wins. The lower bound keeps a negative delay from reaching the timer.
    const qint64 untilMidnight = qMax<qint64>(0, m_moment.msecsTo(midnight));
    m_checkTimer->start(qMin(untilMidnight, checkIntervalMs), [this] { checkSeason(); });
}

void ViewerWinterHost::checkSeason()
{
    const QDateTime current = now();
    // Both the previous and the current moment must lie outside the season. From 31 December 23:59
    // to 1 January 00:00 the previous one is still inside, so the state is published once more and
    // the decorations go off.
    const bool quiet =
        !m_previewActive && !isViewerWinterSeason(m_moment) && !isViewerWinterSeason(current);
    m_moment = current;
    if (!quiet) {
        publish();
    }
    scheduleCheck();
}

void ViewerWinterHost::setForeground(bool foreground)
{
    if (foreground == m_foreground) {
        return;
    }
    m_foreground = foreground;
    // No checks ran in the background, so the stored moment may be hours or days old.
    m_moment = now();
    publish();
    scheduleCheck();
}

bool ViewerWinterHost::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide
        || event->type() == QEvent::ParentChange) {
        // A parent change can put the host in another window, so the filters are moved before the
        // visibility is judged.
        watchWindow();
        windowChanged();
    }
    return result;
}

bool ViewerWinterHost::eventFilter(QObject *watched, QEvent *event)
{
    // Expose events go to the QWindow and not to the widget, which is why the filter sits on both.
    // Nothing is consumed here.
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
        windowChanged();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Follows the window the host lies in and, once it has a platform window, that one's exposure.
void ViewerWinterHost::watchWindow()
{
    QWidget *top = window();
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    QWindow *handle = window()->windowHandle();
    if (handle != m_watchedHandle) {
        if (m_watchedHandle) {
            m_watchedHandle->removeEventFilter(this);
        }
        m_watchedHandle = handle;
        if (handle) {
            handle->installEventFilter(this);
        }
    }
}

void ViewerWinterHost::windowChanged()
{
    // Only a window that was shown (or exposed) and is no longer stops the motion: one that
    // has yet to come up keeps it, so that nothing restarts while the window first appears.
    const QWidget *top = window();
    const QWindow *handle = top->windowHandle();
    // Both flags stay set once they are true. Before the first show m_wasShown is false and the
    // window counts as seen; after a show and a hide it is true while isVisible() is false, so
    // motion stops. Exposure works the same way, so a window not yet exposed keeps its motion.
    m_wasShown = m_wasShown || isVisible();
    const bool exposed = handle && handle->isExposed();
    m_wasExposed = m_wasExposed || exposed;
    const bool onScreen =
        !top->isMinimized() && (!m_wasShown || isVisible()) && (!m_wasExposed || exposed);
    if (onScreen != m_onScreen) {
        m_onScreen = onScreen;
        publish();
    }
}

void ViewerWinterHost::setCloudService(ViewerCloudGateway *cloud)
{
    if (cloud == m_cloud) {
        return;
    }
    m_cloud = cloud;
    // Even with no preview running this raises the ticket, so an administrator check still pending
    // at the former service cannot start one.
    stopPreview();
    watchAccount();
}

void ViewerWinterHost::watchAccount()
{
    disconnect(m_accountConnection);
    // This is the baseline that accountChanged compares with: a repeated signal for the same
    // account leaves a running preview alone.
    m_accountId = accountIdOf(m_cloud);
    if (!m_cloud) {
        return;
    }
    ViewerCloudGateway *watched = m_cloud;
    m_accountConnection = connect(m_cloud, &ViewerCloudGateway::signInChanged, this,
        [this, watched](const std::optional<ViewerCloudAccount> &account) {
            if (m_cloud != watched) {
                return;
            }
            accountChanged(account ? std::optional<QString>(account->id) : std::nullopt);
        });
}

void ViewerWinterHost::accountChanged(const std::optional<QString> &accountId)
{
    if (accountId == m_accountId) {
        return;
    }
    m_accountId = accountId;
    stopPreview();
}

// Answers false at once without an account. Otherwise the preview starts only if the check
// succeeds and service, account and ticket are still those of the request.
QFuture<bool> ViewerWinterHost::startPreview()
{
    ViewerCloudGateway *cloud = m_cloud;
    const std::optional<QString> accountId = accountIdOf(cloud);
    if (!accountId) {
        return QtFuture::makeReadyFuture(false);
    }
    // A later start or stop raises the counter and so outdates this request. Two quick starts may
    // take 1 and 2: the first answer then finds 2 and resolves to false, and just the second can
    // start the preview.
    const int ticket = ++m_previewTicket;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    const QPointer<ViewerCloudGateway> service(cloud);
    whenFinished(this, cloud->isViewerAdmin(),
        [this, promise, ticket, service, cloud, accountId](QFuture<bool> done) {
            bool admin = false;
            try {
                // result() rethrows an exception from a failed check, which counts as not being an
                // administrator.
                admin = done.result();
            } catch (...) {
                admin = false;
            }
            // The guarded pointer is tested first, so the raw cloud pointer is not used once the
            // service is destroyed.
            const bool current = service && m_cloud == cloud && ticket == m_previewTicket
                && accountIdOf(cloud) == accountId;
            if (!admin || !current) {
                promise->addResult(false);
                promise->finish();
                return;
            }
            // A start during a running preview replaces its timer, so the full preview time counts
            // from the latest start.
            m_previewTimer->cancel();
            m_previewActive = true;
            ++m_generation;
            m_moment = now();
            publish();
            scheduleCheck();
            m_previewTimer->start(previewMs, [this] { stopPreview(); });
            Q_EMIT previewChanged(true);
            promise->addResult(true);
            promise->finish();
        });
    // A host gone before the answer leaves the promise unfinished: say no.
    connect(this, &QObject::destroyed, [promise] {
        // The promise is shared with the handler above, so one already answered must not be
        // finished again.
        if (!promise->future().isFinished()) {
            promise->addResult(false);
            promise->finish();
        }
    });
    return answer;
}

void ViewerWinterHost::stopPreview()
{
    // Raised before the early return, because a start may be waiting for its answer while no
    // preview is active.
    ++m_previewTicket;
    m_previewTimer->cancel();
    if (!m_previewActive) {
        return;
    }
    m_previewActive = false;
    ++m_generation;
    m_moment = now();
    // Published before the signal, so that listeners already find the new state in the scope.
    publish();
    scheduleCheck();
    Q_EMIT previewChanged(false);
}

} // namespace korvane
