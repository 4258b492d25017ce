/*
 * Turns the user's folder and photo actions into published structure drafts. Each action first
 * checks that an edit may start, then asks through a dialog where a name or confirmation is
 * needed, and hands publishEdit() a function that builds the draft with the editor. Because a
 * dialog answers later, those actions take a scope before asking and check it again in the answer.
 * Failures reach the status line through reportWhile(), which stays silent once its condition no
 * longer holds. Page, cloud, dialogs and publisher are held by reference and must outlive this
 * object.
 */
#include "workspace/structure/workspace_structure_operations.h"

#include "base/async.h"
#include "base/text.h"
#include "shell/error_message.h"
#include "workspace/structure/structure_draft_publisher.h"
#include "workspace/structure/structure_edit_page.h"
#include "workspace/structure/structure_edit_texts.h"
#include "workspace/structure/workspace_structure_cloud.h"
#include "workspace/structure/workspace_structure_dialogs.h"

#include <QPointer>

namespace korvane {

namespace labels = structureEditLabels;

WorkspaceStructureDialogs::~WorkspaceStructureDialogs() = default;

WorkspaceStructureOperations::WorkspaceStructureOperations(StructureEditPage &page,
    WorkspaceStructureCloud &cloud, WorkspaceStructureDialogs &dialogs,
    StructureDraftPublisher &publisher, ViewerProjectStructureEditor editor, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_cloud(cloud)
    , m_dialogs(dialogs)
    , m_publisher(publisher)
    , m_editor(std::move(editor))
{
}

WorkspaceStructureOperations::~WorkspaceStructureOperations() = default;

// Replaces the text but keeps the error flag: a notice shown over a failure still looks like a
// failure, and one over a normal status stays normal.
void WorkspaceStructureOperations::inform(const QString &text)
{
    m_page.setStatus(text, m_page.statusIsError());
}

// Refuses in two steps, each with its own message: first when the project cannot be edited from
// here at all, then when it can but not right now. Calls from the grid skip the edit mode and
// canEdit() checks, though not the cloud ones. A true result also means that package() is not
// null, which deleteProjectFolder() relies on.
bool WorkspaceStructureOperations::canStartStructureEdit(const QString &label, bool fromGrid)
{
    const bool editing = fromGrid || (m_page.isEditMode() && m_page.canEdit());
    if (!editing || !m_cloud.canMutateCloudProject() || !m_page.package()
        || !m_cloud.hasOpenCloudProjectRecord()) {
        m_page.setStatus(
            label + QStringLiteral(" je na voljo za Cloud projekt, odprt iz računa lastnika."),
            true);
        return false;
    }
    // Pending move edits do not decide the refusal here; they only choose which of the two
    // messages explains it.
    const bool moveEdits = m_cloud.hasCaptureMoveEditsForProject();
    if (m_cloud.canMoveGridCaptures()) {
        return true;
    }
    m_page.setStatus(moveEdits
            ? QStringLiteral(
                "Pred urejanjem map najprej dokončaj, objavi ali zavrzi spremembe meritev.")
            : QStringLiteral(
                "Pred urejanjem map preveri povezavo in odpri najnovejšo Cloud revizijo."),
        true);
    return false;
}

StructureEditScope WorkspaceStructureOperations::structureEditScope() const
{
    return StructureEditScope(m_page, m_cloud);
}

// The set includes the folder itself, so a folder with two subfolders gives three ids.
QSet<QString> WorkspaceStructureOperations::folderTreeIds(
    const ViewerProjectPackage &package, const QString &folderId)
{
    return ViewerProjectStructureEditor::folderBranch(folderId, package.folders);
}

WorkspaceStructureOperations::Failed WorkspaceStructureOperations::reportWhile(
    const QString &prefix, std::function<bool()> stillShown)
{
    // The handler may run after this object is gone, so it checks the guarded pointer before it
    // calls stillShown or touches the page.
    QPointer<WorkspaceStructureOperations> self(this);
    return [self, prefix, stillShown](const std::exception_ptr &failure) {
        if (self && stillShown()) {
            self->m_page.setStatus(prefix + viewerErrorMessage(failure), true);
        }
    };
}

// Builds the draft from the package as the page shows it and publishes it. build runs before this
// function returns, while failed and done may run later. Exceptions from build and failures of the
// publish both end in failed, so callers need one error path.
void WorkspaceStructureOperations::publishEdit(const Build &build, const QString &progress,
    const QString &success, const Failed &failed, const std::function<void()> &done)
{
    QFuture<void> published;
    try {
        // With no package shown, the edit ends quietly and neither callback runs.
        const std::optional<ViewerProjectPackage> shown = m_page.displayPackage();
        if (!shown) {
            return;
        }
        published = m_publisher.publish(build(*shown), progress, success);
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    whenFinished(this, published, [failed, done](QFuture<void> ended) {
        try {
            ended.waitForFinished(); // rethrows the publish's failure
        } catch (...) {
            failed(std::current_exception());
            return;
        }
        // A promise dropped before it finished cancels its future without an exception, so that
        // case is kept apart from success. A head conflict ends the future normally, so done runs
        // after it too.
        if (!ended.isCanceled() && done) {
            done();
        }
    });
}

void WorkspaceStructureOperations::createProjectFolder(
    const std::optional<QString> &parentFolderId, bool fromGrid)
{
    if (m_page.isBusy() || !canStartStructureEdit(labels::createFolders, fromGrid)) {
        return;
    }
    // Taken before the dialog opens, so the answer can tell whether the user is still at the same
    // project, account and tab.
    const StructureEditScope scope = structureEditScope();
    const QString title =
        parentFolderId ? QStringLiteral("Nova podmapa") : QStringLiteral("Nova mapa");
    QPointer<WorkspaceStructureOperations> self(this);
    m_dialogs.askFolderName(title, QString(), m_page.dialogParent(),
        [self, scope, parentFolderId](const std::optional<QString> &name) {
            // The order matters: the object must be alive before its page is asked. Busy is
            // checked again because other work may have started while the dialog was open.
            if (!self || !name || !scope.holds() || self->m_page.isBusy()) {
                return;
            }
            self->publishEdit(
                [self, name, parentFolderId](const ViewerProjectPackage &package) {
                    return self->m_editor.createFolder(package, *name, parentFolderId);
                },
                QStringLiteral("Ustvarjam mapo in preverjam novo Cloud revizijo…"),
                QStringLiteral("Nova mapa je sinhronizirana z Korvane Cloud."),
                self->reportWhile(QStringLiteral("Mape ni bilo mogoče ustvariti: "),
                    [scope] { return scope.holds(); }));
        });
}

void WorkspaceStructureOperations::renameProjectFolder(const KorvaneFolder &folder, bool fromGrid)
{
    // Checked before the edit gate, so the user learns where the name is changed even when the
    // page is busy or editing is refused.
    if (folder.structureManaged) {
        inform(QStringLiteral("Ime povezanega prostora uredi v Tarnelu."));
        return;
    }
    if (m_page.isBusy() || !canStartStructureEdit(labels::renameFolders, fromGrid)) {
        return;
    }
    const StructureEditScope scope = structureEditScope();
    const QString title =
        fromGrid ? QStringLiteral("Preimenuj prostor") : QStringLiteral("Preimenuj mapo");
    QPointer<WorkspaceStructureOperations> self(this);
    m_dialogs.askFolderName(title, folder.name, m_page.dialogParent(),
        [self, scope, folder](const std::optional<QString> &name) {
            // Compared after trimming, so confirming " Klet " for a folder named "Klet" publishes
            // no revision. The editor still gets the name as typed.
            if (!self || !name || !scope.holds() || self->m_page.isBusy()
                || trimmedText(*name) == folder.name) {
                return;
            }
            self->publishEdit(
                [self, name, folder](const ViewerProjectPackage &package) {
                    return self->m_editor.renameFolder(package, folder.id, *name);
                },
                QStringLiteral("Preimenujem mapo in preverjam novo Cloud revizijo…"),
                QStringLiteral("Ime mape je sinhronizirano z Korvane Cloud."),
                self->reportWhile(QStringLiteral("Mape ni bilo mogoče preimenovati: "),
                    [scope] { return scope.holds(); }));
        });
}

void WorkspaceStructureOperations::deleteProjectFolder(const KorvaneFolder &folder, bool fromGrid)
{
    // Folders of this origin are refused as well, even when structureManaged is not set.
    if (folder.structureManaged || folder.origin() == KorvaneFolderOrigin::tarnel) {
        inform(QStringLiteral(
            "Povezani prostor odstrani v Tarnelu. Fotografije in meritve bodo ohranjene."));
        return;
    }
    if (m_page.isBusy() || !canStartStructureEdit(labels::deleteFolders, fromGrid)) {
        return;
    }
    const StructureEditScope scope = structureEditScope();
    const PagePackage package = m_page.package();
    // package() is not null here, as canStartStructureEdit() refused otherwise.
    const QSet<QString> branch = folderTreeIds(*package, folder.id);
    qsizetype captures = 0;
    // Counts captures anywhere in the branch, not only directly in the folder; captures without a
    // folder are skipped.
    for (const ViewerCapture &opened : package->captures) {
        if (opened.capture.folderId && branch.contains(*opened.capture.folderId)) {
            ++captures;
        }
    }
    // One is taken off because the branch contains the folder itself: three ids are shown as two
    // subfolders. The counts serve the question only; the deletion is worked out again from the
    // package shown when the user confirms.
    const StructureQuestion question{ QStringLiteral("viewer-delete-folder-dialog"),
        QStringLiteral("Izbrišem mapo?"),
        QStringLiteral("Mapa »") + folder.name + QStringLiteral("« vsebuje ")
            + QString::number(branch.size() - 1) + QStringLiteral(" podmap in ")
            + QString::number(captures)
            + QStringLiteral(" fotografij z meritvami. Izbris bo objavljen kot nova Cloud "
                             "revizija; prejšnja revizija ostane v zgodovini."),
        QStringLiteral("Izbriši mapo"), QStringLiteral("viewer-delete-folder-confirm"), true };
    QPointer<WorkspaceStructureOperations> self(this);
    m_dialogs.ask(question, m_page.dialogParent(), [self, scope, folder](bool confirmed) {
        if (!self || !confirmed || !scope.holds() || self->m_page.isBusy()) {
            return;
        }
        self->publishEdit(
            [self, folder](const ViewerProjectPackage &shown) {
                return self->m_editor.deleteFolder(shown, folder.id);
            },
            QStringLiteral("Brišem mapo in preverjam novo Cloud revizijo…"),
            QStringLiteral("Mapa je izbrisana in sprememba je sinhronizirana."),
            self->reportWhile(QStringLiteral("Mape ni bilo mogoče izbrisati: "),
                [scope] { return scope.holds(); }));
    });
}

void WorkspaceStructureOperations::moveProjectFolder(
    const QString &folderId, const std::optional<QString> &newParentId)
{
    // A busy page or a running archive change ends the move without a message; only the edit gate
    // words its refusal.
    if (m_page.isBusy() || m_cloud.folderArchiveBusy()
        || !canStartStructureEdit(labels::moveFolders, true)) {
        return;
    }
    StructureEditPage *page = &m_page;
    // No dialog comes between, so no scope is needed, and capturing this is enough because
    // publishEdit() calls the builder before it returns.
    publishEdit(
        [this, folderId, newParentId](const ViewerProjectPackage &package) {
            return m_editor.moveFolder(package, folderId, newParentId);
        },
        QStringLiteral("Premikam mapo in sinhroniziram novo razporeditev…"),
        QStringLiteral("Mapa s podmapami je premaknjena in sinhronizirana."),
        reportWhile(QStringLiteral("Mape ni bilo mogoče premakniti: "),
            [page] { return page->isMounted(); }));
}

void WorkspaceStructureOperations::moveCaptureToFolder(
    const ViewerCapture &capture, const QString &folderId)
{
    if (m_page.isBusy() || !canStartStructureEdit(labels::moveMeasurements)) {
        return;
    }
    StructureEditPage *page = &m_page;
    // Only the id is kept; the editor finds the capture in the package given to the builder.
    const QString captureId = capture.capture.id;
    publishEdit(
        [this, captureId, folderId](const ViewerProjectPackage &package) {
            return m_editor.moveCaptureToFolder(package, captureId, folderId);
        },
        QStringLiteral("Premikam meritev in preverjam novo Cloud revizijo…"),
        QStringLiteral("Meritev je premaknjena in sinhronizirana z napravami."),
        reportWhile(QStringLiteral("Meritve ni bilo mogoče premakniti: "),
            [page] { return page->isMounted(); }));
}

void WorkspaceStructureOperations::moveGridCapturesToFolder(
    const QSet<QString> &captureIds, const std::optional<QString> &folderId)
{
    // Asks the cloud directly instead of using the edit gate, so a refused move shows no message.
    if (m_page.isBusy() || !m_cloud.canMoveGridCaptures()) {
        return;
    }
    const std::optional<QString> accountId = m_page.accountId();
    const std::optional<QString> projectId = m_cloud.cloudProjectId();
    StructureEditPage *page = &m_page;
    WorkspaceStructureCloud *cloud = &m_cloud;
    // Looser than a StructureEditScope: package, tab and generations are left out, so a reloaded
    // package of the same project still counts as unchanged. The account and project must match,
    // or the grid of another project could be opened at the end.
    const auto unchanged = [page, cloud, accountId, projectId] {
        return page->isMounted() && page->accountId() == accountId
            && cloud->cloudProjectId() == projectId;
    };
    publishEdit(
        [this, captureIds, folderId](const ViewerProjectPackage &package) {
            return m_editor.moveCapturesToFolder(package, captureIds, folderId);
        },
        QStringLiteral("Premikam ") + QString::number(captureIds.size())
            + QStringLiteral(" fotografij…"),
        QStringLiteral("Fotografije so premaknjene in sinhronizirane."),
        reportWhile(QStringLiteral("Fotografij ni bilo mogoče premakniti: "), unchanged),
        [page, unchanged] {
            if (unchanged()) {
                page->showProjectGrid();
            }
        });
}

void WorkspaceStructureOperations::deleteGridCaptures(const QSet<QString> &captureIds)
{
    // An empty selection stops before the edit gate, so it brings up neither a refusal nor a
    // question.
    if (m_page.isBusy() || captureIds.isEmpty()
        || !canStartStructureEdit(labels::deletePhotos, true)) {
        return;
    }
    const StructureEditScope scope = structureEditScope();
    // The empty confirm key leaves the confirm button without an object name, and false selects
    // the plain delete icon instead of the folder one.
    const StructureQuestion question{ QStringLiteral("viewer-delete-photos-dialog"),
        QStringLiteral("Izbriši fotografije"),
        QStringLiteral("Iz trenutnega projekta bo odstranjenih ")
            + QString::number(captureIds.size())
            + QStringLiteral(" fotografij z njihovimi meritvami. Želiš nadaljevati?"),
        QStringLiteral("Izbriši"), QString(), false };
    QPointer<WorkspaceStructureOperations> self(this);
    m_dialogs.ask(question, m_page.dialogParent(), [self, scope, captureIds](bool confirmed) {
        // The selection was copied when the question opened, so the scope must still hold before
        // those ids are applied to the package shown now.
        if (!self || !confirmed || !scope.holds() || self->m_page.isBusy()) {
            return;
        }
        self->publishEdit(
            [self, captureIds](const ViewerProjectPackage &package) {
                return self->m_editor.deleteCaptures(package, captureIds);
            },
            QStringLiteral("Odstranjujem fotografije iz projekta…"),
            QStringLiteral("Izbrane fotografije so odstranjene iz projekta."),
            self->reportWhile(
                QStringLiteral("Brisanje ni uspelo: "), [scope] { return scope.holds(); }));
    });
}

} // namespace korvane
