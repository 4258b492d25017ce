#pragma once

#include "cloud/viewer_cloud_gateway.h"
#include "seasonal/seasonal_frames.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// The seasonal decorations' one decision-maker, around the whole app: it publishes the
// decoration state (`TarnelChristmasScope`) over its child. The decorations are on from 6 to
// 31 December in local time and during an administrator's five-minute preview; they move only
// in the foreground, without reduced motion and while the host's window can be seen: not while
// it is minimized or hidden, nor, where the platform tells, wholly covered (not exposed); a
// window that has yet to come up counts as seen. The season is checked at the next local
// midnight or in a minute, whichever comes first, and only in the foreground; outside the
// season a check changes nothing that is published. The clock, the timers and the frames are
// injected so that tests drive them. Lives on the UI thread.
class ViewerWinterHost : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 checkIntervalMs = 60'000;
    static constexpr qint64 previewMs = 300'000;

    // Takes ownership of `child`; `cloud` (may be null) stays the caller's. Without timers or
    // frames the system's are used.
    ViewerWinterHost(Clock clock, ViewerCloudGateway *cloud, QWidget *child,
        QWidget *parent = nullptr, SeasonalTimerFactory timers = {},
        SeasonalFrames *frames = nullptr);
    ~ViewerWinterHost() override;

    // The host around `place`, or null.
    static ViewerWinterHost *of(const QWidget *place);

    QWidget *child() const { return m_child; }
    ViewerCloudGateway *cloudService() const { return m_cloud; }
    QDateTime now() const;
    TarnelChristmasScope *scope() const { return m_scope; }
    TarnelChristmasState state() const { return m_scope->state(); }

    // The preview controls: whether it runs, starting it (true once it started; only for a
    // signed-in administrator) and ending it.
    bool isPreviewActive() const { return m_previewActive; }
    QFuture<bool> startPreview();
    void stopPreview();

    // The app came to the foreground (resumed) or left it.
    void setForeground(bool foreground);
    bool isForeground() const { return m_foreground; }
    // Another cloud service (or none): ends the preview and watches the new one's account.
    void setCloudService(ViewerCloudGateway *cloud);
    bool isCheckPending() const { return m_checkTimer->isPending(); }
    // Whether the host's window can be seen, as the decorations' motion asks.
    bool isOnScreen() const { return m_onScreen; }

Q_SIGNALS:
    void previewChanged(bool active);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void windowChanged();
    void scheduleCheck();
    void checkSeason();
    void watchAccount();
    void accountChanged(const std::optional<QString> &accountId);
    void publish();

    Clock m_clock;
    QPointer<ViewerCloudGateway> m_cloud;
    QWidget *m_child;
    TarnelChristmasScope *m_scope;
    std::unique_ptr<SeasonalTimer> m_checkTimer;
    std::unique_ptr<SeasonalTimer> m_previewTimer;
    QMetaObject::Connection m_accountConnection;
    std::optional<QString> m_accountId;
    QDateTime m_moment;
    bool m_foreground = true;
    bool m_onScreen = true;
    bool m_wasShown = false;
    bool m_wasExposed = false;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
    bool m_previewActive = false;
    int m_previewTicket = 0;
    int m_generation = 0;
};

} // namespace korvane
