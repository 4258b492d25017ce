/*
 * Keeps a tab's unsaved or unpublished edits on disk as a draft. persistSessionDraft first works
 * out the scope the draft belongs to, then collects the edited captures and turns them into a
 * signature. The store is touched only if that signature differs from the one last recorded on the
 * tab. A failure is kept on the tab, and shown at once if the tab is the active one.
 */
#include "sync/tab_draft_controller.h"

#include "base/json.h"
#include "editing/drafts/viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"

#include <QScopeGuard>

namespace korvane {

namespace {

const QString kCloudOrigin = QStringLiteral("cloud");

std::optional<QString> ownerOf(const PageViewState &view)
{
    // The draft's own owner wins; the cloud owner is used only when none is set.
    return view.draftOwnerId ? view.draftOwnerId : view.cloudOwnerId;
}

Json optionalText(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : Json(nullptr);
}

} // namespace

TabDraftController::TabDraftController(KorvaneViewerPage &page, PathPolicy paths)
    : m_page(page)
    , m_paths(paths)
{
}

QString TabDraftController::saveFailedText()
{
    return QStringLiteral("Lokalnega osnutka ni bilo mogoče shraniti. Ohrani Viewer odprt in "
                          "sprosti prostor na disku.");
}

std::optional<ViewerDraftScope> TabDraftController::draftScope(const PageTab &tab) const
{
    ViewerDraftStore *store = m_page.stores().draftStore();
    const std::optional<QString> owner = ownerOf(tab.view);
    // Without a store, an owner or a package there is nothing to file a draft under, and
    // team-shared tabs are left out altogether. persistSessionDraft reads nullopt as nothing to
    // do, not as a failure.
    if (!store || !owner || !tab.view.package || tab.isTeamShared()) {
        return std::nullopt;
    }
    ViewerDraftScope scope;
    scope.ownerId = *owner;
    scope.projectId = tab.view.package->project.id;
    // Keeps drafts of one project apart by where it was opened: a cloud tab gets "cloud", while a
    // local tab whose path has the identity X gets "local:X".
    scope.origin = tab.view.cloudProjectId ? kCloudOrigin
                                           : QStringLiteral("local:") + m_paths.identity(tab.path);
    // A writer id already set on the tab takes precedence over the store's own.
    scope.writerId = tab.draftWriterId.value_or(store->writerId());
    return scope;
}

ViewerCapture TabDraftController::captureWithDocument(
    const ViewerCapture &capture, const MeasurementDocument &document)
{
    // Works on a copy, so the capture in the open package keeps its document.
    ViewerCapture copy = capture;
    copy.capture = capture.capture.copyWith({ .document = document });
    return copy;
}

QList<ViewerDraftCapture> TabDraftController::sessionDraftCaptures(const PageViewState &view)
{
    QList<ViewerDraftCapture> captures;
    if (!view.package) {
        return captures;
    }
    const bool cloudTab = view.cloudProjectId.has_value();
    for (const ViewerCapture &capture : view.package->captures) {
        const std::shared_ptr<ViewerEditController> editor = view.editors.value(capture.capture.id);
        // Unpublished changes count only for cloud tabs. An editor that is not dirty but has such
        // changes is kept in a cloud tab and skipped in a local one.
        if (!editor || !(editor->isDirty() || (cloudTab && editor->hasUnpublishedChanges()))) {
            continue;
        }
        // The base pairs the cloud side's photo with the cloud document, the current state pairs
        // the shown photo with the edited one. Without a photo edit both fall back to the
        // package's capture.
        const ViewerCapture &published =
            editor->cloudPhotoEdit() ? editor->cloudPhotoEdit()->capture : capture;
        const ViewerCapture &shown = editor->photoEdit() ? editor->photoEdit()->capture : capture;
        ViewerDraftCapture draft;
        draft.base = captureWithDocument(published, editor->cloudDocument());
        draft.current = captureWithDocument(shown, editor->document());
        draft.locallySavedDocument = editor->savedDocument();
        // An empty hash leaves the field unset, which the signature writes as null.
        if (!editor->savedPhotoSha256().isEmpty()) {
            draft.locallySavedPhotoSha256 = editor->savedPhotoSha256();
        }
        draft.isNewCapture = editor->requiresCloudCreate();
        captures.append(draft);
    }
    return captures;
}

QString TabDraftController::draftSignature(
    const PageTab &tab, const QList<ViewerDraftCapture> &captures)
{
    // Positions carry the meaning, so missing values are written as null and not left out. A tab
    // with package hash "abc", no upload and no edits gives an array of "abc" and null; each
    // edited capture adds one nested array.
    Json signature = Json::array();
    signature.push_back(tab.view.package ? jsonString(tab.view.package->sha256) : Json(nullptr));
    signature.push_back(tab.pendingUpload ? jsonString(tab.pendingUpload->sha256) : Json(nullptr));
    for (const ViewerDraftCapture &capture : captures) {
        Json entry = Json::array();
        entry.push_back(capture.base.capture.toJson());
        entry.push_back(jsonString(capture.base.sha256));
        entry.push_back(capture.current.capture.toJson());
        entry.push_back(jsonString(capture.current.sha256));
        entry.push_back(capture.locallySavedDocument.toJson());
        entry.push_back(optionalText(capture.locallySavedPhotoSha256));
        entry.push_back(capture.isNewCapture);
        signature.push_back(std::move(entry));
    }
    return QString::fromStdString(writeJson(signature));
}

bool TabDraftController::persistSessionDraft(PageTab &tab)
{
    const std::optional<ViewerDraftScope> scope = draftScope(tab);
    // A nested call for a tab that is already being written returns here. True means only that
    // nothing failed, not that a draft was written.
    if (!scope || m_writing.contains(&tab)) {
        return true;
    }
    m_writing.insert(&tab);
    // Set up after the check above, so that a nested call cannot clear the outer call's mark. It
    // runs on every way out, including the early return and the catch.
    const auto done = qScopeGuard([this, &tab] { m_writing.remove(&tab); });
    try {
        const QList<ViewerDraftCapture> captures = sessionDraftCaptures(tab.view);
        const QString signature = draftSignature(tab, captures);
        if (tab.persistedDraft == signature) {
            return true;
        }
        // Both this store and the package used below were checked by draftScope, which gives no
        // scope without them.
        ViewerDraftStore &store = *m_page.stores().draftStore();
        // A pending upload is worth a draft even with no edited captures. With neither, a draft is
        // removed only if a signature was recorded before; a first pass with nothing to keep calls
        // neither save nor remove.
        if (!captures.isEmpty() || tab.pendingUpload) {
            store.save({ .scope = *scope,
                .baseRevisionSha256 = tab.view.package->sha256,
                .captures = captures,
                .upload = tab.pendingUpload });
        } else if (tab.persistedDraft) {
            store.remove(*scope);
        }
        // Reached only when the store did not throw. After a failure the old signature stays, so
        // the next call with the same edits tries again.
        tab.persistedDraft = signature;
        tab.draftSaveFailed = false;
        return true;
    } catch (...) {
        showSaveFailure(tab);
        return false;
    }
}

void TabDraftController::showSaveFailure(PageTab &tab)
{
    tab.draftSaveFailed = true;
    tab.status = saveFailedText();
    tab.statusIsError = true;
    // The error is stored on the tab in any case; the page's status line changes only if the page
    // is active and shows this very tab.
    if (m_page.liveness().isActive() && m_page.tabs().activeTab() == &tab) {
        m_page.status().setStatus(saveFailedText(), true);
    }
}

} // namespace korvane
