#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudScreenService;
struct ViewerCloudBackup;
struct ViewerCloudProject;

// Asks over `parent` where a copy of a revision goes, offering `suggestedName`; none when the
// user cancels.
using ViewerCloudSaveTarget =
    std::function<std::optional<QString>(QWidget *parent, const QString &suggestedName)>;

// The system's save dialog for a package copy.
std::optional<QString> chooseViewerCloudSaveTarget(QWidget *parent, const QString &suggestedName);

// Downloads `revision` of `project` and opens it in a tab as the owner's cloud copy; `opened`
// runs once the tab shows it. A failure goes to the page's status line.
void openViewerCloudRevision(KorvaneViewerPage &page, ViewerCloudScreenService &cloud,
    const ViewerCloudProject &project, const ViewerCloudBackup &revision,
    std::function<void()> opened = {});

// Asks where the copy goes, then downloads `revision` and writes a verified copy there, with
// its progress and outcome in the status line. Nothing while the page is busy.
void saveViewerCloudRevisionLocally(KorvaneViewerPage &page, ViewerCloudScreenService &cloud,
    const ViewerCloudSaveTarget &saveTarget, const ViewerCloudProject &project,
    const ViewerCloudBackup &revision);

} // namespace korvane
