/*
 * Stands in for the cloud service behind the screens, so that a test decides when and how each
 * call ends. A call notes its arguments where the test needs them and returns a future that stays
 * open; the test finds the matching promise in the PendingCalls member and settles it. Account
 * changes are separate from these calls and go through setAccount(). Including the header also
 * registers the app's theme for the whole test program.
 */
#pragma once

#include "cloud/cloud_future.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <QList>

namespace korvane::testing {

// The screens are drawn in the app's theme.
class ThemedCloudScreens : public ::testing::Environment
{
public:
    // Uses the application object, so the program must create its QApplication before it runs the
    // tests.
    void SetUp() override { applyViewerTheme(*qApp); }
};
// Being inline, the variable exists once however many test files include this header, so the theme
// is registered once, before main() starts. GoogleTest owns and deletes the environment.
inline ::testing::Environment *const kThemedCloudScreens =
    ::testing::AddGlobalTestEnvironment(new ThemedCloudScreens);

// A void future that has ended.
inline QFuture<void> readyVoid()
{
    // The promise may go away on return; the future already holds its end.
    SharedPromise<void> promise;
    promise.resolve();
    return promise.future();
}

// The calls of one kind a fake received, each with its own promise for the test to settle.
template <typename T>
struct PendingCalls
{
    // In the order received; calls[0] stays the oldest even after it is settled, as nothing is
    // removed.
    QList<SharedPromise<T>> calls;

    QFuture<T> next()
    {
        // The list keeps a copy of the promise whose future is returned. Copies share one state,
        // so settling the listed one ends the caller's future.
        SharedPromise<T> promise;
        calls.append(promise);
        return promise.future();
    }
    int count() const { return calls.size(); }
    // Needs at least one call, so check count() first. The reference may dangle once another call
    // is appended.
    const SharedPromise<T> &last() const { return calls.last(); }
};

// The cloud as the screens see it, in memory: the account is set by the test, every call
// waits until the test settles its promise.
class FakeCloudScreenService : public ViewerCloudScreenService
{
public:
    std::optional<ViewerCloudAccount> current;
    ViewerSessionStorageMode mode = ViewerSessionStorageMode::remembered;

    QList<std::pair<QString, QString>> signInCredentials;
    QList<std::pair<QString, QString>> signUpCredentials;
    PendingCalls<void> signIns;
    PendingCalls<bool> signUps;
    PendingCalls<void> signOuts;
    PendingCalls<ViewerCloudLibrary> libraryLoads;
    QList<QString> downloadedProjects;
    PendingCalls<QString> downloads;
    QList<QString> downloadedRevisions;
    PendingCalls<QString> revisionDownloads;
    QList<std::optional<ViewerCloudHistoryCursor>> historyCursors;
    PendingCalls<ViewerCloudHistoryPage> historyPages;
    QList<QString> archiveLoads; // project ids
    PendingCalls<ViewerFolderArchiveSnapshot> archiveSnapshots;
    QList<QStringList> folderChanges; // archived flag, revision key, folder, owner, project
    PendingCalls<ViewerFolderArchiveSnapshot> folderChangeCalls;
    PendingCalls<ViewerCacheUsage> inspections;
    PendingCalls<ViewerCacheUsage> cleanups;
    PendingCalls<QList<ViewerProjectLifecycle>> lifecycleLoads;
    QList<ViewerProjectLifecycle> trashed;
    QList<ViewerProjectLifecycle> restored;
    PendingCalls<ViewerProjectLifecycle> trashCalls;
    PendingCalls<ViewerProjectLifecycle> restoreCalls;

    void setAccount(const std::optional<ViewerCloudAccount> &account)
    {
        // Set before the signal, so that a slot asking account() already gets the new value.
        current = account;
        Q_EMIT accountChanged(account);
    }

    std::optional<ViewerCloudAccount> account() const override { return current; }
    ViewerSessionStorageMode sessionStorageMode() const override { return mode; }
    QFuture<void> signIn(const QString &email, const QString &password) override
    {
        // Credentials and promise are added together, so entry n of one belongs to entry n of the
        // other. Settling the promise does not sign in: the test calls setAccount() for that.
        signInCredentials.append({ email, password });
        return signIns.next();
    }
    QFuture<bool> signUp(const QString &email, const QString &password) override
    {
        signUpCredentials.append({ email, password });
        return signUps.next();
    }
    // The account stays as it is, even once the promise is settled, until the test calls
    // setAccount().
    QFuture<void> signOut() override { return signOuts.next(); }
    QFuture<ViewerCloudLibrary> loadLibrary() override { return libraryLoads.next(); }
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override
    {
        downloadedProjects.append(project.projectId);
        return downloads.next();
    }
    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        downloadedRevisions.append(revision.id);
        return revisionDownloads.next();
    }
    QFuture<ViewerCloudHistoryPage> loadProjectHistory(
        const ViewerCloudProject &, const std::optional<ViewerCloudHistoryCursor> &cursor) override
    {
        // Only the cursor is kept; an empty one is recorded too, so the list shows which page each
        // call asked for.
        historyCursors.append(cursor);
        return historyPages.next();
    }
    QFuture<ViewerFolderArchiveSnapshot> loadFolderArchives(
        const QString &, const QString &projectId) override
    {
        // The owner id is dropped here, while setFolderArchived() records it.
        archiveLoads.append(projectId);
        return archiveSnapshots.next();
    }
    QFuture<ViewerFolderArchiveSnapshot> setFolderArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId) override
    {
        // The flag is stored as a word so that it fits in a list of strings: archiving gives {
        // "archive", revision key, folder, owner, project }, in the order of the parameters.
        folderChanges.append({ archived ? QStringLiteral("archive") : QStringLiteral("restore"),
            expectedRevisionKey, folderId, ownerId, projectId });
        return folderChangeCalls.next();
    }
    QFuture<ViewerCacheUsage> inspectLocalCache() override { return inspections.next(); }
    QFuture<ViewerCacheUsage> cleanAbandonedTransfers() override { return cleanups.next(); }
    QFuture<QList<ViewerProjectLifecycle>> loadProjectLifecycle() override
    {
        return lifecycleLoads.next();
    }
    QFuture<ViewerProjectLifecycle> trashProject(const ViewerProjectLifecycle &row) override
    {
        trashed.append(row);
        return trashCalls.next();
    }
    QFuture<ViewerProjectLifecycle> restoreProject(const ViewerProjectLifecycle &row) override
    {
        restored.append(row);
        return restoreCalls.next();
    }
};

} // namespace korvane::testing
