#pragma once

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "shell/error_message.h"
#include "support/event_waits.h"
#include "workspace/structure/structure_draft_publisher.h"
#include "workspace/structure/structure_edit_page.h"
#include "workspace/structure/workspace_structure_cloud.h"
#include "workspace/structure/workspace_structure_dialogs.h"

#include <QDir>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace korvane::testing {

// A page of plain members; the open package is a project with a folder "a" with the
// subfolder "a1" and its child "a11", a folder "b", and the photos p1 and p2 in rooms of
// "a1" and "b".
class FakeStructurePage : public StructureEditPage
{
public:
    FakeStructurePage() { openPackage(samplePackage()); }

    static ViewerProjectPackage samplePackage()
    {
        ViewerProjectPackage package;
        package.path = QStringLiteral("/tmp/project.korvane");
        package.project.id = QStringLiteral("project-1");
        package.project.name = QStringLiteral("Hiša Novak");
        // Ids are plain ASCII, but names hold letters such as č, so they have to be read as UTF-8.
        const auto folder = [](const char *id, const char *name, std::optional<QString> parent) {
            KorvaneFolder record;
            record.id = QString::fromLatin1(id);
            record.projectId = QStringLiteral("project-1");
            record.name = QString::fromUtf8(name);
            record.parentFolderId = parent;
            return record;
        };
        package.folders = { folder("a", "Pritličje", std::nullopt),
            folder("a1", "Kuhinja", QStringLiteral("a")),
            folder("a11", "Omara", QStringLiteral("a1")), folder("b", "Klet", std::nullopt) };
        // The first round puts space s1 and photo p1 in folder a1, the second s2 and p2 in b.
        // Folder a thus holds a photo only through its subfolder.
        for (const auto &[id, folderId] : { std::pair{ "1", "a1" }, std::pair{ "2", "b" } }) {
            KorvaneSpace space;
            space.id = QStringLiteral("s") + QString::fromLatin1(id);
            space.projectId = QStringLiteral("project-1");
            space.folderId = QString::fromLatin1(folderId);
            space.name = QStringLiteral("Soba ") + QString::fromLatin1(id);
            package.spaces << space;
            ViewerCapture opened;
            opened.capture.id = QStringLiteral("p") + QString::fromLatin1(id);
            opened.capture.projectId = QStringLiteral("project-1");
            opened.capture.folderId = space.folderId;
            opened.capture.spaceId = space.id;
            // A default Instant instead of the current time, so the sample doesn't differ from one
            // call to the next.
            opened.capture.document =
                MeasurementDocument::createEmpty(opened.capture.id, Instant{});
            package.captures << opened;
        }
        return package;
    }

    void openPackage(const ViewerProjectPackage &package)
    {
        // Opening makes a new shared package even when the content is equal, so the pointer
        // changes with each opening. Holders of the previous pointer keep their package unchanged.
        shown = std::make_shared<const ViewerProjectPackage>(package);
    }

    bool isMounted() const override { return mounted; }
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override { busy = value; }
    void holdBusy(quint64 ticket) override
    {
        // A later hold replaces the ticket of an earlier one.
        busy = true;
        busyTicket = ticket;
    }
    void releaseBusy(quint64 ticket) override
    {
        // Only the ticket that holds the flag can clear it: after holds with 1 and then 2,
        // releasing 1 leaves the page busy and releasing 2 frees it. A flag raised by setBusy
        // alone has no ticket, so no release clears it.
        if (busyTicket == ticket) {
            busy = false;
            busyTicket.reset();
        }
    }
    void setStatus(const QString &text, bool isError) override
    {
        status = text;
        error = isError;
        // Counts calls, not changes of text: setting the same status twice adds two. A count that
        // stays the same therefore proves that no message was shown in between.
        ++statusChanges;
    }
    bool statusIsError() const override { return error; }
    bool isEditMode() const override { return editMode; }
    bool canEdit() const override { return editAllowed; }
    bool requireEditAccess() override
    {
        // The status is written on refusal alone; a granted request leaves it as it was.
        if (!editAllowed) {
            setStatus(QStringLiteral("Urejanje ni dovoljeno."), true);
        }
        return editAllowed;
    }
    bool hasDirtyEdits() const override { return dirty; }
    PagePackage package() const override { return shown; }
    std::optional<ViewerProjectPackage> displayPackage() const override
    {
        // Gives a copy, so a caller that edits it doesn't touch the shared package; empty when no
        // package is open.
        return shown ? std::optional(*shown) : std::nullopt;
    }
    std::optional<QString> accountId() const override { return account; }
    int activeSessionIndex() const override { return sessionIndex; }
    void clearDraggedTreeCapture() override { ++dragClears; }
    void showProjectGrid() override { ++gridShows; }
    // No widget exists in these tests, and FakeStructureDialogs ignores the parent it is passed.
    QWidget *dialogParent() const override { return nullptr; }

    bool mounted = true;
    bool busy = false;
    std::optional<quint64> busyTicket; // the structure publish that holds the flag
    // A known starting text, so a test can tell that an allowed action left the status alone.
    QString status = QStringLiteral("Pripravljen");
    bool error = false;
    int statusChanges = 0;
    bool editMode = true;
    bool editAllowed = true;
    bool dirty = false;
    // Null stands for no open package.
    PagePackage shown;
    // The same id as FakeStructureCloud::cloudOwnerId gives, so the page starts out signed in as
    // the project's owner.
    std::optional<QString> account = QStringLiteral("owner-1");
    int sessionIndex = 0;
    int dragClears = 0;
    int gridShows = 0;
};

// The open cloud project of the signed-in owner. Publishing is scripted: it succeeds, conflicts,
// fails otherwise, or waits until released. After a successful publish the next refresh of the
// library shows that the open package is no longer the head.
class FakeStructureCloud : public WorkspaceStructureCloud
{
public:
    enum class Outcome { success, conflict, failure };

    bool canMutateCloudProject() const override { return owner; }
    bool hasOpenCloudProjectRecord() const override { return record; }
    bool hasCloudService() const override { return true; }
    std::optional<QString> cloudProjectId() const override { return projectId; }
    std::optional<QString> cloudOwnerId() const override { return QStringLiteral("owner-1"); }
    quint64 accountGeneration() const override { return 1; }
    quint64 syncGeneration() const override { return syncGeneration_; }
    // All five conditions must hold; the defaults meet them, so a test needs to turn just one to
    // block the move.
    bool canMoveGridCaptures() const override
    {
        return owner && record && freshLibrary && headCurrent && !moveEdits;
    }
    bool hasCaptureMoveEditsForProject() const override { return moveEdits; }
    bool hasCurrentCloudHead() const override { return headCurrent; }
    bool folderArchiveBusy() const override { return archiveBusy; }

    QFuture<void> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const QString &id) override
    {
        // Recorded before the outcome is decided, so a publish that conflicts or fails still
        // counts as one attempt.
        published << artifact;
        publishedProjects << id;
        if (holdPublish) {
            // The promise is started but not finished, so the caller's future stays open until
            // release.
            pending = std::make_shared<QPromise<void>>();
            pending->start();
            return pending->future();
        }
        return settle();
    }
    QFuture<void> refreshCloudProjects() override
    {
        ++refreshes;
        // A successful publish alone leaves headCurrent true; it turns false at the next refresh.
        // After a failed publish newHead is still false, so a refresh keeps the head current.
        if (newHead) {
            headCurrent = false;
        }
        return QtFuture::makeReadyFuture();
    }

    // Ends a held publish with the scripted outcome.
    void release()
    {
        // Needs a publish made while holdPublish was set, as pending is null before that. The
        // outcome is read here, not at the start of the publish, so a test may still choose it
        // while the publish is held.
        if (outcome == Outcome::success) {
            newHead = true;
        } else {
            pending->setException(failureOf());
        }
        // Must come last: a finished promise takes no more exceptions, and the failure would be
        // lost.
        pending->finish();
    }

    bool owner = true;
    bool record = true;
    bool freshLibrary = true;
    bool headCurrent = true;
    bool newHead = false; // a publish succeeded
    bool moveEdits = false;
    bool archiveBusy = false;
    std::optional<QString> projectId = QStringLiteral("cloud-1");
    quint64 syncGeneration_ = 1;
    // Applies to each publish until the test changes it.
    Outcome outcome = Outcome::success;
    bool holdPublish = false;
    std::shared_ptr<QPromise<void>> pending;
    QList<ViewerCloudRevisionArtifact> published;
    QStringList publishedProjects;
    int refreshes = 0;

private:
    // Both callers have ruled success out. The exception pointer keeps the concrete type, so a
    // head conflict can be told from other failures.
    std::exception_ptr failureOf() const
    {
        if (outcome == Outcome::conflict) {
            return std::make_exception_ptr(ViewerCloudHeadConflictException());
        }
        return std::make_exception_ptr(FormatException(QStringLiteral("Revizija ni veljavna.")));
    }
    QFuture<void> settle()
    {
        // The unheld path: the returned future is finished already, with newHead set before the
        // caller sees it.
        if (outcome == Outcome::success) {
            newHead = true;
            return QtFuture::makeReadyFuture();
        }
        return QtFuture::makeExceptionalFuture(failureOf());
    }
};

// Dialogs that remember what they asked and answer when the test says.
class FakeStructureDialogs : public WorkspaceStructureDialogs
{
public:
    void askFolderName(const QString &title, const QString &initialValue, QWidget *,
        std::function<void(std::optional<QString>)> answered) override
    {
        // Returns without answering, like a dialog still open on the screen. The number of titles
        // shows how many name dialogs were asked for, and nameAnswer keeps the callback of the
        // latest one. Before the first dialog it is empty, and calling it would throw.
        titles << title;
        initialValues << initialValue;
        nameAnswer = std::move(answered);
    }
    void ask(
        const StructureQuestion &question, QWidget *, std::function<void(bool)> answered) override
    {
        // Works as askFolderName does: the question is kept for checking and the test answers
        // later with true or false.
        questions << question;
        questionAnswer = std::move(answered);
    }
    void manageFloorLevels(const QList<KorvaneFloorLevel> &levels, const QSet<QString> &usedIds,
        QWidget *, std::function<void(std::optional<QList<KorvaneFloorLevel>>)> answered) override
    {
        // Adds the whole list as one entry, so shownLevels has an entry for each time the dialog
        // was asked for, while shownUsedIds keeps the latest set.
        shownLevels << levels;
        shownUsedIds = usedIds;
        floorAnswer = std::move(answered);
    }

    QStringList titles;
    QStringList initialValues;
    QList<StructureQuestion> questions;
    QList<QList<KorvaneFloorLevel>> shownLevels;
    QSet<QString> shownUsedIds;
    std::function<void(std::optional<QString>)> nameAnswer;
    std::function<void(bool)> questionAnswer;
    std::function<void(std::optional<QList<KorvaneFloorLevel>>)> floorAnswer;
};

// Writes each revision into a folder of its own, as the real writer does; a held write waits
// until released, so a test can change the page meanwhile.
class FakeRevisionWriter
{
public:
    StructureDraftPublisher::Writer writer()
    {
        // The returned function uses this object, so the fake must outlive whatever may still call
        // it.
        return
            [this](const ViewerProjectPackage &base, const ViewerEditedPackageService::Documents &,
                const QString &selected, const ViewerRevisionOverrides &overrides) {
                // The request is noted before the hold is looked at, so a test can check it while
                // the write is still held.
                bases << base;
                selectedIds << selected;
                overridesSeen << overrides;
                if (hold) {
                    pending = std::make_shared<QPromise<ViewerCloudRevisionArtifact>>();
                    pending->start();
                    // The argument is a reference that may end with this call, so the id is copied
                    // for release.
                    pendingSelected = selected;
                    return pending->future();
                }
                return QtFuture::makeReadyFuture(write(selected));
            };
    }

    void release()
    {
        // The revision is written here, not when it was asked for. Until then no folder is
        // recorded for it and foldersGone can already be true. The result has to be added before
        // the promise finishes, and a held write must exist.
        pending->addResult(write(pendingSelected));
        pending->finish();
    }

    bool foldersGone() const
    {
        // True with no folders at all, so it also holds for an edit that was refused before
        // anything was written. This fake deletes nothing: once a folder is recorded, the result
        // turns true when the code under test has removed it.
        return std::none_of(
            folders.begin(), folders.end(), [](const QString &f) { return QDir(f).exists(); });
    }

    bool hold = false;
    QList<ViewerProjectPackage> bases;
    QStringList selectedIds;
    QList<ViewerRevisionOverrides> overridesSeen;
    QStringList folders;

private:
    ViewerCloudRevisionArtifact write(const QString &selected)
    {
        // Each revision has the same 21 bytes, so size and hash are equal throughout and revisions
        // differ by folder and selected id.
        const QByteArray bytes("PK structure revision");
        const QString folder =
            createPrivateTempDir(QStringLiteral("korvane-viewer-edited-revision-"));
        const QString file = joinPath(folder, QStringLiteral("revision.korvane"));
        // The file is really written, so the artifact's path, size and hash describe something
        // that can be read until its folder is removed.
        writeFileAtomically(file, bytes);
        folders << folder;
        return { file, bytes.size(), sha256Hex(bytes), Instant::now(), selected };
    }

    std::shared_ptr<QPromise<ViewerCloudRevisionArtifact>> pending;
    QString pendingSelected;
};

} // namespace korvane::testing
