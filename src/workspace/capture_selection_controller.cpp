/*
 * Turns a request to show a capture into view state: it takes a ticket, reads the photo
 * asynchronously, then writes the capture, bytes, metadata, selection and layers into the page
 * view and rebuilds. Editors sit in the view keyed by capture id and are created on demand; an
 * editor's photo bytes take precedence over those read from the source. An editor's change signal
 * leads back here, where drafts are saved first and the shown photo, layers and status are then
 * refreshed from the active editor. Edit rights are worked out anew from the current account and
 * view on each query, so nothing here stores them.
 */
#include "workspace/capture_selection_controller.h"

#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "workspace/capture_source_reader.h"
#include "workspace/source_image_check.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"
#include "workspace/workspace_state.h"

#include <QPromise>

#include <algorithm>

namespace korvane {

namespace {

// Seeds a capture's visible layers from the flags stored in its document. The result is empty when
// no layer is flagged visible.
QSet<QString> visibleLayerIdsOf(const MeasurementDocument &document)
{
    QSet<QString> ids;
    for (const SketchLayer &layer : document.layers) {
        if (layer.isVisible) {
            ids.insert(layer.id);
        }
    }
    return ids;
}

// Line highlighting follows the single selection: a selected line with index 3 gives {3}, while
// another element kind or no selection gives an empty set.
QSet<int> selectedLinesOf(const std::optional<SketchSelection> &selection)
{
    if (selection && selection->kind == SketchElementKind::line) {
        return { selection->index };
    }
    return {};
}

bool isSameBytes(const QByteArray &a, const std::optional<QByteArray> &b)
{
    // The sharing test comes first because two handles on one buffer are equal without comparing a
    // whole photo byte by byte. A missing `b` never counts as the same, so a first photo always
    // gets through.
    return b && (a.isSharedWith(*b) || a == *b);
}

} // namespace

CaptureSelectionController::CaptureSelectionController(WorkspacePage &page, WorkspaceState &state,
    CaptureSourceReader &reader, WorkspaceArchiveProjection &archive,
    WorkspaceReviewActivation &review, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_state(state)
    , m_reader(reader)
    , m_archive(archive)
    , m_review(review)
{
}

bool CaptureSelectionController::isVisibleToSharedTab(const ViewerCapture &capture)
{
    return m_page.cloudSync().isSharedCaptureVisible(capture);
}

bool CaptureSelectionController::isInHiddenFolder(const ViewerCapture &capture)
{
    // The hidden folder ids are read from the projection, so it has to be refreshed before the
    // lookup below. A capture without a folder is never hidden.
    m_archive.refresh();
    const std::optional<QString> &folderId = capture.capture.folderId;
    return folderId && m_archive.hiddenFolderIds().contains(*folderId);
}

QFuture<void> CaptureSelectionController::selectCapture(const ViewerCapture &requested)
{
    PageViewState &view = m_page.view();
    // The space selection is dropped even when the request is then turned down as not visible to
    // the shared tab.
    view.selectedSpaceId.reset();
    if (!isVisibleToSharedTab(requested)) {
        return QtFuture::makeReadyFuture();
    }
    m_state.clearTreeHover();
    // Kept for the whole read: the completion compares it with the view's package then, so a
    // result for a package that has since been replaced is discarded.
    const PagePackage package = view.package;
    const ViewerCapture *own = package ? package->captureById(requested.capture.id) : nullptr;
    // The package's own instance wins over the caller's copy, which may be out of date; the copy
    // is used only when there is no package or it lacks that id.
    const ViewerCapture capture = own ? *own : requested;
    // Returns before a ticket is taken, so a request for a hidden capture does not cancel a read
    // already under way.
    if (isInHiddenFolder(capture)) {
        m_page.rebuild();
        return QtFuture::makeReadyFuture();
    }
    m_state.clearPhotoLinkHover();
    // Taking the ticket makes every earlier pending read stale. It must happen before the read
    // starts, since the completion is judged against it.
    const quint64 ticket = m_state.selection.next();
    m_page.status().setPreparingPhoto(true);
    m_page.status().setStatus(QStringLiteral("Pripravljam fotografijo za prikaz …"), false);
    m_page.rebuild();

    // QPromise can only be moved, so it is held through a shared pointer that the completion
    // lambda can copy. It lives until that lambda has finished it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    const auto isCurrent = [this, ticket, package] {
        return m_page.liveness().isActive() && m_state.selection.isCurrent(ticket)
            && m_page.view().package == package;
    };
    deliverTo(&m_page.liveness(), m_reader.read(capture.sourcePath),
        [this, capture, isCurrent, promise](CaptureSourceRead read) {
            // A stale result leaves the status and the preparing flag alone, because they now
            // describe the newer request. The promise is still finished so that whoever waits on
            // this future is released.
            if (!isCurrent()) {
                promise->finish(); // a newer request owns the page
                return;
            }
            try {
                // Rethrowing sends a failed read down the same path as a failed size check or an
                // editor that cannot be built. The future itself never carries the error; it shows
                // up only in the status.
                if (read.failure) {
                    std::rethrow_exception(read.failure);
                }
                validateSourceImage(capture.capture, read.bytes);
                showLoadedPhoto(capture, read.bytes);
            } catch (...) {
                showFailedPhoto(capture, std::current_exception());
            }
            m_page.status().setPreparingPhoto(false);
            m_page.rebuild();
            // A failed photo also gets this far, since showFailedPhoto still selects its capture.
            if (m_page.view().package && m_page.view().selectedCapture) {
                m_review.activateReview(true);
            }
            promise->finish();
        });
    return done;
}

void CaptureSelectionController::showLoadedPhoto(
    const ViewerCapture &capture, const QByteArray &readBytes)
{
    // Checked again because the folder may have been archived while the photo was being read. The
    // view then keeps what it showed before.
    if (isInHiddenFolder(capture)) {
        return;
    }
    const QString &id = capture.capture.id;
    const QByteArray shown = editedPhotoBytes(id).value_or(readBytes);
    const ViewerPhotoMetadata metadata =
        ViewerPhotoMetadata::fromImageBytes(shown, effectiveCapture(capture).mediaType);
    PageViewState &view = m_page.view();
    // Seeded only on the first showing, so layers the user switched on or off stay that way when
    // the capture is selected again.
    if (!view.visibleLayerIds.contains(id)) {
        view.visibleLayerIds.insert(id, visibleLayerIdsOf(capture.capture.document));
    }
    // In edit mode a missing editor is created here, which can throw; that is why it precedes the
    // assignments of capture and photo below. The raw pointer stays valid because the view's
    // editor map holds the shared owner.
    ViewerEditController *editor = view.editMode ? ensureEditorFor(capture).get() : editorOf(id);
    view.selectedCapture = capture;
    view.photoBytes = shown;
    view.photoMetadata = metadata;
    view.selection = editor ? editor->selection() : std::nullopt;
    view.selectedLineIndexes = selectedLinesOf(view.selection);
    m_page.status().setStatus(shownStatus(editor), false);
}

// The capture becomes selected although it has no photo, and everything belonging to the previous
// photo is cleared so that old bytes or line highlights do not appear under the new capture.
void CaptureSelectionController::showFailedPhoto(
    const ViewerCapture &capture, const std::exception_ptr &failure)
{
    if (isInHiddenFolder(capture)) {
        return;
    }
    PageViewState &view = m_page.view();
    view.selectedCapture = capture;
    view.photoBytes.reset();
    view.photoMetadata = ViewerPhotoMetadata();
    view.selection.reset();
    view.selectedLineIndexes.clear();
    m_page.status().setStatus(
        QStringLiteral("Fotografije ni mogoče prikazati: ") + viewerErrorMessage(failure), true);
}

// Unsaved changes outrank the mode, so a dirty editor is reported even while edit mode is off. A
// null editor is allowed.
QString CaptureSelectionController::shownStatus(ViewerEditController *editor)
{
    if (editor && editor->isDirty()) {
        return QStringLiteral("Fotografija ima neshranjene uredniške spremembe.");
    }
    if (m_page.view().editMode) {
        return QStringLiteral("Način urejanja je pripravljen.");
    }
    return QStringLiteral("Preverjen vir je prikazan.");
}

// Gives null when the capture has no editor, as the map then returns an empty pointer. The result
// is borrowed and must not outlive the map entry.
ViewerEditController *CaptureSelectionController::editorOf(const QString &captureId)
{
    return m_page.view().editors.value(captureId).get();
}

// An empty result means the editor has no say in the photo: showLoadedPhoto then uses the bytes it
// read, and handleEditorChanged leaves the shown photo as it is.
std::optional<QByteArray> CaptureSelectionController::editedPhotoBytes(const QString &captureId)
{
    ViewerEditController *editor = editorOf(captureId);
    if (!editor) {
        return std::nullopt;
    }
    if (editor->photoEdit()) {
        return editor->photoEdit()->pngBytes;
    }
    return editor->uncorrectedPhotoBytes();
}

ViewerCapture CaptureSelectionController::effectiveCapture(const ViewerCapture &capture)
{
    return m_effective.effective(
        capture, editorOf(capture.capture.id), m_page.view().package.get());
}

QList<ViewerCapture> CaptureSelectionController::effectiveCaptures()
{
    QList<ViewerCapture> captures;
    if (const PagePackage package = m_page.view().package) {
        for (const ViewerCapture &capture : package->captures) {
            // Visibility is tested on the package's capture, so no effective capture is computed
            // for one the shared tab leaves out.
            if (isVisibleToSharedTab(capture)) {
                captures.append(effectiveCapture(capture));
            }
        }
    }
    return captures;
}

std::shared_ptr<ViewerEditController> CaptureSelectionController::ensureEditorFor(
    const ViewerCapture &capture)
{
    PageViewState &view = m_page.view();
    // The first editor request binds the drafts to the current account; later requests keep that
    // owner, which editFacts passes on as the edit owner.
    if (!view.draftOwnerId) {
        view.draftOwnerId = m_page.accountId();
    }
    m_page.saveActiveSession();
    const QString &id = capture.capture.id;
    // An existing editor is returned untouched, so its unsaved edits and selection survive.
    // Building a second one for the same id would lose them.
    if (std::shared_ptr<ViewerEditController> existing = view.editors.value(id)) {
        return existing;
    }
    // Throws the document's FormatException when it is not valid; callers show it.
    auto editor = std::make_shared<ViewerEditController>(capture.capture.document, capture.sha256,
        double(capture.capture.imageWidth), double(capture.capture.imageHeight));
    listenToEditor(*editor);
    view.editors.insert(id, editor);
    return editor;
}

void CaptureSelectionController::listenToEditor(ViewerEditController &editor)
{
    // With `this` as context the connection ends when either side is destroyed. The lambda does
    // not pass on which editor changed, so the handler looks up the active one itself.
    connect(&editor, &ViewerEditController::changed, this, [this] { handleEditorChanged(); });
}

// Does not depend on edit mode: after editing is switched off, the editor is still returned as
// long as a capture is selected and editing is permitted.
ViewerEditController *CaptureSelectionController::activeEditor()
{
    const PageViewState &view = m_page.view();
    if (!view.selectedCapture || !canEdit()) {
        return nullptr;
    }
    return editorOf(view.selectedCapture->capture.id);
}

void CaptureSelectionController::handleEditorChanged()
{
    if (!m_page.liveness().isMounted()) {
        return;
    }
    // Saving comes before the active editor is looked up, so a change in an editor that is not on
    // screen still reaches the drafts. The active session is stored first, then the draft of each
    // open tab is persisted.
    m_page.saveActiveSession();
    for (PageTab *tab : m_page.openTabs()) {
        m_page.cloudSync().persistSessionDraft(*tab);
    }
    ViewerEditController *editor = activeEditor();
    if (!editor) {
        return;
    }
    PageViewState &view = m_page.view();
    const ViewerCapture selected = *view.selectedCapture;
    view.selection = editor->selection();
    // Moving a line leaves the photo bytes equal, so the image and its metadata are replaced only
    // when a correction really changed them.
    if (const std::optional<QByteArray> bytes = editedPhotoBytes(selected.capture.id);
        bytes && !isSameBytes(*bytes, view.photoBytes)) {
        view.photoBytes = bytes;
        view.photoMetadata =
            ViewerPhotoMetadata::fromImageBytes(*bytes, effectiveCapture(selected).mediaType);
    }
    view.selectedLineIndexes = selectedLinesOf(view.selection);
    // Unlike on first showing, the stored set is overwritten here: after an edit the document's
    // own flags decide which layers are visible.
    view.visibleLayerIds.insert(selected.capture.id, visibleLayerIdsOf(editor->document()));
    const PageTab *tab = m_page.activeTab();
    // A failed draft save takes the place of the usual text, which would otherwise claim that the
    // changes are stored locally.
    if (tab && tab->draftSaveFailed) {
        m_page.status().setStatus(tab->status, true);
    } else {
        m_page.status().setStatus(editedStatus(*editor), false);
    }
    m_page.rebuild();
    // A cloud tab is scheduled after every change: one that leaves nothing to send (an undo
    // back to the published state) cancels its armed publish.
    if (editor->hasUnpublishedChanges() || view.cloudProjectId) {
        m_page.cloudSync().scheduleAutomaticCloudPublish();
    }
}

// The order matters: a dirty editor reports its draft and revision first, and unpublished changes
// are mentioned only for a cloud project. A clean editor outside the cloud therefore reads as
// saved even if it has unpublished changes.
QString CaptureSelectionController::editedStatus(ViewerEditController &editor)
{
    if (editor.isDirty()) {
        return QStringLiteral("Spremembe so shranjene v lokalnem osnutku · revizija %1.")
            .arg(editor.document().revision);
    }
    if (!m_page.view().cloudProjectId) {
        return QStringLiteral("Urejeni dokument je shranjen.");
    }
    if (editor.hasUnpublishedChanges()) {
        return QStringLiteral("Shranjeno lokalno · čaka na potrditev Cloud.");
    }
    return QStringLiteral("Urejeni dokument je shranjen.");
}

WorkspaceEditFacts CaptureSelectionController::editFacts()
{
    const PageViewState &view = m_page.view();
    // Designated initializers must follow the declaration order of the struct's fields, so a new
    // fact goes in at its matching place.
    return { .accountId = m_page.accountId(),
        .isTeamShared = view.sharedProject != nullptr,
        .hasPackage = view.package != nullptr,
        .cloudProjectId = view.cloudProjectId,
        .cloudOwnerId = view.cloudOwnerId,
        .editOwnerId = view.draftOwnerId,
        .hasCloudService = m_page.hasCloudService() };
}

bool CaptureSelectionController::canEdit()
{
    return workspaceCanEdit(editFacts());
}

bool CaptureSelectionController::isEditing()
{
    // The mode flag can still be on after the right to edit has gone, for instance when the
    // account changes, so both are checked.
    return m_page.view().editMode && canEdit();
}

bool CaptureSelectionController::canMutateCloudProject()
{
    return workspaceCanMutateCloudProject(editFacts());
}

bool CaptureSelectionController::requireEditAccess(bool ownLibraryAction)
{
    const std::optional<QString> refusal = workspaceEditRefusal(editFacts(), ownLibraryAction);
    if (!refusal) {
        return true;
    }
    // Only the visible reaction depends on the page being mounted; the refusal is returned either
    // way.
    if (m_page.liveness().isMounted()) {
        m_page.view().editMode = false;
        m_page.status().setStatus(*refusal, true);
        m_page.rebuild();
    }
    return false;
}

bool CaptureSelectionController::hasDirtyEdits()
{
    const PageViewState &view = m_page.view();
    return std::any_of(view.editors.cbegin(), view.editors.cend(),
        [&](const std::shared_ptr<ViewerEditController> &editor) {
            // Unpublished changes count as dirty only in a cloud project. With no editors the
            // answer is false.
            return editor->isDirty() || (view.cloudProjectId && editor->hasUnpublishedChanges());
        });
}

void CaptureSelectionController::toggleEditorMode()
{
    if (!requireEditAccess()) {
        return;
    }
    PageViewState &view = m_page.view();
    if (!view.package || m_page.status().isBusy()) {
        return;
    }
    const bool editing = !view.editMode;
    if (view.selectedCapture) {
        try {
            // Leaving edit mode passes through here too and sets the pan tool, creating the editor
            // if there is none. If that throws, the mode flag has not been touched yet and the old
            // mode stays. Without a selected capture only the flag flips, and showLoadedPhoto
            // creates the editor later.
            ensureEditorFor(*view.selectedCapture)
                ->setTool(editing ? ViewerEditorTool::select : ViewerEditorTool::pan);
        } catch (...) {
            m_page.status().setStatus(viewerErrorMessage(std::current_exception()), true);
            m_page.rebuild();
            return;
        }
    }
    m_page.view().editMode = editing;
    QString text = QStringLiteral("Način pregleda je vključen.");
    if (editing && canEdit()) {
        text = QStringLiteral("Urejanje je vključeno. Izberi orodje in element na sliki.");
    } else if (ViewerEditController *editor = activeEditor(); editor && editor->isDirty()) {
        text = QStringLiteral("Urejanje je skrito; spremembe še niso shranjene.");
    }
    m_page.status().setStatus(text, false);
    m_page.rebuild();
}

MeasurementDocument CaptureSelectionController::visibleDocumentFor(const ViewerCapture &capture)
{
    const QString &id = capture.capture.id;
    ViewerEditController *editor = editorOf(id);
    const MeasurementDocument &document = editor ? editor->document() : capture.capture.document;
    const PageViewState &view = m_page.view();
    // A stored set applies even when empty, which hides every layer; only a capture with no entry
    // falls back to the document's flags. With layers A and B and a stored set {B}, A comes out
    // hidden and B visible, whatever their flags were.
    const QSet<QString> visible = view.visibleLayerIds.contains(id) ? view.visibleLayerIds.value(id)
                                                                    : visibleLayerIdsOf(document);
    // Works on a copy of the layers, so screen visibility never leaks into the editor's document
    // or the package.
    std::vector<SketchLayer> layers = document.layers;
    for (SketchLayer &layer : layers) {
        layer.isVisible = visible.contains(layer.id);
    }
    return document.copyWith({ .layers = std::move(layers) });
}

std::optional<MeasurementDocument> CaptureSelectionController::visibleDocument()
{
    const std::optional<ViewerCapture> &selected = m_page.view().selectedCapture;
    if (!selected) {
        return std::nullopt;
    }
    return visibleDocumentFor(*selected);
}

std::optional<ViewerCapture> CaptureSelectionController::visibleCapture()
{
    const std::optional<ViewerCapture> selected = m_page.view().selectedCapture;
    if (!selected) {
        return std::nullopt;
    }
    ViewerCapture visible = effectiveCapture(*selected);
    // The document is built from the selected capture rather than the effective one, as
    // visibleDocumentFor finds the editor's document by id itself. It replaces the effective
    // capture's document, while the other effective values remain.
    visible.capture = visible.capture.copyWith({ .document = visibleDocumentFor(*selected) });
    return visible;
}

} // namespace korvane
