#pragma once

#include "model/normalized_point.h"
#include "shell/settings/viewer_settings.h"

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

class PageCloudSyncHooks;
class PageLiveness;
class PageStatus;
struct PageTab;
struct PageViewState;

// What the workspace controllers read and change of the main page: the shown tab's view, the
// status, liveness, settings, the account and the cloud synchronisation's hooks. A change of
// the view shows once `rebuild` is called. The page gives KorvaneWorkspacePage; tests give a
// page of plain members.
class WorkspacePage
{
public:
    virtual ~WorkspacePage();

    virtual PageViewState &view() = 0;
    virtual PageStatus &status() = 0;
    virtual PageLiveness &liveness() = 0;
    virtual PageCloudSyncHooks &cloudSync() = 0;

    virtual const ViewerSettings &settings() const = 0;
    // Puts the settings in force and saves them; a failed save is a failure of the status.
    virtual QFuture<void> applySettings(const ViewerSettings &settings) = 0;
    // Puts the settings in force and saves them; a failed save is ignored. Ends when saved.
    virtual QFuture<void> applySettingsQuietly(const ViewerSettings &settings) = 0;

    // The widget every dialog of the workspace opens over: the page, whose window the dialog
    // covers whichever window is active (with none active, a dialog without it would be a
    // window of its own).
    virtual QWidget *dialogParent() const = 0;

    // The signed-in account's id, none when signed out.
    virtual std::optional<QString> accountId() const = 0;
    virtual bool hasCloudService() const = 0;
    virtual bool isShowingHome() const = 0;
    virtual bool isPresenting() const { return false; }
    // A capture move or a structure edit runs: the grids stay usable while the page is busy.
    virtual bool runsGridOperation() const { return false; }
    // Centres the photo view on a point of the shown photo, when a photo view is on screen.
    virtual void focusCanvasPoint(const NormalizedPoint &point) { Q_UNUSED(point); }

    // The active tab's record and the open tabs in tab order.
    virtual PageTab *activeTab() = 0;
    virtual QList<PageTab *> openTabs() = 0;
    // Copies the shown view into the active tab's record.
    virtual void saveActiveSession() = 0;
    // Shows the view as it is now.
    virtual void rebuild() = 0;
};

} // namespace korvane
