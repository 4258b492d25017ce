/*
 * Drives the move flow between a fake page and a fake cloud and checks which steps run, in what
 * order, and what the page shows afterwards. MoveScene starts with a tab that shows the listed
 * head; a test then changes the page, the listing or a cloud answer, starts a move and reads what
 * the fakes recorded. A move goes from the dialog through download, preflight and preparation to
 * publication, and the listing is checked again along the way. A failure before publication leaves
 * nothing pending, while an uncertain publication leaves a record that blocks further moves until
 * a later listing settles it.
 */
#include "capture_move_flow_fakes.h"

#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/viewer_capture_move_exceptions.h"
#include "workspace/layout/workspace_layout_page.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::viewer_capture_move_flow_test {
namespace {

using namespace korvane::testing;

const QString kSourceFile = u"/cache/izvor.korvane"_s;
// Links the two maps of the fake cloud, and also appears in its recorded steps as "open " followed
// by this path.
const QString kTargetFile = u"/cache/cilj.korvane"_s;

// The owner's open cloud project "Hiša" with two photos, and three more projects listed.
struct MoveScene
{
    FakeMovePage page;
    FakeMoveCloud cloud;
    // Declared after the page and the cloud it is built from, so it is constructed last and
    // destroyed first.
    ViewerCaptureMoveFlow flow{ page, cloud };

    MoveScene()
    {
        // The hash has to equal the listed head of "hisa" below; otherwise the tab counts as an
        // older revision and no move starts.
        page.package = std::make_shared<const ViewerProjectPackage>(
            movePackage(u"hisa"_s, u"Hiša"_s, shaOf('a'), { u"p1"_s, u"p2"_s }));
        page.cloudProjectId = u"hisa"_s;
        // The order matters, as tests replace projects[0] for the source and projects[1] for the
        // target. The third name has spaces and capitals around it, and the dialog is still
        // expected to leave that project out.
        cloud.library.projects = { moveProject(u"hisa"_s, u"Hiša"_s, shaOf('a')),
            moveProject(u"vila"_s, u"Vila"_s, shaOf('b')),
            moveProject(u"inbox"_s, u" NEUREJENO "_s, shaOf('e')),
            moveProject(u"atelje"_s, u"atelje"_s, shaOf('f')) };
        // Only "vila" has a file and a package, so it is the one existing project that can be
        // downloaded as a target. The package's hash matches its listed head.
        cloud.latestFiles.insert(u"vila"_s, kTargetFile);
        cloud.packages.insert(
            kTargetFile, movePackage(u"vila"_s, u"Vila"_s, shaOf('b'), { u"v1"_s }));
    }

    // Chooses photo p1 and answers the dialog with `destination`.
    void moveTo(const std::optional<ViewerCaptureMoveDestination> &destination)
    {
        // One photo is chosen, but the fakes link a second one to it, so the expected texts and
        // requests speak of two.
        flow.moveCapturesToProject({ u"p1"_s });
        settleMoveEvents();
        // A fatal failure leaves only this function and not the calling test; the status text
        // shows why no dialog came.
        ASSERT_TRUE(page.dialogAnswer.has_value()) << page.status.toStdString();
        page.answer(destination);
        settleMoveEvents();
    }

    static ViewerCaptureMoveDestination intoVila()
    {
        // The folder id shows up again in the recorded step "prepare p1 vila mapa".
        return { .projectId = u"vila"_s, .folderId = u"mapa"_s };
    }
};

TEST(ViewerCaptureMoveFlow, OfferedThroughTheGridOnlyForTheOwnersCloudProject)
{
    MoveScene scene;
    // The flow is a member of the scene, so the shared pointer gets a deleter that does nothing;
    // the default one would delete memory it doesn't own.
    auto moves = std::shared_ptr<ViewerProjectGridProjectMoves>(&scene.flow, [](auto *) {});
    WorkspaceLayoutFacts facts;
    facts.package = scene.page.package;
    facts.hasCloudService = true;
    facts.accountId = kMoveOwner;
    ViewerProjectGridInputs local;
    // The service and the account alone are not enough without a cloud project.
    addProjectMoves(local, facts, moves); // a package opened from disk
    EXPECT_FALSE(local.canMoveToProject);

    facts.hasCloudProject = true;
    facts.cloudProjectId = u"hisa"_s;
    facts.canMutateCloudProject = true;
    ViewerProjectGridInputs cloud;
    addProjectMoves(cloud, facts, moves);
    EXPECT_TRUE(cloud.canMoveToProject);
    // Checked before the call below, because calling an empty std::function throws.
    ASSERT_TRUE(cloud.onMoveCapturesToProject);
    cloud.onMoveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    EXPECT_TRUE(scene.flow.running()); // the dialog is open
    ViewerProjectGridInputs whileOpen;
    // The offer is worked out when the inputs are filled, so fresh inputs are needed to see that a
    // running flow withdraws it.
    addProjectMoves(whileOpen, facts, moves);
    EXPECT_FALSE(whileOpen.canMoveToProject);
    // No destination means the dialog was cancelled, which ends the flow.
    scene.page.answer(std::nullopt);
    settleMoveEvents();
    EXPECT_FALSE(scene.flow.running());
}

TEST(ViewerCaptureMoveFlow, DialogListsTheOtherActiveProjectsByName)
{
    MoveScene scene;
    scene.flow.moveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    ASSERT_TRUE(scene.page.dialog.has_value());
    QStringList names;
    for (const ViewerMoveTargetProject &project : scene.page.dialog->projects) {
        names.append(project.name);
    }
    // The source project is left out, and case is ignored in the order: by plain character codes
    // "Vila" would come before "atelje".
    EXPECT_EQ(names, (QStringList{ u"atelje"_s, u"Vila"_s }));
    EXPECT_EQ(scene.page.dialog->selectedCount, 1);
    EXPECT_EQ(scene.page.dialog->movedCount, 2); // with the linked photo

    // The folders come from the project's latest package, which the move then reuses.
    const QFuture<QList<KorvaneFolder>> folders =
        scene.page.dialog->loadFolders({ u"vila"_s, u"Vila"_s });
    // Lets the folder load finish before the answer, so the move finds the package already
    // downloaded.
    settleMoveEvents();
    ASSERT_TRUE(folders.isFinished());
    scene.page.answer(MoveScene::intoVila());
    settleMoveEvents();
    // The folder list and the move together cause one download. Without reuse the count would be
    // two.
    EXPECT_EQ(scene.cloud.steps.count(u"download vila"_s), 1);
    // The folder list opens the package progressively, a different step from the plain "open" that
    // a move without a folder list records.
    EXPECT_TRUE(scene.cloud.steps.contains(u"open progressively "_s + kTargetFile));
}

TEST(ViewerCaptureMoveFlow, ConfirmedMoveRefreshesOnceInTheForegroundAndShowsTheGrid)
{
    MoveScene scene;
    scene.moveTo(MoveScene::intoVila());

    // Comparing the whole list fixes the order and rules out extra steps: the target is downloaded
    // and opened before the preflight, and the preparation follows only after it.
    EXPECT_EQ(scene.cloud.steps,
        (QStringList{ u"download vila"_s, u"open "_s + kTargetFile, u"preflight both"_s,
            u"prepare p1 vila mapa"_s, u"publish"_s }));
    ASSERT_TRUE(scene.cloud.published.has_value());
    const ViewerCloudCaptureMoveRequest &request = *scene.cloud.published;
    EXPECT_EQ(request.requestId, scene.cloud.requestId);
    // Only p1 was chosen; its linked photo is added to the request, which gives the count of 2 in
    // the texts.
    EXPECT_EQ(request.captureIds, (QStringList{ u"p1"_s, u"povezana"_s }));
    // The request carries the source head the move was prepared against, the same hash as the open
    // package.
    EXPECT_EQ(request.source.latestBackup.revisionKey, shaOf('a'));
    ASSERT_TRUE(request.target.has_value());
    EXPECT_EQ(request.targetProjectId, u"vila"_s);
    EXPECT_EQ(request.targetProjectName, u"Vila"_s);

    const QString moved = u"2 fotografij je premaknjenih v projekt »Vila«."_s;
    EXPECT_TRUE(scene.page.statuses.contains(u"Pripravljam varni premik 2 fotografij…"_s));
    EXPECT_TRUE(scene.page.statuses.contains(u"Preverjam pripravljenost projektov za premik …"_s));
    EXPECT_EQ(scene.page.settledTabs, (QList<QSet<QString>>{ { u"hisa"_s, u"vila"_s } }));
    EXPECT_EQ(scene.page.refreshes, QList<bool>{ false }) << "one pass, in the foreground";
    // After a commit the text is already there when the refresh starts, whereas a failure shows
    // its text only after the refresh.
    EXPECT_EQ(scene.page.statusAtRefresh, moved);
    EXPECT_EQ(scene.page.grids, 1);
    EXPECT_EQ(scene.page.status, moved);
    EXPECT_FALSE(scene.page.statusIsError);
    EXPECT_FALSE(scene.page.busy);
    EXPECT_FALSE(scene.flow.running());
    EXPECT_FALSE(scene.flow.pendingMove(kMoveOwner).has_value());
}

TEST(ViewerCaptureMoveFlow, TabLeftDuringTheRefreshKeepsItsViewAfterTheCommit)
{
    MoveScene scene;
    // Runs during the refresh that follows the commit, so the move itself is complete and only the
    // view is at stake.
    scene.page.onRefresh = [&] { scene.page.cloudProjectId = u"drug"_s; };
    scene.moveTo(MoveScene::intoVila());
    EXPECT_EQ(scene.page.refreshes, QList<bool>{ false });
    // Another project is now shown, so opening the grid would change a view that has nothing to do
    // with the move.
    EXPECT_EQ(scene.page.grids, 0);
}

// Each case changes the page or its listing as one row of the conditions under which moving is
// offered; every other condition holds.
TEST(ViewerCaptureMoveFlow, MovingIsOfferedOnlyWhileThePagesListingAllowsIt)
{
    const struct
    {
        const char *name;
        // Left empty in the first case, which is why the loop tests it before the call.
        std::function<void(MoveScene &)> arrange;
        // Expected answer for the open project, and also for the unorganized photos once the page
        // holds the inbox package.
        bool project;
        // Differs from the project's answer in two rows: unsent edits in the project withhold the
        // grid's offer, while a cloud that cannot publish withdraws the project's and leaves the
        // grid's.
        bool grid;
        // Doesn't depend on the tab: it stays true when the tab is outdated, has unsent edits or
        // may not be edited, and when its project is archived.
        bool inbox;
    } cases[] = {
        { "all conditions hold", {}, true, true, true },
        { "listing from the cache", [](MoveScene &s) { s.cloud.library.fromCache = true; }, false,
            false, false },
        { "listing not fresh after a failed pass", [](MoveScene &s) { s.cloud.fresh = false; },
            false, false, false },
        { "tab shows an older revision",
            [](MoveScene &s) {
                // The package keeps the hash of 'a' while the listing now says '7', so the tab no
                // longer shows the head.
                s.cloud.library.projects[0] = moveProject(u"hisa"_s, u"Hiša"_s, shaOf('7'));
            },
            false, false, true },
        { "project listed archived only",
            [](MoveScene &s) {
                // takeFirst removes "hisa" from the active projects, so it ends up in the archived
                // list alone.
                s.cloud.library.archivedProjects = { s.cloud.library.projects.takeFirst() };
            },
            false, false, true },
        { "unsent edits in another tab of the project",
            [](MoveScene &s) { s.page.projectsWithEdits = { u"hisa"_s }; }, true, false, true },
        { "unsent edits in another project",
            [](MoveScene &s) { s.page.projectsWithEdits = { u"vila"_s }; }, true, true, true },
        { "cloud cannot publish moves", [](MoveScene &s) { s.cloud.publisher = false; }, false,
            true, false },
        { "tab may not be edited", [](MoveScene &s) { s.page.mutable_ = false; }, false, false,
            true },
        { "pending move of the account",
            [](MoveScene &s) {
                // The pending record comes from running a whole move whose publication ends
                // uncertain, not from setting it by hand.
                s.cloud.publishFailure =
                    std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException());
                s.moveTo(MoveScene::intoVila());
                ASSERT_TRUE(s.flow.hasUnconfirmedMove());
            },
            false, false, false },
        { "signed out", [](MoveScene &s) { s.page.account.reset(); }, false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that a pending move or a changed listing can't reach the
        // next one.
        MoveScene scene;
        if (c.arrange) {
            c.arrange(scene);
        }
        EXPECT_EQ(scene.flow.canMoveProjectCaptures(), c.project);
        EXPECT_EQ(scene.flow.canMoveGridCaptures(), c.grid);
        EXPECT_EQ(scene.flow.canMoveCloudInboxCaptures(), c.inbox);
        EXPECT_FALSE(scene.flow.canMoveUnorganizedCaptures()) << "not the inbox package";
        // With the inbox package shown, the unorganized photos follow the same conditions as the
        // project's.
        scene.page.unorganized = true;
        EXPECT_EQ(scene.flow.canMoveUnorganizedCaptures(), c.project);

        // A move asked for anyway starts nothing.
        if (!c.project) {
            // The case with a pending move has already run one and left its records, which would
            // hide whether this attempt did anything.
            scene.page.dialog.reset();
            scene.page.statuses.clear();
            scene.cloud.steps.clear();
            // The flow checks its conditions itself, so a button left over from an earlier offer
            // can't start a move.
            scene.flow.moveCapturesToProject({ u"p1"_s });
            settleMoveEvents();
            EXPECT_FALSE(scene.page.dialog.has_value());
            EXPECT_TRUE(scene.cloud.steps.isEmpty());
            EXPECT_TRUE(scene.page.statuses.isEmpty());
        }
    }
}

TEST(ViewerCaptureMoveFlow, UnsentEditsAreTheProjectsOwn)
{
    MoveScene scene;
    // With no project there is nothing to have edits, so the answer is false.
    EXPECT_FALSE(scene.flow.hasCaptureMoveEditsForProject(std::nullopt));
    EXPECT_FALSE(scene.flow.hasCaptureMoveEditsForProject(u"hisa"_s));
    scene.page.projectsWithEdits = { u"hisa"_s };
    EXPECT_TRUE(scene.flow.hasCaptureMoveEditsForProject(u"hisa"_s));
    EXPECT_FALSE(scene.flow.hasCaptureMoveEditsForProject(u"vila"_s));
}

// A refresh pass installs a listing with another target head while the target downloads: the
// preflight's check fails, and nothing is prepared or published.
TEST(ViewerCaptureMoveFlow, ListingReplacedBeforeThePreparationGivesTheChangedText)
{
    const struct
    {
        const char *name;
        QString at; // the step during which the pass installs the listing
        std::function<void(ViewerCloudLibrary &)> change;
    } cases[] = {
        { "target head moved", u"download vila"_s,
            [](ViewerCloudLibrary &l) {
                // No package in the scene has the hash of '7', so the target head differs from the
                // one the move began with.
                l.projects[1] = moveProject(u"vila"_s, u"Vila"_s, shaOf('7'));
            } },
        { "source head moved", u"open "_s + kTargetFile,
            [](ViewerCloudLibrary &l) {
                // The source changes while the target is being opened, so the check has to cover
                // both heads and not only the target's.
                l.projects[0] = moveProject(u"hisa"_s, u"Hiša"_s, shaOf('7'));
            } },
        { "listing from the cache", u"download vila"_s,
            [](ViewerCloudLibrary &l) { l.fromCache = true; } },
        { "target moved during the preparation", u"prepare p1 vila mapa"_s,
            [](ViewerCloudLibrary &l) {
                // This change comes after the preflight has passed, so only a further check
                // between preparation and publication can find it.
                l.projects[1] = moveProject(u"vila"_s, u"Vila"_s, shaOf('7'));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        scene.cloud.onStep = [&](const QString &step) {
            // The change is tied to a recorded step, which places it at an exact point of the move
            // without timers.
            if (step == c.at) {
                c.change(scene.cloud.library);
            }
        };
        scene.moveTo(MoveScene::intoVila());
        EXPECT_EQ(scene.page.status,
            u"Premik ni bil začet: Račun ali projekt se je med pripravo premika spremenil. Preveri "
            u"osvežena projekta in ponovno izberi fotografije."_s);
        EXPECT_TRUE(scene.page.statusIsError);
        EXPECT_FALSE(scene.cloud.published.has_value());
        // In the last case the listing changes during the preparation, so one such step is
        // recorded. In the other three the move stops earlier and the count is 0.
        EXPECT_EQ(
            scene.cloud.steps.filter(u"prepare"_s).size(), c.at.startsWith(u"prepare"_s) ? 1 : 0);
        EXPECT_EQ(scene.page.refreshes, QList<bool>{ true })
            << "in the background, before the text";
        EXPECT_FALSE(scene.page.busy);
        EXPECT_FALSE(scene.flow.running());
    }
}

TEST(ViewerCaptureMoveFlow, NewProjectStartsFromItsFirstRevisionWithoutTheTargetsPreflight)
{
    MoveScene scene;
    // The spaces around the name are removed: "  Garaža " is created and reported as "Garaža".
    scene.moveTo(ViewerCaptureMoveDestination{ .newProjectName = u"  Garaža "_s });
    EXPECT_TRUE(scene.cloud.steps.contains(u"create Garaža"_s));
    // Only the source goes through the preflight, unlike a move into an existing project, which
    // records "preflight both".
    EXPECT_TRUE(scene.cloud.steps.contains(u"preflight source"_s));
    ASSERT_TRUE(scene.cloud.published.has_value());
    // The request names no listed target when the project is created for the move.
    EXPECT_FALSE(scene.cloud.published->target.has_value());
    EXPECT_EQ(scene.page.status, u"2 fotografij je premaknjenih v projekt »Garaža«."_s);
}

TEST(ViewerCaptureMoveFlow, FailuresShowTheirTextsAndPublishNothingBeforeTheCommit)
{
    const struct
    {
        const char *name;
        std::function<void(MoveScene &)> arrange;
        QString status;
    } cases[] = {
        { "preflight rejected",
            [](MoveScene &s) {
                s.cloud.preflightFailure =
                    std::make_exception_ptr(ViewerCaptureMovePreflightException(
                        ViewerCaptureMovePreflightFailure::rejected));
            },
            u"Premik ni bil začet: Strežnik ni potrdil pripravljenosti obeh projektov. Fotografije "
            u"ostajajo "
            u"v izvornem projektu. Osveži projekta in poskusi znova."_s },
        { "target head moved after the preflight",
            [](MoveScene &s) {
                // The lambda refers to the scene that stores it, which is fine as it runs only
                // while that scene moves photos.
                s.cloud.onStep = [&s](const QString &step) {
                    if (step == u"preflight both"_s) {
                        // The preflight itself succeeds, but the target's head goes from 'b' to
                        // '7' meanwhile, so the move has to look at the listing again afterwards.
                        s.cloud.library.projects[1] = moveProject(u"vila"_s, u"Vila"_s, shaOf('7'));
                    }
                };
            },
            u"Premik ni bil začet: Račun ali projekt se je med pripravo premika spremenil. Preveri "
            u"osvežena "
            u"projekta in ponovno izberi fotografije."_s },
        { "downloaded target is another revision",
            [](MoveScene &s) {
                // Replaces the package under the same path, so the file has the hash of '8' while
                // the listing still says 'b'.
                s.cloud.packages.insert(
                    kTargetFile, movePackage(u"vila"_s, u"Vila"_s, shaOf('8'), {}));
            },
            u"Premika ni bilo mogoče potrditi: Ciljni projekt se ne ujema s preverjeno Cloud "
            u"revizijo. "
            u"Preveri osvežena projekta pred ponovnim poskusom."_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        c.arrange(scene);
        scene.moveTo(MoveScene::intoVila());
        EXPECT_EQ(scene.page.status.toStdString(), c.status.toStdString());
        EXPECT_TRUE(scene.page.statusIsError);
        EXPECT_FALSE(scene.cloud.published.has_value());
        EXPECT_FALSE(scene.page.busy);
        // A pending record is kept only for a move whose outcome is unknown, and none of these
        // moves was sent.
        EXPECT_FALSE(scene.flow.pendingMove(kMoveOwner).has_value());
        EXPECT_EQ(scene.page.refreshes, QList<bool>{ true });
        EXPECT_TRUE(scene.page.statusAtRefresh != c.status) << "the text follows the refresh";
    }
}

TEST(ViewerCaptureMoveFlow, UnsentEditsOrAChangedTabStopTheMove)
{
    MoveScene source;
    // Edits in the source are known before a destination is chosen, so the move stops without
    // opening the dialog.
    source.page.projectsWithEdits = { u"hisa"_s };
    source.flow.moveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    EXPECT_FALSE(source.page.dialog.has_value());
    EXPECT_EQ(source.page.status,
        u"Pred premikom fotografij najprej dokončaj risanje ter shrani ali zavrzi spremembe meritev."_s);

    MoveScene target;
    // Edits in the target can only be found once the dialog has named it, so this move stops after
    // the answer.
    target.page.projectsWithEdits = { u"vila"_s };
    target.moveTo(MoveScene::intoVila());
    EXPECT_EQ(target.page.status,
        u"Ciljni projekt vsebuje nedokončano risanje ali neshranjene spremembe. Najprej jih "
        u"dokončaj, "
        u"shrani ali zavrzi."_s);
    EXPECT_FALSE(target.cloud.steps.contains(u"publish"_s));

    // Another tab shown while the dialog was open: the attempt ends without a word.
    MoveScene switched;
    switched.flow.moveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    switched.page.index = 1;
    switched.page.answer(MoveScene::intoVila());
    settleMoveEvents();
    // Not even a download was recorded, so the shown tab is checked right after the answer.
    EXPECT_TRUE(switched.cloud.steps.isEmpty());
    EXPECT_TRUE(switched.page.statuses.isEmpty());
    EXPECT_TRUE(switched.page.refreshes.isEmpty());
    EXPECT_FALSE(switched.page.busy);
    EXPECT_FALSE(switched.flow.running());
}

TEST(ViewerCaptureMoveFlow, UncertainPublishStaysPendingAndNoMoveStartsUntilAPassSettlesIt)
{
    MoveScene scene;
    // Starts the count of refresh passes at 7 so that the number can be recognised in the pending
    // record.
    scene.page.refreshPasses = 7;
    scene.cloud.publishFailure =
        std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException());
    scene.moveTo(MoveScene::intoVila());
    const QString uncertain =
        u"Izid premika še ni potrjen. Ponovno pošiljanje je ustavljeno, dokler povezava "
        u"ne omogoči preverjanja obeh projektov."_s;
    EXPECT_EQ(scene.page.status, uncertain);
    const std::optional<ViewerPendingCaptureMove> pending = scene.flow.pendingMove(kMoveOwner);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->requestId, scene.cloud.requestId);
    // The record holds both heads before the move, 'a' and 'b', and the two expected after it, 'c'
    // and 'd', which is what a later listing is compared with.
    EXPECT_EQ(pending->expectedSourceRevisionKey, shaOf('a'));
    EXPECT_EQ(pending->expectedTargetRevisionKey, shaOf('b'));
    EXPECT_EQ(pending->sourceRevisionKeyAfter, shaOf('c'));
    EXPECT_EQ(pending->targetRevisionKeyAfter, shaOf('d'));
    // Marks the passes that had begun before the outcome became uncertain; a listing from pass 7
    // must not settle the move.
    EXPECT_EQ(pending->refreshGeneration, 7);
    EXPECT_FALSE(scene.page.busy);

    EXPECT_EQ(scene.page.refreshes, QList<bool>{ true });
    // The background refresh after the failure adds one to the 7 passes.
    EXPECT_EQ(scene.page.refreshPasses, 8u);

    // Nothing is offered, loaded or asked while the outcome is unknown.
    EXPECT_FALSE(scene.flow.canMoveProjectCaptures());
    scene.page.dialog.reset();
    scene.page.statuses.clear();
    scene.cloud.steps.clear();
    scene.flow.moveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    EXPECT_FALSE(scene.page.dialog.has_value());
    EXPECT_TRUE(scene.cloud.steps.isEmpty());
    EXPECT_TRUE(scene.page.statuses.isEmpty());

    ViewerCloudLibrary later = scene.cloud.library;
    // Both heads get the keys the record expects after the move, so what decides the next checks
    // is the pass number and the cache mark.
    later.projects[0] = moveProject(u"hisa"_s, u"Hiša"_s, shaOf('c'));
    later.projects[1] = moveProject(u"vila"_s, u"Vila"_s, shaOf('d'));
    // The pass that ran when the record was made may have read the heads before the commit, and
    // a listing from the cache tells nothing: both leave the move pending.
    EXPECT_EQ(scene.flow.settlePendingMove(kMoveOwner, later, 7), std::nullopt);
    // Pass 9 is late enough and the heads match, so the cache mark alone keeps the move pending.
    ViewerCloudLibrary cached = later;
    cached.fromCache = true;
    EXPECT_EQ(scene.flow.settlePendingMove(kMoveOwner, cached, 9), std::nullopt);
    // A fresh pass started after the record that still sees both heads before the move, too.
    EXPECT_EQ(scene.flow.settlePendingMove(kMoveOwner, scene.cloud.library, 9), std::nullopt);
    // None of the three listings above removed the record.
    EXPECT_TRUE(scene.flow.hasUnconfirmedMove());

    // A fresh pass after it finds both heads after the move: committed, and moving is offered
    // again once the tab shows the new head.
    EXPECT_EQ(scene.flow.settlePendingMove(kMoveOwner, later, 9), pending);
    EXPECT_FALSE(scene.flow.hasUnconfirmedMove());
    // The listing and the package have to agree on the head 'c'; with the old package the tab
    // would count as outdated and moving would stay unavailable.
    scene.cloud.library = later;
    scene.page.package = std::make_shared<const ViewerProjectPackage>(
        movePackage(u"hisa"_s, u"Hiša"_s, shaOf('c'), { u"p2"_s }));
    EXPECT_TRUE(scene.flow.canMoveProjectCaptures());
    scene.flow.moveCapturesToProject({ u"p2"_s });
    settleMoveEvents();
    EXPECT_TRUE(scene.page.dialog.has_value());
}

TEST(ViewerCaptureMoveFlow, AnAccountChangeTakesTheBusyFlagBackFromTheRunningMove)
{
    MoveScene scene;
    scene.flow.moveCapturesToProject({ u"p1"_s });
    settleMoveEvents();
    ASSERT_TRUE(scene.page.dialogAnswer.has_value());
    // Set before the answer, so that the move stops in its preflight while it holds the busy flag.
    scene.cloud.holdPreflight = true;
    scene.page.answer(MoveScene::intoVila());
    settleMoveEvents();
    ASSERT_TRUE(scene.page.busy);
    ASSERT_TRUE(scene.cloud.heldPreflight.has_value());

    // The account change took the flag back, and another operation set it since.
    scene.page.busyTicket.reset();
    // The move meets both changes when it resumes: its ticket is gone and the page's generation is
    // one higher.
    scene.page.generation += 1;
    // The preflight succeeds, so it is the account change and not a failure that ends the move.
    scene.cloud.heldPreflight->resolve();
    settleMoveEvents();
    EXPECT_FALSE(scene.flow.running());
    // The test doesn't clear this flag, so finding it false would mean that the ended move had
    // cleared a flag it no longer held.
    EXPECT_TRUE(scene.page.busy) << "the late end left the flag alone";
    EXPECT_TRUE(scene.page.refreshes.isEmpty());
    // The filter respects case: progress texts such as "Pripravljam varni premik" don't match,
    // while failure texts, which begin with "Premik", would.
    EXPECT_TRUE(scene.page.statuses.filter(u"Premik"_s).isEmpty());
}

TEST(ViewerCaptureMoveFlow, ConflictAfterDispatchClearsThePendingMove)
{
    MoveScene scene;
    // The conflict names the target's side, which is why the expected text speaks of the target
    // project.
    scene.cloud.publishFailure = std::make_exception_ptr(
        ViewerCloudCaptureMoveConflictException(ViewerCloudCaptureMoveConflictSide::target));
    scene.moveTo(MoveScene::intoVila());
    EXPECT_EQ(scene.page.status,
        u"Premika ni bilo mogoče potrditi: Ciljni projekt se je med pripravo premika spremenil. "
        u"Osveži oba "
        u"projekta in poskusi znova. Preveri osvežena projekta pred ponovnim poskusom."_s);
    // A conflict is a definite answer, unlike an uncertain outcome, so no record stays behind to
    // block the next move.
    EXPECT_FALSE(scene.flow.pendingMove(kMoveOwner).has_value());
}

} // namespace
} // namespace korvane::viewer_capture_move_flow_test
