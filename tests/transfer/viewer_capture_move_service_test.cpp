/*
 * Prepares moves of photos between two project packages opened from disk and checks the two new
 * packages that result. A fixture writes and opens a source and a target; the tests hand them to
 * `prepare`, wait for its future and then read either the prepared move or the failure text. Two
 * tests replace the package writer with a lambda, one to control which write fails and when, the
 * other to count writes. Opened packages and prepared moves hold files on disk, so they are
 * disposed of before their results or folders are checked or removed.
 */
#include "transfer/viewer_capture_move_service.h"

#include "base/failure.h"
#include "cloud/cloud_future.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/event_waits.h"
#include "support/package_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace korvane::viewer_capture_move_service_test {

using namespace Qt::StringLiterals;
using testing::PackageFixture;

// Two open packages in one temporary folder: a source with three captures and a target with one of
// its own.
struct OpenedMovePackages
{
    // Declared first and therefore destroyed last, so the folder is deleted only after both
    // packages are gone.
    QTemporaryDir folder;
    ViewerProjectPackage source;
    ViewerProjectPackage target;

    OpenedMovePackages()
    {
        const PackageFixture sourceFixture = PackageFixture::sample(3);
        PackageFixture targetFixture = PackageFixture::sample(0);
        // Both fixtures start from the same sample. The new project id has to be repeated in the
        // folder, the space and the capture, or they would still point at the source project.
        targetFixture.project.id = u"project-2"_s;
        targetFixture.project.name = u"Hiša Kranj"_s;
        targetFixture.folders[0].projectId = u"project-2"_s;
        targetFixture.spaces[0].id = u"space-2"_s;
        targetFixture.spaces[0].projectId = u"project-2"_s;
        // Gives the target a capture before the move, so a moved one is expected behind it at
        // index 1.
        testing::FixtureCapture capture;
        capture.capture = PackageFixture::makeCapture(
            u"target-0"_s, u"project-2"_s, u"folder-root"_s, u"space-2"_s);
        capture.photo = PackageFixture::photoBytes(90, 64);
        targetFixture.captures.push_back(capture);
        const KorvaneViewerPackageReader reader;
        source = reader.openPackage(sourceFixture.writeTo(folder.filePath(u"source.korvane"_s)));
        target = reader.openPackage(targetFixture.writeTo(folder.filePath(u"target.korvane"_s)));
    }

    // Waits for both disposals, so that neither is still running when the folder is removed.
    ~OpenedMovePackages()
    {
        source.dispose().waitForFinished();
        target.dispose().waitForFinished();
    }
};

// Gives an empty text when the future succeeds. waitForFinished() rethrows a stored exception, and
// a type other than Failure passes through to the test. It blocks without running the event loop,
// so work that needs the loop must be waited for with testing::waitFor first.
template <typename T>
QString failureTextOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return {};
}

TEST(ViewerCaptureMoveServiceTest, RequestIdsAreVersionFourUuids)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant. Upper-case digits do not match.
    const QRegularExpression form(
        u"^[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"_s);
    const QString first = ViewerCaptureMoveService::createRequestId();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(ViewerCaptureMoveService::createRequestId(), first);
}

TEST(ViewerCaptureMoveServiceTest, WritesBothSidesAndReadsThemBack)
{
    OpenedMovePackages packages;
    // The service is a temporary that is gone when this statement ends, so the work behind the
    // future must not depend on it.
    const QFuture<ViewerPreparedCaptureMove> prepared = ViewerCaptureMoveService().prepare(
        { u"capture-1"_s }, packages.source, packages.target, std::nullopt);
    ASSERT_TRUE(testing::waitFor(prepared));
    // Checked before result(), which would throw the failure instead of reporting its text.
    ASSERT_EQ(failureTextOf(prepared), QString());
    const ViewerPreparedCaptureMove move = prepared.result();

    const KorvaneViewerPackageReader reader;
    const ViewerProjectPackage source = reader.openPackage(move.sourceRevision().packageFile);
    const ViewerProjectPackage target = reader.openPackage(move.targetRevision().packageFile);
    // One of three captures left the source, which leaves 2, and joined the single one in the
    // target, which makes 2.
    EXPECT_EQ(source.captures.size(), 2);
    ASSERT_EQ(target.captures.size(), 2);
    EXPECT_EQ(target.captures.at(1).capture.id, u"capture-1"_s);
    // The equal hash shows that the photo was carried over unchanged. The originally opened source
    // still lists the capture, because the move writes new packages.
    EXPECT_EQ(target.captures.at(1).sha256, packages.source.captures.at(1).sha256);
    EXPECT_EQ(move.targetRevision().sha256, target.sha256);
    EXPECT_EQ(move.targetRevision().byteLength, QFileInfo(target.path).size());
    // The reopened packages are closed first, since the files they read are deleted next.
    source.dispose().waitForFinished();
    target.dispose().waitForFinished();

    move.dispose().waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(move.sourcePackage.file));
    EXPECT_FALSE(QFileInfo::exists(move.targetPackage.file));
}

// Lets the source write succeed and the target write fail, then checks that the finished source
// package does not stay on disk.
TEST(ViewerCaptureMoveServiceTest, AFailingTargetWriteDeletesTheSourcePackage)
{
    OpenedMovePackages packages;
    QString sourceFile;
    // Shared because two callers wait on the same write: the service, and the target's failure
    // below. It is empty until the source is requested, so the service has to ask for the source
    // before the target.
    std::optional<SharedFutureResult<ViewerCloudRevisionArtifact>> sourceWrite;
    const ViewerCaptureMoveService service(ViewerCaptureMovePlanner(),
        [&](const ViewerProjectPackage &base, const QString &focus,
            const ViewerRevisionOverrides &overrides) -> QFuture<ViewerCloudRevisionArtifact> {
            if (base.project.id == packages.source.project.id) {
                sourceWrite.emplace(QCoreApplication::instance(),
                    ViewerEditedPackageService()
                        .create(base, {}, focus, overrides)
                        .then([&](ViewerCloudRevisionArtifact artifact) {
                            // Records the path while the write succeeds, since the failed
                            // preparation gives no result to read it from.
                            sourceFile = artifact.file;
                            return artifact;
                        }));
                return sourceWrite->follow();
            }
            // The target fails only once the source package exists.
            return sourceWrite->follow().then(
                [](ViewerCloudRevisionArtifact) -> ViewerCloudRevisionArtifact {
                    throw FormatException(u"Ciljni paket ni bil zapisan."_s);
                });
        });
    const QFuture<ViewerPreparedCaptureMove> prepared =
        service.prepare({ u"capture-0"_s }, packages.source, packages.target, std::nullopt);
    ASSERT_TRUE(testing::waitFor(prepared));
    EXPECT_EQ(failureTextOf(prepared), u"Ciljni paket ni bil zapisan."_s);
    // Without this an empty path would let the two checks below pass even if no source package had
    // been written.
    ASSERT_FALSE(sourceFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sourceFile));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(sourceFile).absolutePath()));
}

// A capture id that the source does not contain must be refused before the writer is called.
TEST(ViewerCaptureMoveServiceTest, APlannerRefusalWritesNothing)
{
    OpenedMovePackages packages;
    int writes = 0;
    const ViewerCaptureMoveService service(ViewerCaptureMovePlanner(),
        [&](const ViewerProjectPackage &, const QString &, const ViewerRevisionOverrides &) {
            ++writes;
            return QFuture<ViewerCloudRevisionArtifact>();
        });
    // There is no event wait here, unlike in the other tests, so the refusal must reach the future
    // without the event loop running.
    const QFuture<ViewerPreparedCaptureMove> prepared =
        service.prepare({ u"missing"_s }, packages.source, packages.target, std::nullopt);
    EXPECT_EQ(failureTextOf(prepared), u"Izberi fotografije iz odprtega projekta."_s);
    EXPECT_EQ(writes, 0);
}

} // namespace korvane::viewer_capture_move_service_test
