/*
 * Checks that disposing an opened team project deletes its download folder with the package
 * inside, and does so only once, and that team exceptions carry their failure kind.
 */
#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace korvane {
namespace {

TEST(ViewerTeamOpenedProject, DisposeDeletesTheDownloadOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("download"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString package = folder + QStringLiteral("/shared.korvane");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed before the disposal, since Windows refuses to delete a file that is still open.
    file.close();

    ViewerTeamOpenedProject opened({ { QStringLiteral("owner"), QStringLiteral("project") },
                                       { QStringLiteral("archived-photo") } },
        package, folder);
    EXPECT_FALSE(opened.isDisposed());
    // dispose() returns a future, so the test waits for it before looking at the disk.
    opened.dispose().waitForFinished();
    EXPECT_TRUE(opened.isDisposed());
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A folder that appears at the same place later is not the download: left alone.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The project is already disposed, so this call must finish without touching the recreated
    // folder.
    opened.dispose().waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST(ViewerTeamException, CarriesItsKind)
{
    EXPECT_EQ(ViewerTeamException::accountChanged().failure(), ViewerTeamFailure::accountChanged);
    EXPECT_EQ(ViewerTeamException::invalidData().failure(), ViewerTeamFailure::invalidData);
    EXPECT_FALSE(ViewerTeamException::invalidData().message().isEmpty());
}

} // namespace
} // namespace korvane
