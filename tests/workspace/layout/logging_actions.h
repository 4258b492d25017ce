/*
 * Records calls in place of performing them: an override appends a short text to `log`, with the
 * argument that matters added at the end, so a test can compare the list with the calls and the
 * order it expects. The one action with an answer, cancelling a placement, takes it from a flag
 * that the test sets beforehand. After a check, `take()` hands over the entries and starts a new
 * list, so one object can serve several steps of a test.
 */
#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QStringList>

namespace korvane::testing {

// Page operations that only write down what they were asked.
class LoggingActions : public WorkspaceLayoutActions
{
public:
    QStringList log;
    // Set by a test before it triggers a cancel; `cancelReviewPlacement()` clears it again.
    bool placementPending = false;

    void togglePresentationMode() override { log.append(QStringLiteral("toggle presentation")); }
    void setPresentationMode(bool enabled) override
    {
        log.append(
            enabled ? QStringLiteral("presentation on") : QStringLiteral("presentation off"));
    }
    void showAccountDetails() override { log.append(QStringLiteral("account")); }
    void showCloudProjects() override { log.append(QStringLiteral("cloud projects")); }
    void showTeams() override { log.append(QStringLiteral("teams")); }
    void showSharedProjects() override { log.append(QStringLiteral("shared projects")); }
    void showReviewInbox() override { log.append(QStringLiteral("review inbox")); }
    void toggleEditorMode() override { log.append(QStringLiteral("edit mode")); }
    void showDataSync() override { log.append(QStringLiteral("data sync")); }
    void showViewerSettings() override { log.append(QStringLiteral("settings")); }
    void showAboutDiagnostics() override { log.append(QStringLiteral("about")); }
    void chooseFile() override { log.append(QStringLiteral("choose file")); }
    void zoomBy(double factor) override
    {
        // Sixteen significant digits keep close factors apart, where the default six would round
        // 1.0000001 to 1. The 'g' format drops trailing zeros, so 1.1 is logged as "zoom 1.1".
        log.append(QStringLiteral("zoom ") + QString::number(factor, 'g', 16));
    }
    void fit() override { log.append(QStringLiteral("fit")); }
    void rotateClockwise() override { log.append(QStringLiteral("rotate")); }
    bool cancelReviewPlacement() override
    {
        // With nothing pending the answer is false and the log stays as it was, so a refused
        // cancel leaves no entry.
        if (!placementPending) {
            return false;
        }
        // One pending placement can be cancelled once: a second call returns false until a test
        // sets the flag again.
        placementPending = false;
        log.append(QStringLiteral("cancel placement"));
        return true;
    }
    void undo() override { log.append(QStringLiteral("undo")); }
    void redo() override { log.append(QStringLiteral("redo")); }
    void removeSelected() override { log.append(QStringLiteral("remove")); }
    void cancelDraftAndDeselect() override { log.append(QStringLiteral("cancel draft")); }
    void saveEditedPackageLocally() override { log.append(QStringLiteral("save locally")); }
    void publishEditedPackageToCloud() override { log.append(QStringLiteral("publish")); }
    void activateSession(int index) override
    {
        log.append(QStringLiteral("activate ") + QString::number(index));
    }
    void closeSession(int index) override
    {
        log.append(QStringLiteral("close ") + QString::number(index));
    }
    void toggleProjectGrid() override { log.append(QStringLiteral("toggle grid")); }
    void showProjectLibrary() override { log.append(QStringLiteral("library")); }
    void openGridCapture(const ViewerCapture &capture) override
    {
        log.append(QStringLiteral("open ") + capture.capture.id);
    }
    void selectCaptureFromTree(const ViewerCapture &capture) override
    {
        log.append(QStringLiteral("tree ") + capture.capture.id);
    }
    void showPhotoArchive(const QList<ViewerCapture> &captures) override
    {
        // Only the number of captures is kept, so an empty list logs "photo archive 0".
        log.append(QStringLiteral("photo archive ") + QString::number(captures.size()));
    }

    void setCloudPhotoArchived(const ViewerCapture &capture, bool archived) override
    {
        // The parentheses are needed because + binds tighter than ?:, and without them the id
        // would be joined to "restore " alone.
        log.append((archived ? QStringLiteral("archive ") : QStringLiteral("restore "))
            + capture.capture.id);
    }

    // Returns the entries logged since the last call and empties the log, so the next comparison
    // sees only what came later.
    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }
};

} // namespace korvane::testing
