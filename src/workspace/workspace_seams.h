#pragma once

#include "model/measurement_document.h"

#include "model/korvane_capture.h"
#include "workspace/folder_visible_package.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvane {

// What the workspace asks of code above it, which the program gives it (KorvaneWorkspaceSeams).
// Each does nothing by default.

// The open cloud project's archive: archived photos and folders hidden with their archived
// branch, and the archive's actions the workspace offers. Nothing is archived by default, folder
// archiving is not available and the actions do nothing.
class WorkspaceArchiveProjection
{
public:
    virtual ~WorkspaceArchiveProjection();
    // Brings the projection up to date with the shown package; recomputes only on change.
    virtual void refresh() { }
    virtual QSet<QString> archivedCaptureIds() const { return {}; }
    virtual QSet<QString> hiddenFolderIds() const { return {}; }
    // `package` (the open one, as displayed) without the folders the archive hides.
    virtual FolderVisiblePackage visiblePackage(
        const std::shared_ptr<const ViewerProjectPackage> &package) const
    {
        return FolderVisiblePackage(package, {});
    }

    // Folders of the open project may be archived and restored now.
    virtual bool folderArchiveAvailable() const { return false; }
    // The number of the open package's folders archived themselves, while the folder archive
    // of the open project is known and available; none otherwise (no "Arhiv map" button).
    virtual std::optional<int> archivedFolderCount() const { return std::nullopt; }
    // A folder archive change runs.
    virtual bool folderArchiveBusy() const { return false; }

    virtual void setFolderArchived(const KorvaneFolder &folder, bool archived)
    {
        Q_UNUSED(folder);
        Q_UNUSED(archived);
    }
    // The dialogs "Arhiv map" and "Arhiv fotografij" (the archived photos of the inbox project).
    virtual void showFolderArchive() { }
    virtual void showPhotoArchive(const QList<ViewerCapture> &captures) { Q_UNUSED(captures); }
};

// Review of the shown capture; activation finds its binding in the page's view.
class WorkspaceReviewActivation
{
public:
    virtual ~WorkspaceReviewActivation();
    virtual void activateReview(bool background) { Q_UNUSED(background); }
    // Opens the review panel when it is closed and activates the review.
    virtual void showReviewPanel() { }
    // The layer rail's review toggle, offered only with a review panel; the panel shows beside
    // the rail while open.
    virtual bool hasReviewPanel() const { return false; }
    virtual void toggleReviewPanel() { }
    virtual bool isReviewPanelOpen() const { return false; }
    // The review panel of the shown capture with its document while open (the caller owns it);
    // none otherwise.
    virtual QWidget *buildReviewPanel(const MeasurementDocument &document)
    {
        Q_UNUSED(document);
        return nullptr;
    }
};

// The home screen's section preferences, here only the sort of the unorganized photos, by its
// stored name ("newestFirst", ...).
class WorkspaceHomeSections
{
public:
    virtual ~WorkspaceHomeSections();
    virtual QString unorganizedSort() const { return QStringLiteral("newestFirst"); }
    // Drops a section load in flight, puts the new sort in force and saves the preferences for
    // the account (none when signed out).
    virtual void changeUnorganizedSort(const QString &sort, const std::optional<QString> &accountId)
    {
        Q_UNUSED(sort);
        Q_UNUSED(accountId);
    }
};

// Which of the sibling program's anchors of a capture are measured, given the captures that
// markers may link to. None by default.
class WorkspaceMeasuredAnchors
{
public:
    virtual ~WorkspaceMeasuredAnchors();
    virtual QSet<QString> measuredAnchorIds(
        const QList<KorvaneCapture> &available, const KorvaneCapture &capture) const
    {
        Q_UNUSED(available);
        Q_UNUSED(capture);
        return {};
    }
};

} // namespace korvane
