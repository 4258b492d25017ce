/*
 * Stands in for the cloud account, the open tab, the project library and the publishing service,
 * so that code using these interfaces runs without a backend. The tab, library and service fakes
 * read a State shared with the test, so a change to it shows on the next call. The defaults fit
 * together: gateway, tab and rows name owner-1, and tab and library hold cloud-1 at sha-1. Futures
 * are returned already finished, so nothing here needs waiting for.
 */
#pragma once

#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud/viewer_cloud_gateway.h"
#include "transfer/structure/viewer_structure_cloud.h"

#include <memory>

namespace korvane::testing {

// An account that signs in and out when the test says.
class SwitchingCloudGateway : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> account() const override { return m_account; }

    // Passing nullopt signs out. The signal goes out on every call, even when the account stays
    // the same.
    void signInAs(const std::optional<QString> &accountId)
    {
        m_account = accountId ? std::optional(ViewerCloudAccount{
                        *accountId, *accountId + QStringLiteral("@example.si") })
                              : std::nullopt;
        // Emitted after m_account is set, so a slot that calls account() sees the new value.
        Q_EMIT signInChanged(m_account);
    }

protected:
    void releaseResources() override { }

private:
    // Starts signed in as the owner that the tab and the rows name, without a signal for it.
    std::optional<ViewerCloudAccount> m_account =
        ViewerCloudAccount{ QStringLiteral("owner-1"), QStringLiteral("owner-1@example.si") };
};

// The open tab as a test sets it: the owner's cloud project "cloud-1" at revision "sha-1".
class FakeStructureCloudTab : public ViewerStructureCloudTab
{
public:
    struct State
    {
        // Not derived from ownerId: a test that gives the tab another owner has to clear this as
        // well.
        bool ownerMayEdit = true;
        std::optional<QString> projectId = QStringLiteral("cloud-1");
        std::optional<QString> ownerId = QStringLiteral("owner-1");
        std::optional<QString> packageSha256 = QStringLiteral("sha-1");
    };

    // The state must not be null, as the getters dereference it unchecked.
    explicit FakeStructureCloudTab(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    bool canMutateCloudProject() const override { return m_state->ownerMayEdit; }
    std::optional<QString> cloudProjectId() const override { return m_state->projectId; }
    std::optional<QString> cloudOwnerId() const override { return m_state->ownerId; }
    std::optional<QString> packageSha256() const override { return m_state->packageSha256; }

private:
    std::shared_ptr<State> m_state;
};

// A revision row of the owner's project.
inline ViewerCloudBackup structureRevision(const QString &sha256,
    const QString &projectId = QStringLiteral("cloud-1"), qint64 byteLength = 100)
{
    ViewerCloudBackup revision;
    // Derived from the digest alone, so "sha-1" gives "row-sha-1", and the same digest in two
    // projects gives the same id.
    revision.id = QStringLiteral("row-") + sha256;
    revision.userId = QStringLiteral("owner-1");
    revision.projectId = projectId;
    revision.projectName = QStringLiteral("Hiša Novak");
    // Key and digest are equal, so comparing revisions by either gives the same answer.
    revision.revisionKey = sha256;
    revision.sha256 = sha256;
    revision.byteLength = byteLength;
    return revision;
}

// A project whose head is the first of `revisions`.
inline ViewerCloudProject structureProject(
    const QStringList &revisions, const QString &projectId = QStringLiteral("cloud-1"))
{
    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = QStringLiteral("Hiša Novak");
    for (const QString &sha256 : revisions) {
        project.backups << structureRevision(sha256, projectId);
    }
    // Needs at least one revision, since first() on an empty list is invalid. With "sha-2",
    // "sha-1" the head is sha-2, so lists are given newest first.
    project.latestBackup = project.backups.first();
    return project;
}

// The page's library as its refresh cycle would keep it: active projects first, then archived
// ones; a refresh counts and, when `onRefresh` is given, runs it.
class FakeLibraryView : public ViewerCloudLibraryView
{
public:
    struct State
    {
        QList<ViewerCloudProject> projects = { structureProject({ QStringLiteral("sha-1") }) };
        QList<ViewerCloudProject> archivedProjects;
        bool live = true;
        // The two generations start at different numbers, so one read in place of the other shows.
        // refresh() does not advance them; a test changes them itself, for instance in onRefresh.
        quint64 accountGeneration = 3;
        quint64 syncGeneration = 5;
        int refreshes = 0;
        std::function<void()> onRefresh;
    };

    explicit FakeLibraryView(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::optional<ViewerCloudProject> project(const QString &projectId) const override
    {
        // An id present in both lists resolves to the active project. The result is a copy, so
        // later changes to the state do not reach it.
        for (const QList<ViewerCloudProject> *list :
            { &m_state->projects, &m_state->archivedProjects }) {
            for (const ViewerCloudProject &project : *list) {
                if (project.projectId == projectId) {
                    return project;
                }
            }
        }
        return std::nullopt;
    }
    bool isLive() const override { return m_state->live; }
    ViewerCloudLibrary listing() const override
    {
        return { .projects = m_state->projects, .archivedProjects = m_state->archivedProjects };
    }
    quint64 accountGeneration() const override { return m_state->accountGeneration; }
    quint64 syncGeneration() const override { return m_state->syncGeneration; }
    QFuture<void> refresh() override
    {
        // Counted before the callback, so onRefresh already sees its own refresh, 1 on the first
        // call. The callback runs inside this call, and what it changes in the state is in place
        // before the caller gets the future.
        ++m_state->refreshes;
        if (m_state->onRefresh) {
            m_state->onRefresh();
        }
        return QtFuture::makeReadyFuture();
    }

private:
    std::shared_ptr<State> m_state;
};

// The account and the publishes as a test scripts them.
class FakeStructureCloudService : public ViewerStructureCloudService
{
public:
    enum class Reply { committed, conflict, otherRow };

    struct State
    {
        // Kept in the state so that the test can switch accounts; the reference from gateway() is
        // valid as long as the state lives.
        SwitchingCloudGateway gateway;
        Reply reply = Reply::committed;
        QList<ViewerCloudProject> publishedAgainst;
    };

    explicit FakeStructureCloudService(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    ViewerCloudGateway &gateway() override { return m_state->gateway; }

    QFuture<ViewerCloudBackup> publishPackage(
        const ViewerCloudRevisionArtifact &artifact, const ViewerCloudProject &project) override
    {
        // Recorded before the reply is chosen, so publishes that end in a conflict are listed too,
        // in call order.
        m_state->publishedAgainst << project;
        switch (m_state->reply) {
        case Reply::conflict:
            // The conflict travels in the future and surfaces when its result is taken, not as a
            // throw from this call.
            return QtFuture::makeExceptionalFuture<ViewerCloudBackup>(
                std::make_exception_ptr(ViewerCloudHeadConflictException()));
        // Succeeds, but with a row for a revision other than the artifact's, and with the default
        // length of 100.
        case Reply::otherRow:
            return QtFuture::makeReadyFuture(
                structureRevision(QStringLiteral("sha-other"), project.projectId));
        case Reply::committed:
            break;
        }
        // The row repeats the artifact's digest and length. No library state is touched, so a test
        // that wants the new head listed must put it there.
        return QtFuture::makeReadyFuture(
            structureRevision(artifact.sha256, project.projectId, artifact.byteLength));
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace korvane::testing
