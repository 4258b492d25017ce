// The inbox's refresh against a library listing: which candidates are downloaded, what is kept
// from one refresh to the next, and what a failed, stale or overlapping refresh leaves.
#include "base/background_work.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/event_waits.h"
#include "support/package_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_inbox_refresh_test {
namespace {

using namespace korvane::testing;

// Used for the backups, the signed-in account and the refresh calls, which all have to name the
// same user.
const QString kOwner = QStringLiteral("user-1");

// A package of project `projectId` with `count` saved photos, marked as the inbox or not.
QString writePackage(const QTemporaryDir &dir, const QString &projectId, bool inbox, int count)
{
    PackageFixture fixture = PackageFixture::sample(count);
    fixture.project.id = projectId;
    fixture.project.name = QStringLiteral("Neurejeno");
    fixture.project.isInbox = inbox;
    // Folders, spaces and captures each carry a project id of their own, so all of them are moved
    // to the new project along with the project itself.
    for (KorvaneFolder &folder : fixture.folders) {
        folder.projectId = projectId;
    }
    for (KorvaneSpace &space : fixture.spaces) {
        space.projectId = projectId;
    }
    for (FixtureCapture &capture : fixture.captures) {
        capture.capture.projectId = projectId;
        // A revision above zero marks the photo as saved.
        capture.capture.document.revision = 1;
    }
    return fixture.writeTo(dir.filePath(projectId + QStringLiteral(".korvane")));
}

// Lists the package under the hash of its actual bytes, so a download of that file matches the
// listing. Tests force a mismatch by replacing the hash with 64 equal letters, the length of a
// SHA-256 in hex.
ViewerCloudProject projectOf(const QString &projectId, const QString &file, const QString &name)
{
    QFile package(file);
    package.open(QIODevice::ReadOnly);
    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = name;
    project.latestBackup.userId = kOwner;
    project.latestBackup.projectId = projectId;
    project.latestBackup.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256).toHex());
    // The revision key equals the hash, so rewriting a package with other content also gives it a
    // new head.
    project.latestBackup.revisionKey = project.latestBackup.sha256;
    return project;
}

// Offers three candidates: in-a with two photos, in-b with one, and plain with one that is not an
// inbox. Downloads stay pending until serveUntil answers them, so a test can stop a refresh at a
// chosen point.
class InboxRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The packages' extraction folders go to a folder of the test's own, to be counted.
        m_previousTemp = qgetenv("TMPDIR");
        // Both QTemporaryDir members were created before this line and so are not inside `temp`.
        // Only what is extracted from now on lands there.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Counts only the change from idle to loading. Other state changes during the same refresh
        // also arrive here and must not count as new refreshes.
        sources.setOnChanged([this] {
            if (sources.state().loading && !m_wasLoading) {
                ++refreshesStarted;
            }
            m_wasLoading = sources.state().loading;
        });
        cloud.current = ViewerCloudAccount{ kOwner, QStringLiteral("ana@example.si") };
        files.insert(QStringLiteral("in-a"), writePackage(dir, QStringLiteral("in-a"), true, 2));
        files.insert(QStringLiteral("in-b"), writePackage(dir, QStringLiteral("in-b"), true, 1));
        files.insert(QStringLiteral("plain"), writePackage(dir, QStringLiteral("plain"), false, 1));
        for (const QString &id :
            { QStringLiteral("in-a"), QStringLiteral("in-b"), QStringLiteral("plain") }) {
            // All three get the inbox name, plain included, so the name alone makes it a candidate
            // and only opening its package shows that it is not an inbox.
            library.projects.append(projectOf(id, files.value(id), QStringLiteral(" Neurejeno ")));
            // An entry, even an empty one, means the archived folders are already known. Without
            // it the refresh loads them separately, which the folder archive test relies on.
            library.archivedFolderIdsByProject.insert(id, {});
        }
    }

    void TearDown() override
    {
        // The sources are cleared first and the pool is then drained, so that background work has
        // ended before TMPDIR changes back and the temporary folders are removed.
        sources.clear();
        korvane::backgroundPool()->waitForDone();
        // Null means the variable was not set before, so it is removed instead of being left
        // behind as an empty string.
        if (m_previousTemp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_previousTemp);
        }
    }

    int extractionFolders() const
    {
        return int(QDir(temp.path())
                       .entryList({ KorvaneViewerPackageReader::extractionFolderPrefix() + u'*' },
                           QDir::Dirs)
                       .size());
    }

    // The library is read when the listing is called, not when it is made, so changes a test makes
    // to `library` reach the next refresh.
    ViewerCloudInboxSources::Listing listing()
    {
        return [this] { return library; };
    }

    // Refreshes and answers every download the refresh asks for, one after another; the
    // projects in `failing` fail theirs.
    void refresh(const QSet<QString> &failing = {})
    {
        const QFuture<void> done = sources.refresh(kOwner, listing());
        serveUntil([&] { return done.isFinished(); }, failing);
        ASSERT_TRUE(done.isFinished());
    }

    // Answers downloads in the order they were asked for, from inside the wait, because one answer
    // can lead to the next request. `served` lasts for the whole test, so a later refresh does not
    // answer old calls again. `limit` is therefore a total for the test: with 1, only the very
    // first download is answered.
    template <typename Done>
    void serveUntil(Done done, const QSet<QString> &failing = {}, int limit = 1000)
    {
        runUntil([&] {
            while (served < cloud.downloads.count() && served < limit) {
                const QString projectId = cloud.downloadedProjects.at(served);
                if (failing.contains(projectId)) {
                    cloud.downloads.calls.at(served).fail(Failure(QStringLiteral("Prekinjeno.")));
                } else {
                    cloud.downloads.calls.at(served).resolve(files.value(projectId));
                }
                ++served;
            }
            return done();
        });
    }

    QStringList sourceIds() const
    {
        QStringList ids;
        for (const ViewerCloudInboxSource &source : sources.state().sources) {
            ids.append(source.project.projectId);
        }
        return ids;
    }

    QTemporaryDir temp;
    QTemporaryDir dir;
    QHash<QString, QString> files;
    ViewerCloudLibrary library;
    FakeCloudScreenService cloud;
    // Declared after `cloud`, which it points to, so it is destroyed before it.
    ViewerCloudInboxSources sources{ &cloud };
    int served = 0;
    int refreshesStarted = 0;

private:
    QByteArray m_previousTemp;
    bool m_wasLoading = false;
};

TEST_F(InboxRefreshTest, ASingleInboxProjectWithNothingLoadedBeforeIsNotDownloaded)
{
    library.projects = { library.projects.first() };
    refresh();
    EXPECT_EQ(cloud.downloads.count(), 0);
    EXPECT_TRUE(sources.state().sources.isEmpty());
    EXPECT_FALSE(sources.state().loading);
}

TEST_F(InboxRefreshTest, HeldHeadsAndProjectsFoundNotToBeAnInboxAreNotOpenedAgain)
{
    refresh();
    EXPECT_EQ(cloud.downloadedProjects,
        QStringList({ QStringLiteral("in-a"), QStringLiteral("in-b"), QStringLiteral("plain") }));
    EXPECT_EQ(sourceIds(), QStringList({ QStringLiteral("in-a"), QStringLiteral("in-b") }));
    EXPECT_EQ(sources.state().knownInboxIds,
        QSet<QString>({ QStringLiteral("in-a"), QStringLiteral("in-b") }));
    EXPECT_EQ(sources.state().nonInboxRevisions.value(QStringLiteral("plain")),
        library.projects.at(2).latestBackup.revisionKey);
    // Two photos from in-a and one from in-b; the photo in plain is left out.
    EXPECT_EQ(sources.state().captures.size(), 3);
    // Holds the package itself, so the comparison after the second refresh proves that the same
    // object was kept and not an equal one opened anew.
    const auto firstPackage = sources.state().sources.first().package;

    refresh();
    EXPECT_EQ(cloud.downloads.count(), 3) << "the same heads download nothing";
    EXPECT_EQ(sources.state().sources.first().package, firstPackage);
    EXPECT_TRUE(QDir(firstPackage->extractionDirectory).exists());

    // A new head of the plain project is opened once more; the inbox packages stay.
    files.insert(QStringLiteral("plain"), writePackage(dir, QStringLiteral("plain"), false, 2));
    // The rewritten file has another hash and so another revision key. The earlier finding that
    // plain is no inbox was recorded for the old key and no longer applies.
    library.projects[2] = projectOf(
        QStringLiteral("plain"), files.value(QStringLiteral("plain")), QStringLiteral("Neurejeno"));
    refresh();
    EXPECT_EQ(cloud.downloadedProjects.mid(3), QStringList({ QStringLiteral("plain") }));
}

TEST_F(InboxRefreshTest, FailedCandidatesAreCountedAndAKnownInboxStaysKnown)
{
    refresh();
    // Keeps only the path. Holding the shared package here could keep its folder alive and defeat
    // the last check.
    const QString extraction = sources.state().sources.at(1).package->extractionDirectory; // in-b
    // A new head of in-b that fails to download, and a package that is not the listed revision.
    library.projects[1].latestBackup.sha256 = QString(64, u'b');
    library.projects[1].latestBackup.revisionKey = library.projects[1].latestBackup.sha256;
    library.projects[0].latestBackup.sha256 = QString(64, u'a');
    library.projects[0].latestBackup.revisionKey = library.projects[0].latestBackup.sha256;
    // The two fail in different ways: in-b's download breaks off, while in-a's arrives but its
    // bytes do not hash to the listed value.
    refresh({ QStringLiteral("in-b") });
    EXPECT_EQ(sources.state().failedSourceCount, 2);
    EXPECT_EQ(sources.state().failures.value(QStringLiteral("in-a")),
        QStringLiteral("Izvorni projekt se ne ujema s Cloud revizijo."));
    EXPECT_EQ(sources.state().knownInboxIds,
        QSet<QString>({ QStringLiteral("in-a"), QStringLiteral("in-b") }));
    EXPECT_TRUE(sources.state().sources.isEmpty());
    EXPECT_TRUE(runUntil([&] { return !QDir(extraction).exists(); }))
        << "the package no source keeps is given back";
}

TEST_F(InboxRefreshTest, FolderArchivesOfAnotherRevisionFailTheProject)
{
    // Taking the entry away makes the refresh ask for in-a's archive, which the test then answers
    // with a key other than the listed one. Only in-a fails; in-b is still loaded.
    library.archivedFolderIdsByProject.remove(QStringLiteral("in-a"));
    const QFuture<void> done = sources.refresh(kOwner, listing());
    serveUntil([&] { return cloud.archiveLoads.size() == 1; });
    ViewerFolderArchiveSnapshot snapshot;
    snapshot.available = true;
    snapshot.revisionKey = QString(64, u'c');
    cloud.archiveSnapshots.last().resolve(snapshot);
    serveUntil([&] { return done.isFinished(); });
    EXPECT_EQ(sources.state().failures.value(QStringLiteral("in-a")),
        QStringLiteral("Spremenila se je Cloud revizija."));
    EXPECT_EQ(sourceIds(), QStringList({ QStringLiteral("in-b") }));
}

TEST_F(InboxRefreshTest, SigningOutDuringARefreshLeavesTheInboxClearedAndGivesBackItsPackages)
{
    const QFuture<void> done = sources.refresh(kOwner, listing());
    // Only in-a's download is answered. The wait ends when in-b's has been asked for and is still
    // pending, which is the moment the sign-out should hit.
    serveUntil([&] { return cloud.downloads.count() == 2; }, {}, 1);
    ASSERT_EQ(extractionFolders(), 1) << "in-a is open";
    cloud.current.reset();
    sources.clear();
    // The answer arrives after the sign-out. The refresh still has to finish, but it may not bring
    // sources back, and in-a's extracted folder has to go as well.
    cloud.downloads.calls.at(1).resolve(files.value(QStringLiteral("in-b")));
    ASSERT_TRUE(waitFor(done));
    EXPECT_TRUE(sources.state().sources.isEmpty());
    EXPECT_FALSE(sources.state().loading);
    EXPECT_TRUE(runUntil([&] { return extractionFolders() == 0; }));
}

TEST_F(InboxRefreshTest, ARefreshAskedForWhileOneRunsRunsOnceAfterIt)
{
    const QFuture<void> first = sources.refresh(kOwner, listing());
    for (int i = 0; i < 3; ++i) {
        // Each of these calls returns a finished future at once, so it says nothing about when the
        // follow-up refresh ends. The three requests merge into one, which makes two refreshes in
        // all and not four.
        EXPECT_TRUE(sources.refresh(kOwner, listing()).isFinished()) << "only remembered";
    }
    // The first future can finish before the remembered refresh has run, so the wait also requires
    // that loading has ended.
    serveUntil([&] { return first.isFinished() && !sources.state().loading; });
    EXPECT_EQ(refreshesStarted, 2);
    EXPECT_EQ(cloud.downloads.count(), 3) << "the second refresh reuses what the first opened";
    EXPECT_EQ(sourceIds(), QStringList({ QStringLiteral("in-a"), QStringLiteral("in-b") }));
}

} // namespace
} // namespace korvane::viewer_cloud_inbox_refresh_test
