#pragma once

#include "shell/page/file_dialog_service.h"
#include "workspace/imports/cloud_import_dialogs.h"
#include "workspace/imports/cloud_import_gateway.h"
#include "workspace/imports/cloud_import_page.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <QFuture>

namespace korvane::testing {

// A page of plain members; every status is kept in order.
class FakeImportPage : public CloudImportPage
{
public:
    struct Status
    {
        QString text;
        bool isError = false;
    };

    bool editAllowed = true;
    bool active = true;
    bool busy = false;
    int busyEnds = 0; // busy cleared after it was set
    QList<Status> statuses;
    PagePackage openPackage;
    std::optional<ViewerCapture> selected;
    std::optional<QString> projectId;
    std::optional<QString> ownerId;
    std::optional<QString> account;
    bool mayMutate = true;
    bool dirty = false;
    // One entry per call; an entry without a value means that the mark was removed.
    QList<std::optional<PagePhotoDropTarget>> dropTargets;
    // Starts filled, so a test can tell a cleared stack from one that was never touched.
    QStringList backStack = { QStringLiteral("earlier") };
    // Only records the requests; the selected capture stays as the test set it.
    QStringList selections;
    // The package the refresh opened: the ids it holds.
    QStringList heldCaptureIds;

    bool requireEditAccess() override { return editAllowed; }
    bool isActive() const override { return active; }
    bool isBusy() const override { return busy; }
    // Counts only the change from busy to idle, so clearing a page that is already idle leaves
    // busyEnds as it was.
    void setBusy(bool value) override
    {
        if (busy && !value) {
            ++busyEnds;
        }
        busy = value;
    }
    void setStatus(const QString &text, bool isError) override
    {
        statuses.append({ text, isError });
    }
    // No parent is needed, as the scripted dialogs ignore the one they are given.
    QWidget *dialogParent() const override { return nullptr; }
    PagePackage package() const override { return openPackage; }
    // Same package as above: the fake doesn't tell the displayed state from the stored one.
    PagePackage displayPackage() const override { return openPackage; }
    std::optional<ViewerCapture> selectedCapture() const override { return selected; }
    std::optional<QString> cloudProjectId() const override { return projectId; }
    std::optional<QString> cloudOwnerId() const override { return ownerId; }
    std::optional<QString> accountId() const override { return account; }
    bool canMutateCloudProject() const override { return mayMutate; }
    bool hasDirtyEdits() const override { return dirty; }
    void setPhotoDropTarget(const std::optional<PagePhotoDropTarget> &target) override
    {
        dropTargets.append(target);
    }
    void clearBackStack() override { backStack.clear(); }
    void pushBackStack(const QString &captureId) override { backStack.append(captureId); }
    bool holdsCapture(const QString &captureId) const override
    {
        return heldCaptureIds.contains(captureId);
    }
    void selectCapture(const QString &captureId) override { selections.append(captureId); }

    // Gives an empty text when there was no status. A test that expects silence should check that
    // statuses is empty instead.
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last().text; }
    bool lastIsError() const { return !statuses.isEmpty() && statuses.last().isError; }
};

// Counts its disposals rather than only noting that one happened, so a second release is noticed
// as well.
class FakeRevisionPackage : public CloudRevisionPackage
{
public:
    explicit FakeRevisionPackage(QString captureId)
        : m_captureId(std::move(captureId))
    {
    }
    QString newCaptureId() const override { return m_captureId; }
    void dispose() override { ++disposals; }

    int disposals = 0;

private:
    QString m_captureId;
};

// Builds and publishes in memory; each step can be made to fail. The photo file is checked to
// exist while the package is built, as the real builder reads it.
class FakeImportGateway : public CloudImportGateway
{
public:
    bool service = true;
    QHash<QString, QString> latest; // project id -> latest revision SHA-256
    // While set, every build fails with it; null means success. The same goes for publishFailure.
    std::exception_ptr buildFailure;
    std::exception_ptr publishFailure;
    QList<CloudRevisionCapture> built;
    bool photoExistedWhenBuilt = false;
    // Shares ownership with the import, so the disposals can still be read after the import has
    // let go of its package.
    QList<std::shared_ptr<FakeRevisionPackage>> packages;
    int published = 0;
    QList<bool> refreshes; // background flags in order

    bool hasService() const override { return service; }
    // A project missing from the hash gives no value, which is how a test says that the library
    // doesn't know the project.
    std::optional<QString> latestRevisionSha256(const QString &projectId) const override
    {
        return latest.contains(projectId) ? std::optional<QString>(latest.value(projectId))
                                          : std::nullopt;
    }
    QFuture<BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>> createPackage(
        const PagePackage &, const CloudRevisionCapture &capture) override
    {
        using Outcome = BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>;
        // Recorded before the failure check, so a failed build also leaves an entry here, while
        // packages gets one only on success.
        built.append(capture);
        // Has to be asked now, because the import deletes its temporary folder once it is done.
        photoExistedWhenBuilt = QFileInfo::exists(capture.photoPath);
        if (buildFailure) {
            return QtFuture::makeReadyFuture(Outcome::failure(buildFailure));
        }
        // The id is the same for every package, so tests can list "capture-new" among the ids the
        // page holds before the import starts.
        auto package = std::make_shared<FakeRevisionPackage>(QStringLiteral("capture-new"));
        packages.append(package);
        return QtFuture::makeReadyFuture(Outcome::success(package));
    }
    QFuture<BackgroundOutcome<bool>> publish(
        const std::shared_ptr<CloudRevisionPackage> &, const QString &) override
    {
        // Counts attempts, including those that fail.
        ++published;
        if (publishFailure) {
            return QtFuture::makeReadyFuture(BackgroundOutcome<bool>::failure(publishFailure));
        }
        return QtFuture::makeReadyFuture(BackgroundOutcome<bool>::success(true));
    }
    QFuture<void> refreshProjects(bool background) override
    {
        // Only the flag is kept. The capture a real refresh would bring in has to be listed in the
        // page's heldCaptureIds by the test.
        refreshes.append(background);
        return QtFuture::makeReadyFuture();
    }
};

// Answers each dialog from its queue (none when empty) and records what it was shown.
class ScriptedImportDialogs : public CloudImportDialogs
{
public:
    // Each dialog takes one answer from its own queue. An entry without a value dismisses it just
    // as an empty queue does, which allows a dismissal to come before a later answer.
    QList<std::optional<QString>> photoSpaces;
    QList<std::optional<QString>> floorPlanSpaces;
    QList<std::optional<FloorLevelAnswer>> levels;
    QList<std::optional<QString>> names;
    QList<std::optional<int>> pages;

    QList<PhotoSpaceChoice> shownPhotoSpaces;
    QString shownDefaultSpaceId;
    QList<KorvaneFloorLevel> shownLevels;
    QList<std::pair<int, int>> shownPages; // (current page, page count)
    int floorPlanSpaceDialogs = 0;
    int nameDialogs = 0;

    void choosePhotoSpace(QWidget *, const QList<PhotoSpaceChoice> &spaces,
        const QString &defaultSpaceId, Chosen<QString> chosen) override
    {
        // Replaced on each call, so after several dialogs only the last list remains; shownPages
        // below keeps every call.
        shownPhotoSpaces = spaces;
        shownDefaultSpaceId = defaultSpaceId;
        // Runs the rest of the import inside this call, up to its next wait. What was shown must
        // therefore be recorded first.
        chosen(take(photoSpaces));
    }
    void chooseFloorPlanSpace(
        QWidget *, const QList<KorvaneSpace> &, Chosen<QString> chosen) override
    {
        ++floorPlanSpaceDialogs;
        chosen(take(floorPlanSpaces));
    }
    void chooseFloorLevel(
        QWidget *, const QList<KorvaneFloorLevel> &shown, Chosen<FloorLevelAnswer> chosen) override
    {
        shownLevels = shown;
        chosen(take(levels));
    }
    void promptFloorLevelName(QWidget *, Chosen<QString> chosen) override
    {
        ++nameDialogs;
        chosen(take(names));
    }
    void choosePdfPage(QWidget *, int currentPage, int pageCount, Chosen<int> chosen) override
    {
        shownPages.append({ currentPage, pageCount });
        chosen(take(pages));
    }

private:
    // Removes the answer it returns, so a dialog that opens twice needs two entries.
    template <typename T>
    static std::optional<T> take(QList<std::optional<T>> &queue)
    {
        return queue.isEmpty() ? std::nullopt : queue.takeFirst();
    }
};

// Chooses the given file, or cancels; records the request.
class ScriptedFileDialog : public FileDialogService
{
public:
    // Not used up by a request: each chooser opened gets the same file, and no value means
    // cancelled.
    std::optional<QString> answer;
    QList<FileOpenRequest> requests;

    void chooseFileToOpen(const FileOpenRequest &request, QWidget *, Chosen chosen) override
    {
        requests.append(request);
        chosen(answer);
    }
};

} // namespace korvane::testing
