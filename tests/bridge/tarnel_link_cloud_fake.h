/*
 * Answers the link cloud's calls from memory and a temporary folder, with futures that are already
 * finished, so a request runs without a network. put, createProject and a successful
 * publishRevision all end in store, which changes a project's entry and its head file together
 * under a new revision key. A publish succeeds only with the key the fake holds at that moment, so
 * after a conflict the caller has to read the project again. The public counters let a test check
 * which calls were made and how often.
 */
#pragma once

// The owner's cloud as connect and sync see it, kept in a folder: each project's head is a
// package file written from records (support/package_fixture.h), publishes replace it, and a
// test makes other devices publish first or projects disappear.
#include "bridge/service/viewer_tarnel_link_cloud.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "support/package_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace korvane::testing {

// Package files live in the object's temporary folder, so paths given out by headFile and
// downloadLatest are valid only as long as the object itself. There is no locking, so calls must
// not overlap on several threads.
class FakeLinkCloud : public ViewerTarnelLinkCloud
{
public:
    explicit FakeLinkCloud(QString ownerId)
        : m_owner(std::move(ownerId))
    {
    }

    // Puts `fixture` as the head of its project, owned by `owner` (the signed-in one by
    // default).
    void put(const PackageFixture &fixture, const QString &name = {}, QString owner = {})
    {
        const QString id = fixture.project.id;
        // The running number keeps the files apart: putting hisa twice as the first two files
        // gives hisa-1.korvane and hisa-2.korvane. It must rise before store runs, which builds
        // the revision key from the same number.
        const QString file =
            m_dir.filePath(id + u'-' + QString::number(++m_files) + QStringLiteral(".korvane"));
        fixture.writeTo(file);
        store(id, name.isEmpty() ? fixture.project.name : name, file,
            owner.isEmpty() ? m_owner : owner);
    }

    // The head package's file of a project.
    QString headFile(const QString &projectId) const { return m_heads.at(projectId); }
    // Asks the project map, which decides whether a project exists for the other calls. The order
    // list and the head files may still know a removed project.
    bool has(const QString &projectId) const { return m_projects.count(projectId) > 0; }
    // Drops only the project's entry. Its place in the order and its head file stay, so the
    // project is gone from listings and confirmations, and putting it back restores its old
    // position.
    void remove(const QString &projectId) { m_projects.erase(projectId); }

    QFuture<QList<ViewerCloudProject>> listProjects() override
    {
        ++listed;
        QList<ViewerCloudProject> projects;
        // Goes through the ids in the order they were first stored, since the map alone would sort
        // them, and skips those removed since.
        for (const QString &id : m_order) {
            if (has(id)) {
                projects.append(m_projects.at(id));
            }
        }
        return QtFuture::makeReadyFuture(projects);
    }

    QFuture<std::optional<ViewerCloudProject>> confirmProject(const QString &projectId) override
    {
        ++confirmed;
        std::optional<ViewerCloudProject> project;
        // A missing project is a normal answer here, an empty optional, and not a failed future.
        if (has(projectId)) {
            project = m_projects.at(projectId);
        }
        return QtFuture::makeReadyFuture(project);
    }

    QFuture<ViewerTarnelInitialPackage> prepareNewProject(const QString &projectId,
        const QString &name, const QStringList &roomNames, const QStringList &spaceIds,
        const QList<qint64> &sortOrders) override
    {
        ++prepared;
        // The sample supplies a valid project and its root folder, which is given the new
        // project's id and name. Its own spaces are dropped so that only the requested rooms
        // remain.
        PackageFixture fixture = PackageFixture::sample(0);
        fixture.project.id = projectId;
        fixture.project.name = name;
        fixture.folders[0].projectId = projectId;
        fixture.folders[0].name = name;
        fixture.spaces.clear();
        // The three lists run in parallel, so spaceIds and sortOrders must have at least as many
        // entries as roomNames.
        for (qsizetype index = 0; index < roomNames.size(); ++index) {
            // Cuts off the seven characters of the prefix without checking them: tarnel-abc gives
            // abc, and the folder below becomes tarnel-folder-abc.
            const QString roomId = spaceIds[index].mid(QStringLiteral("tarnel-").size());
            // Copying the root takes over its project id and times. The root flag has to be
            // cleared, or the package would have several roots.
            KorvaneFolder folder = fixture.folders[0];
            folder.id = QStringLiteral("tarnel-folder-") + roomId;
            folder.isProjectRoot = false;
            folder.name = roomNames[index];
            folder.sortOrder = sortOrders[index];
            fixture.folders.append(folder);
            KorvaneSpace space;
            space.id = spaceIds[index];
            space.projectId = projectId;
            space.folderId = folder.id;
            space.name = roomNames[index];
            space.sortOrder = sortOrders[index];
            space.createdAt = folder.createdAt;
            space.updatedAt = folder.updatedAt;
            fixture.spaces.append(space);
        }
        // The dispose callback below shares ownership, so the folder outlives this method and
        // remains until the callback runs or its last copy is gone.
        auto folder = std::make_shared<QTemporaryDir>();
        const QString file = folder->filePath(QStringLiteral("new.korvane"));
        fixture.writeTo(file);
        QFile written(file);
        // The size comes from the file on disk, so it matches what a reader of the package will
        // find.
        return QtFuture::makeReadyFuture(ViewerTarnelInitialPackage{ file, written.size(),
            QStringLiteral("0").repeated(64), fixture.project.createdAt, [this, folder] {
                ++disposedNewProjects;
                folder->remove();
            } });
    }

    QFuture<void> createProject(const ViewerTarnelInitialPackage &package, const QString &projectId,
        const QString &name) override
    {
        // Counts the attempt, including one that is refused below because the project already
        // exists.
        ++created;
        if (has(projectId)) {
            // The conflict travels inside the future, so callers meet it where they handle the
            // result and not as an exception from this call.
            return QtFuture::makeExceptionalFuture(
                std::make_exception_ptr(ViewerCloudHeadConflictException()));
        }
        const QString file = m_dir.filePath(
            projectId + u'-' + QString::number(++m_files) + QStringLiteral(".korvane"));
        // The fake needs its own copy, because the package's folder disappears once the request
        // disposes of it.
        QFile::copy(package.file, file);
        store(projectId, name, file, m_owner);
        return QtFuture::makeReadyFuture();
    }

    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override
    {
        ++downloads;
        // Gives out the path of the stored head itself, not a copy. For an id that was never
        // stored, at() throws directly from this call.
        return QtFuture::makeReadyFuture(m_heads.at(project.projectId));
    }

    QFuture<void> publishRevision(
        const ViewerCloudProject &project, const ViewerCloudRevisionArtifact &artifact) override
    {
        ++publishAttempts;
        publishedFiles.append(artifact.file);
        // A reference, so the key change on a conflict lands in the stored project. An unknown or
        // removed project makes at() throw.
        ViewerCloudProject &stored = m_projects.at(project.projectId);
        // Two causes lead to the same conflict: one scripted through conflictsAhead, or a key that
        // is out of date. With conflictsAhead at 2, the first two attempts fail and turn
        // revision-1 into revision-1+ and then revision-1++; a third attempt with the key read
        // afresh succeeds, leaving publishAttempts at 3 and published at 1.
        if (conflictsAhead > 0
            || stored.latestBackup.revisionKey != project.latestBackup.revisionKey) {
            // Another device publishes first: the head moves on under the same package.
            conflictsAhead = std::max(0, conflictsAhead - 1);
            stored.latestBackup.revisionKey += u'+';
            return QtFuture::makeExceptionalFuture(
                std::make_exception_ptr(ViewerCloudHeadConflictException()));
        }
        ++published;
        const QString file = m_dir.filePath(
            project.projectId + u'-' + QString::number(++m_files) + QStringLiteral(".korvane"));
        QFile::copy(artifact.file, file);
        // The new head takes the name the caller passed and belongs to the signed-in owner,
        // whoever owned the project before.
        store(project.projectId, project.projectName, file, m_owner);
        return QtFuture::makeReadyFuture();
    }

    int listed = 0;
    int confirmed = 0;
    int prepared = 0;
    int created = 0;
    int disposedNewProjects = 0;
    int downloads = 0;
    int publishAttempts = 0;
    int published = 0;
    int conflictsAhead = 0; // publishes that another device wins
    QStringList publishedFiles; // the artifacts handed in, gone once the request ended

private:
    // Replaces name, owner, revision key and head file in one step, so they describe the same
    // revision. The key uses the current file number, so callers must raise m_files first. A known
    // id keeps its place in the order.
    void store(const QString &id, const QString &name, const QString &file, const QString &owner)
    {
        ViewerCloudProject project;
        project.projectId = id;
        project.projectName = name;
        project.latestBackup.userId = owner;
        project.latestBackup.projectId = id;
        project.latestBackup.projectName = name;
        project.latestBackup.revisionKey = QStringLiteral("revision-") + QString::number(m_files);
        if (!m_order.contains(id)) {
            m_order.append(id);
        }
        m_projects[id] = project;
        m_heads[id] = file;
    }

    QString m_owner;
    QTemporaryDir m_dir;
    // Shared by all projects and never reset, so neither a file name nor a revision key comes back
    // after a project is removed and put again.
    int m_files = 0;
    QStringList m_order;
    std::map<QString, ViewerCloudProject> m_projects;
    std::map<QString, QString> m_heads;
};

} // namespace korvane::testing
