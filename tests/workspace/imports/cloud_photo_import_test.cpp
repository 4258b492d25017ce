/*
 * Drives the import of a photo into a cloud project, from the file chooser or a drop on the page,
 * against the fakes of ImportFixture. The import checks the project, settles the file and then the
 * space, builds a package, publishes it and refreshes the projects; the tests stop it at different
 * points along that path. Results are read from the page's statuses and the gateway's records.
 * Tests that get as far as building call finish() first, while refusals and dismissals are checked
 * directly after the call.
 */
#include "import_fixture.h"

#include "base/failure.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "shell/error_message.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::ImportFixture;
using testing::runUntil;

// Each case breaks one condition of an otherwise valid import. No file is scripted for the
// chooser, so a project check made only after choosing would end as a silent cancel and fail the
// status check.
TEST(CloudPhotoImport, RefusesWhatIsNotTheOwnersLatestCloudRevision)
{
    const struct
    {
        const char *name;
        std::function<void(ImportFixture &)> arrange;
        // No value leaves the file to the chooser, an empty string stands for the fixture's own
        // photo, and other text is used as the path.
        std::optional<QString> photo;
        // No value lets the import settle the space itself; an id stands for a space already given
        // by the caller.
        std::optional<QString> space;
        QString status;
    } cases[] = {
        { "a local project", [](ImportFixture &f) { f.page.projectId.reset(); }, {}, {},
            QStringLiteral("Fotografijo lahko dodaš samo v projekt, odprt iz Korvane Cloud.") },
        { "another owner", [](ImportFixture &f) { f.page.account = QStringLiteral("someone"); }, {},
            {},
            QStringLiteral("Za dodajanje fotografije se prijavi v račun, ki je lastnik "
                           "projekta.") },
        { "no cloud", [](ImportFixture &f) { f.gateway.service = false; }, {}, {},
            QStringLiteral("Cloud dodajanje fotografij v tej namestitvi ni na voljo.") },
        { "an older revision",
            [](ImportFixture &f) {
                // Differs from the hash of the open revision, which makes that revision an
                // outdated one.
                f.gateway.latest[QStringLiteral("project-1")] = QStringLiteral("new");
            },
            {}, {},
            QStringLiteral("Pred dodajanjem fotografije odpri najnovejšo Cloud revizijo.") },
        { "not in the library", [](ImportFixture &f) { f.gateway.latest.clear(); }, {}, {},
            QStringLiteral("Pred dodajanjem fotografije odpri najnovejšo Cloud revizijo.") },
        { "no space", [](ImportFixture &f) { f.package().spaces.clear(); }, {}, {},
            QStringLiteral("Projekt nima prostora, kamor bi lahko dodal fotografijo.") },
        { "no photo", [](ImportFixture &) {}, QStringLiteral("/tmp/plan.pdf"), {},
            QStringLiteral("Spusti fotografijo JPG, PNG ali WebP.") },
        { "a foreign space", [](ImportFixture &) {}, QString(), QStringLiteral("elsewhere"),
            QStringLiteral("Izbrani prostor ne pripada odprtemu Cloud projektu.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        c.arrange(f);
        // The table is filled before a fixture exists and so can't name its photo; the empty
        // string is swapped for the real path here.
        f.photos.addPhotoToCloudProject(
            c.photo && c.photo->isEmpty() ? std::optional<QString>(f.photoPath) : c.photo, c.space);
        EXPECT_EQ(f.page.lastStatus(), c.status);
        EXPECT_TRUE(f.page.lastIsError());
        EXPECT_TRUE(f.gateway.built.isEmpty()) << "nothing is uploaded";
        EXPECT_FALSE(f.page.busy);
    }
}

// Goes through a complete import with neither a file nor a space given: the chooser supplies the
// file, and a lone space leaves nothing to ask.
TEST(CloudPhotoImport, TheOnlySpaceTakesThePhotoWithoutAsking)
{
    ImportFixture f(1);
    f.fileDialog->answer = f.photoPath;
    f.page.heldCaptureIds = { QStringLiteral("capture-new") };
    f.photos.addPhotoToCloudProject(std::nullopt, std::nullopt);
    f.finish();

    ASSERT_EQ(f.fileDialog->requests.size(), 1);
    // The whole request is compared, so a change to the title, the label or the accepted
    // extensions shows up here.
    EXPECT_EQ(f.fileDialog->requests[0],
        (FileOpenRequest{ QStringLiteral("Izberi fotografijo"),
            { { QStringLiteral("Fotografije"),
                { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                    QStringLiteral("webp") } } } }));
    EXPECT_TRUE(f.dialogs.shownPhotoSpaces.isEmpty());
    ASSERT_EQ(f.gateway.built.size(), 1);
    const CloudRevisionCapture &capture = f.gateway.built[0];
    EXPECT_EQ(capture.spaceId, QStringLiteral("space-1"));
    EXPECT_EQ(capture.folderId, QStringLiteral("folder-1"));
    // The caller passed only a path, so the size has to come from the image itself.
    EXPECT_EQ(capture.width, 40);
    EXPECT_EQ(capture.height, 30);
    EXPECT_EQ(capture.kind, KorvaneCaptureKind::photo);
    EXPECT_EQ(f.gateway.published, 1);
    ASSERT_EQ(f.gateway.packages.size(), 1);
    EXPECT_EQ(f.gateway.packages[0]->disposals, 1);
    // After a success the refresh is not a background one, in contrast to the one after a head
    // conflict.
    EXPECT_EQ(f.gateway.refreshes, QList<bool>{ false });
    // Guards the index below and makes sure that the progress text and the closing text are
    // separate statuses.
    ASSERT_GE(f.page.statuses.size(), 2);
    EXPECT_EQ(f.page.statuses[0].text,
        QStringLiteral("Preverjam fotografijo in jo dodajam v prostor Prostor 1…"));
    EXPECT_EQ(f.page.lastStatus(),
        QStringLiteral("Fotografija je varno dodana. Odpiram novo Cloud revizijo…"));
    EXPECT_FALSE(f.page.lastIsError());
}

// The space of the selected capture is only a suggestion. It is space-2 here while the answer is
// space-3, so building with the default instead of the answer would be noticed.
TEST(CloudPhotoImport, SeveralSpacesAreChosenWithTheSelectedCapturesSpaceMarked)
{
    ImportFixture f(3);
    ViewerCapture selected;
    selected.capture.spaceId = QStringLiteral("space-2");
    f.page.selected = selected;
    f.fileDialog->answer = f.photoPath;
    f.dialogs.photoSpaces.append(QStringLiteral("space-3"));
    f.photos.addPhotoToCloudProject(std::nullopt, std::nullopt);
    f.finish();

    EXPECT_EQ(f.dialogs.shownPhotoSpaces,
        (QList<PhotoSpaceChoice>{
            { QStringLiteral("space-1"), QStringLiteral("Prostor 1"), QStringLiteral("Pritličje") },
            { QStringLiteral("space-2"), QStringLiteral("Prostor 2"), QStringLiteral("Pritličje") },
            // A folder the package lacks stands as the project.
            { QStringLiteral("space-3"), QStringLiteral("Prostor 3"),
                QStringLiteral("Hiša Novak") },
        }));
    EXPECT_EQ(f.dialogs.shownDefaultSpaceId, QStringLiteral("space-2"));
    ASSERT_EQ(f.gateway.built.size(), 1);
    EXPECT_EQ(f.gateway.built[0].spaceId, QStringLiteral("space-3"));
}

// In the first round the file chooser has no answer and cancels. In the second a file is chosen
// and the space dialog, whose queue is empty, is dismissed.
TEST(CloudPhotoImport, DismissingTheChooserOrTheSpacesEndsSilently)
{
    for (const bool chooseFile : { false, true }) {
        SCOPED_TRACE(chooseFile);
        // Two spaces are needed for the second round, as a lone one would be taken and the import
        // would go on.
        ImportFixture f(2);
        if (chooseFile) {
            f.fileDialog->answer = f.photoPath;
        }
        f.photos.addPhotoToCloudProject(std::nullopt, std::nullopt);
        EXPECT_TRUE(f.page.statuses.isEmpty());
        EXPECT_FALSE(f.page.busy);
        EXPECT_TRUE(f.gateway.built.isEmpty());
    }
}

// Lets building and publishing fail in turn. An ordinary failure gets a prefix, while a head
// conflict keeps its own text and gets advice on what to do next.
TEST(CloudPhotoImport, FailuresAreWordedAndThePackageAlwaysGoes)
{
    const Failure limit(QStringLiteral("Projekt že ima 500 fotografij."));
    const struct
    {
        const char *name;
        // A null pointer lets the step succeed, so each case fails in one step only.
        std::exception_ptr build;
        std::exception_ptr publish;
        QString status;
        // Only the conflict asks for a refresh, since it alone shows that the known revision is
        // outdated.
        QList<bool> refreshes;
    } cases[] = {
        { "the builder's limit", std::make_exception_ptr(limit), nullptr,
            QStringLiteral("Fotografije ni bilo mogoče dodati: ") + viewerErrorMessage(limit), {} },
        { "a head conflict", nullptr, std::make_exception_ptr(ViewerCloudHeadConflictException()),
            viewerErrorMessage(ViewerCloudHeadConflictException())
                + QStringLiteral(" Osveži projekt in poskusi znova."),
            { true } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        f.gateway.buildFailure = c.build;
        f.gateway.publishFailure = c.publish;
        f.photos.addPhotoToCloudProject(f.photoPath, std::nullopt);
        f.finish();
        EXPECT_EQ(f.page.lastStatus(), c.status);
        EXPECT_TRUE(f.page.lastIsError());
        EXPECT_EQ(f.gateway.refreshes, c.refreshes);
        // Empty when building failed, as no package came into being; after the conflict it holds
        // the one package that must be released.
        for (const auto &package : f.gateway.packages) {
            EXPECT_EQ(package->disposals, 1);
        }
        EXPECT_FALSE(f.page.busy);
    }
}

// A drop marks its target on the page, runs the import with the target's space and then removes
// the mark, whatever the outcome.
TEST(CloudPhotoImport, ADroppedPhotoMarksItsTargetForTheImport)
{
    ImportFixture f(2);
    // The target names the space, so no space dialog appears although the project has two.
    f.photos.importDroppedPhoto(
        f.photoPath, PagePhotoDropTarget{ QStringLiteral("folder-1"), QStringLiteral("space-2") });
    f.finish();
    ASSERT_EQ(f.gateway.built.size(), 1);
    EXPECT_EQ(f.gateway.built[0].spaceId, QStringLiteral("space-2"));
    // The mark may be removed only after finish() has returned, hence the extra wait.
    runUntil([&] { return f.page.dropTargets.size() == 2; });
    ASSERT_EQ(f.page.dropTargets.size(), 2);
    EXPECT_TRUE(f.page.dropTargets[0]);
    EXPECT_FALSE(f.page.dropTargets[1]) << "cleared afterwards";

    // Also when it was refused.
    ImportFixture local;
    local.page.projectId.reset();
    local.photos.importDroppedPhoto(local.photoPath, PagePhotoDropTarget{});
    EXPECT_EQ(local.page.lastStatus(),
        QStringLiteral("Fotografijo lahko dodaš samo v projekt, odprt iz Korvane Cloud."));
    // The mark was set and removed within the call, so there is nothing to wait for after an
    // immediate refusal.
    EXPECT_EQ(local.page.dropTargets.size(), 2);
}

} // namespace
} // namespace korvane
