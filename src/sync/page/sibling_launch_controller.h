#pragma once

#include "bridge/service/viewer_tarnel_connection_choice.h"
#include "bridge/store/viewer_tarnel_bridge_result.h"
#include "bridge/windows_tarnel_bridge_launch.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>
#include <QObject>

#include <memory>

namespace korvane {

class SiblingLaunchBridge;
class SiblingLaunchPage;

// Takes the sibling program's launches on the page. A launch that arrives while another one
// counts as interactive, or while the user is in the middle of something, is answered with a
// "busy" receipt and not carried out. Otherwise the window comes to the front (unless the
// launch runs in the background), the bridge service carries out the request, an unsuccessful
// receipt is explained in a dialog (with a way to sign in and repeat the request once) and
// the cloud projects are refreshed. A process started for background requests exits 500 ms
// after its last launch ended; a launch within them cancels that. It also opens the project
// and room an "open" request asks for. Runs on the UI thread; the counters return to 0 when
// every launch has ended, also after failures.
class SiblingLaunchController : public QObject
{
public:
    static constexpr std::chrono::milliseconds kExitDelay{ 500 };
    static inline const QString kBusyReceiptMessage =
        QStringLiteral("Najprej zaključi odprto okno Vovirovu, nato poskusi znova v Tarnelu.");

    SiblingLaunchController(SiblingLaunchPage &page, std::shared_ptr<SiblingLaunchBridge> bridge,
        RealtimeTimers &timers, bool backgroundLaunch);
    ~SiblingLaunchController() override;

    // The process was started for a background request and has shown no window since.
    bool isBackgroundLaunch() const { return m_backgroundLaunch; }
    int pendingLaunches() const { return m_pending; }
    int interactiveLaunches() const { return m_interactive; }
    bool isExitArmed() const { return m_exitTimer->isActive(); }

    // The page is not mounted or being disposed, busy, handling an invitation, has the cloud
    // dialog open, or lies under another screen.
    bool interactionBlocked() const;

    // Ends once the launch is fully handled; fails when showing the window or carrying out
    // the request failed.
    QFuture<void> handleTarnelLaunch(const WindowsTarnelBridgeLaunch &launch);
    // Opens the result's project and the requested room or overview; fails with
    // ViewerTarnelBridgeException ("busy", "project_unavailable", "room_unavailable").
    QFuture<void> openTarnelRoom(const ViewerTarnelBridgeResult &result);

    // The request service's dialog: fails "busy" while interaction is blocked, else shows the
    // connection dialog over the page.
    QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseConnection(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects);
    // Interaction is blocked, or a tab of the project has pending edits.
    bool isProjectBusy(const QString &projectId) const;

    // Stops the exit timer (the page's end).
    void cancel();

private:
    struct Launch;

    void carryOut(const std::shared_ptr<Launch> &launch);
    void readBack(const std::shared_ptr<Launch> &launch);
    void answerReceipt(const std::shared_ptr<Launch> &launch, const QString &requestFile,
        const QString &message, bool offerSignIn);
    void refreshAfter(const std::shared_ptr<Launch> &launch);
    void end(const std::shared_ptr<Launch> &launch, std::exception_ptr failure = {});
    void stopCountingInteractive(Launch &launch);
    void exitWhenIdle();
    QFuture<void> openRoom(const ViewerTarnelBridgeResult &result);

    SiblingLaunchPage &m_page;
    std::shared_ptr<SiblingLaunchBridge> m_bridge;
    std::unique_ptr<RealtimeTimer> m_exitTimer;
    bool m_backgroundLaunch = false;
    int m_pending = 0;
    int m_interactive = 0;
};

} // namespace korvane
