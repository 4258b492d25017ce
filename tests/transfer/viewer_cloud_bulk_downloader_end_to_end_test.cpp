// Saving the latest packages of many projects into one folder, against the real gateway.
#include "base/files.h"
#include "transfer/viewer_cloud_bulk_downloader.h"
#include "transfer_machine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_bulk_downloader_end_to_end_test {
namespace {

using namespace korvane::testing;
using Disposition = ViewerCloudBulkDownloadDisposition;

// A project named `name` whose latest revision holds `bytes`, stored unless `stored` is false.
ViewerCloudProject bulkProject(const TransferMachine &machine, const QString &projectId,
    const QString &name, const QByteArray &bytes, bool stored = true)
{
    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = name;
    project.latestBackup = machine.revisionOf(bytes, projectId);
    // The revision carries a project name of its own, kept equal to the project's.
    project.latestBackup.projectName = name;
    project.backups = { project.latestBackup };
    // Without the object the project still looks complete in the list, and the problem appears
    // only when its package is fetched.
    if (stored) {
        machine.storeObject(project.latestBackup.storagePath, bytes);
    }
    return project;
}

// Gives empty bytes when the file cannot be opened, so a missing file shows up as a content
// mismatch.
QByteArray bulkFileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Keeps the order of the items, which the tests compare with the order of the projects passed in.
QList<Disposition> dispositionsOf(const ViewerCloudBulkDownloadResult &result)
{
    QList<Disposition> dispositions;
    for (const ViewerCloudBulkDownloadItem &item : result.items) {
        dispositions.append(item.disposition);
    }
    return dispositions;
}

// Downloads two projects that share a name, then repeats the run over the same folder.
TEST(BulkDownloadEndToEnd, SameNamesGetNumberedFilesAndARerunFindsThemPresent)
{
    TransferMachine machine;
    QTemporaryDir folder;
    // The projects differ in id and content but not in name, so the second must not overwrite or
    // be mistaken for the first.
    const QList<ViewerCloudProject> projects = { bulkProject(machine, QStringLiteral("prvi"),
                                                     QStringLiteral("Name"), "paket prvi"),
        bulkProject(machine, QStringLiteral("drugi"), QStringLiteral("Name"), "paket drugi") };
    QList<ViewerCloudBulkDownloadProgress> progress;
    const auto report = [&](const ViewerCloudBulkDownloadProgress &step) { progress.append(step); };

    const ViewerCloudBulkDownloadResult first =
        awaitLong(ViewerCloudBulkDownloader().downloadLatestProjects(
            folder.path(), machine.downloads, report, projects));
    EXPECT_EQ(dispositionsOf(first),
        (QList<Disposition>{ Disposition::downloaded, Disposition::downloaded }));
    EXPECT_EQ(first.items.at(0).file, QDir(folder.path()).filePath(QStringLiteral("Name.korvane")));
    EXPECT_EQ(
        first.items.at(1).file, QDir(folder.path()).filePath(QStringLiteral("Name-2.korvane")));
    EXPECT_EQ(bulkFileBytes(*first.items.at(1).file), QByteArray("paket drugi"));
    // One step is reported for each project, counting from 1, with the total and the project's
    // name.
    EXPECT_EQ(progress,
        (QList<ViewerCloudBulkDownloadProgress>{
            { 1, 2, QStringLiteral("Name") }, { 2, 2, QStringLiteral("Name") } }));
    EXPECT_TRUE(first.succeeded());

    // Taken before the second run. An unchanged count afterwards shows that the files were
    // recognised on disk without reading any object from storage.
    const int reads = machine.objectReads();
    const ViewerCloudBulkDownloadResult again =
        awaitLong(ViewerCloudBulkDownloader().downloadLatestProjects(
            folder.path(), machine.downloads, {}, projects));
    EXPECT_EQ(again.alreadyPresentCount(), 2);
    // The second project finds other bytes under Name.korvane and has to look on to
    // Name-2.korvane, where its own package already lies.
    EXPECT_EQ(again.items.at(1).file, first.items.at(1).file);
    // Files that were already present count as success, not only those downloaded now.
    EXPECT_TRUE(again.succeeded());
    EXPECT_EQ(machine.objectReads(), reads);
}

// Places a foreign file under the first project's name and leaves the second project's package out
// of storage. The third project shows that the run goes on after a failure.
TEST(BulkDownloadEndToEnd, OtherBytesAndFailuresAreLeftAloneAndNothingPartialStays)
{
    TransferMachine machine;
    QTemporaryDir folder;
    // The name the first project would otherwise get, so its package has to move on to the -2
    // name.
    const QString taken = QDir(folder.path()).filePath(QStringLiteral("Hiša.korvane"));
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("drugi podatki");
    other.close();

    const QList<ViewerCloudProject> projects = { bulkProject(machine, QStringLiteral("hisa"),
                                                     QStringLiteral("Hiša"), "paket hiše"),
        bulkProject(
            machine, QStringLiteral("manjka"), QStringLiteral("Manjka"), "ni shranjen", false),
        bulkProject(machine, QStringLiteral("vrt"), QStringLiteral("Vrt"), "paket vrta") };
    const ViewerCloudBulkDownloadResult result =
        awaitLong(ViewerCloudBulkDownloader().downloadLatestProjects(
            folder.path(), machine.downloads, {}, projects));

    EXPECT_EQ(dispositionsOf(result),
        (QList<Disposition>{
            Disposition::downloaded, Disposition::failed, Disposition::downloaded }));
    EXPECT_EQ(
        result.items.at(0).file, QDir(folder.path()).filePath(QStringLiteral("Hiša-2.korvane")));
    // A failed item has no file path, so a caller must check for one before using it.
    EXPECT_EQ(result.items.at(1).file, std::nullopt);
    EXPECT_EQ(bulkFileBytes(taken), QByteArray("drugi podatki"));
    // The complete listing proves that the failed project left neither an empty placeholder nor a
    // partial file. `Hiša-2` sorts before `Hiša.` because a hyphen comes before a dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
        (QStringList{ QStringLiteral("Hiša-2.korvane"), QStringLiteral("Hiša.korvane"),
            QStringLiteral("Vrt.korvane") }));
    EXPECT_EQ(result.failedCount(), 1);
    EXPECT_EQ(result.downloadedCount(), 2);
    // One failed item is enough to make the whole result unsuccessful, even though two packages
    // were saved.
    EXPECT_FALSE(result.succeeded());
}

// A missing target folder is an exception for the run as a whole, not a failed item for each
// project.
TEST(BulkDownloadEndToEnd, AMissingFolderFailsTheWholeRun)
{
    TransferMachine machine;
    QTemporaryDir parent;
    const QString missing = QDir(parent.path()).filePath(QStringLiteral("ni-je"));
    try {
        awaitLong(ViewerCloudBulkDownloader().downloadLatestProjects(missing, machine.downloads, {},
            { bulkProject(machine, QStringLiteral("hisa"), QStringLiteral("Hiša"), "paket") }));
        // Reached only if no exception came. Another exception type is not caught here and fails
        // the test as well.
        FAIL() << "the run did not fail";
    } catch (const FileException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Izbrana ciljna mapa ne obstaja."));
    }
    // The downloader must not create the chosen folder on its own.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // With an existing folder, an empty project list is a success with no items.
    const ViewerCloudBulkDownloadResult empty =
        awaitLong(ViewerCloudBulkDownloader().downloadLatestProjects(
            parent.path(), machine.downloads, {}, {}));
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_TRUE(empty.succeeded());
}

} // namespace
} // namespace korvane::viewer_cloud_bulk_downloader_end_to_end_test
