#pragma once

#include "model/measurement_document.h"
#include "model/viewer_project_package.h"
#include "workspace/effective_capture_cache.h"
#include "workspace/workspace_edit_rules.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace korvane {

class CaptureSourceReader;
class ViewerEditController;
class WorkspaceArchiveProjection;
class WorkspacePage;
class WorkspaceReviewActivation;
struct WorkspaceState;

// Which capture of the open package is on the canvas, what may be edited, and the captures as
// the user sees them. Selecting a capture reads its photo off the UI thread through the
// source reader and checks its size; a newer selection replaces an older one, whose result,
// failure and clean-up are then dropped. Lives on the UI thread, owned by the workspace
// controller.
class CaptureSelectionController : public QObject
{
public:
    CaptureSelectionController(WorkspacePage &page, WorkspaceState &state,
        CaptureSourceReader &reader, WorkspaceArchiveProjection &archive,
        WorkspaceReviewActivation &review, QObject *parent = nullptr);

    // Loads and shows `capture` (the open package's own instance of it). Ends when the photo
    // is shown, failed or the selection was replaced.
    QFuture<void> selectCapture(const ViewerCapture &capture);

    ViewerCapture effectiveCapture(const ViewerCapture &capture);
    // The effective captures a team-shared tab shows, in package order; none without package.
    QList<ViewerCapture> effectiveCaptures();
    bool isVisibleToSharedTab(const ViewerCapture &capture);
    // Whether the capture's folder is hidden with an archived branch; the projection is
    // brought up to date first.
    bool isInHiddenFolder(const ViewerCapture &capture);

    std::shared_ptr<ViewerEditController> ensureEditorFor(const ViewerCapture &capture);
    // Every change of `editor` reaches the edit handler: drafts, the shown photo, publishing.
    void listenToEditor(ViewerEditController &editor);
    ViewerEditController *activeEditor();
    // Runs on every change of any editor of the tab.
    void handleEditorChanged();

    WorkspaceEditFacts editFacts();
    bool canEdit();
    bool isEditing();
    bool canMutateCloudProject();
    // True when the edit may go ahead; else edit mode goes off and the status says why.
    bool requireEditAccess(bool ownLibraryAction = false);
    bool hasDirtyEdits();
    void toggleEditorMode();

    // The document with the layers shown on screen visible and every other layer hidden.
    MeasurementDocument visibleDocumentFor(const ViewerCapture &capture);
    std::optional<MeasurementDocument> visibleDocument();
    std::optional<ViewerCapture> visibleCapture();

    const EffectiveCaptureCache &effectiveCache() const { return m_effective; }

private:
    ViewerEditController *editorOf(const QString &captureId);
    // The pending corrected photo of the capture's editor, else the bytes it kept from before
    // its first correction.
    std::optional<QByteArray> editedPhotoBytes(const QString &captureId);
    void showLoadedPhoto(const ViewerCapture &capture, const QByteArray &readBytes);
    void showFailedPhoto(const ViewerCapture &capture, const std::exception_ptr &failure);
    QString shownStatus(ViewerEditController *editor);
    QString editedStatus(ViewerEditController &editor);

    WorkspacePage &m_page;
    WorkspaceState &m_state;
    CaptureSourceReader &m_reader;
    WorkspaceArchiveProjection &m_archive;
    WorkspaceReviewActivation &m_review;
    EffectiveCaptureCache m_effective;
};

} // namespace korvane
