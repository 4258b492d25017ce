// Moves out of the cloud inbox over the fake page and cloud: the steps with an inbox source, the
// checks that end such a move without a word, what follows a commit, and settling a move whose
// outcome was unknown from a later refresh pass.
#include "capture_move_flow_fakes.h"

#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::viewer_capture_move_inbox_test {
namespace {

using namespace korvane::testing;

// Id of the inbox project. The page's inbox sources, the listing and the archive sets are all
// keyed by it, so one constant keeps them about the same project.
const QString kInboxId = u"telefon"_s;
// Links two tables of the fake cloud: `latestFiles` gives this path for "vila", and `packages`
// gives the package for this path. It also appears in the expected "open" step.
const QString kTargetFile = u"/cache/vila.korvane"_s;

// The destination used by the moves here. Its folder "mapa" ends up as the last word of the
// "prepare i2,i3 vila mapa" step.
ViewerCaptureMoveDestination intoVila()
{
    return { .projectId = u"vila"_s, .folderId = u"mapa"_s };
}

// The home screen shows the inbox with one source, "Neurejeno", of three photos, the first
// lying in folder "klet"; the open tab shows another project, "Hiša".
struct InboxMoveScene
{
    // `page` and `cloud` stand before `flow` because members are built in declaration order and
    // the flow is constructed from both; it is also destroyed before them.
    FakeMovePage page;
    FakeMoveCloud cloud;
    ViewerCaptureMoveFlow flow{ page, cloud };
    ViewerCloudInboxSource source;

    InboxMoveScene()
    {
        // The head 'a' here matches the "hisa" entry in the listing below. Project "vila" has head
        // 'b' and the inbox 'e'; a case breaks one of these matches by listing another letter.
        page.package = std::make_shared<const ViewerProjectPackage>(
            movePackage(u"hisa"_s, u"Hiša"_s, shaOf('a'), { u"p1"_s }));
        page.cloudProjectId = u"hisa"_s;
        page.inbox = true;
        ViewerProjectPackage inbox =
            movePackage(kInboxId, u"Neurejeno"_s, shaOf('e'), { u"i1"_s, u"i2"_s, u"i3"_s });
        // Only i1 gets a folder. The cases that archive "klet" therefore depend on i1 being among
        // the chosen photos.
        inbox.captures[0].capture.folderId = u"klet"_s;
        KorvaneFolder klet;
        klet.id = u"klet"_s;
        klet.projectId = kInboxId;
        inbox.folders = { klet };
        source.project = moveProject(kInboxId, u"Neurejeno"_s, shaOf('e'));
        source.package = std::make_shared<const ViewerProjectPackage>(inbox);
        page.inboxSources.insert(kInboxId, source);
        // The order matters: tests replace entries by position, with "vila" at index 1 and the
        // inbox at index 2.
        cloud.library.projects = { moveProject(u"hisa"_s, u"Hiša"_s, shaOf('a')),
            moveProject(u"vila"_s, u"Vila"_s, shaOf('b')), source.project };
        cloud.latestFiles.insert(u"vila"_s, kTargetFile);
        cloud.packages.insert(
            kTargetFile, movePackage(u"vila"_s, u"Vila"_s, shaOf('b'), { u"v1"_s }));
    }

    // Chooses `captureIds` in the inbox; the dialog, when it opens, answers `destination` after
    // `meanwhile` ran.
    void move(const QStringList &captureIds,
        const std::optional<ViewerCaptureMoveDestination> &destination,
        const std::function<void()> &meanwhile = {})
    {
        // `source` is passed as the scene holds it now, while the page keeps the entry inserted
        // earlier. A case that edits `source` has to insert it again, or the two differ.
        flow.moveInboxCaptures(source, captureIds);
        settleMoveEvents();
        // A move that ended before asking for a destination leaves no answer to give, so
        // `meanwhile` does not run and the caller checks what the flow did up to here.
        if (!page.dialogAnswer) {
            return;
        }
        if (meanwhile) {
            meanwhile();
        }
        // The answer comes after `meanwhile`, so the flow continues with the changed page or
        // cloud, and events are settled again to let the remaining steps finish.
        page.answer(destination);
        settleMoveEvents();
    }
};

// The photos are chosen as i3, i2 but prepared as i2,i3, so the order of choosing does not reach
// the prepared move.
TEST(ViewerCaptureMoveInbox, MovesFromTheInboxSourceAndReloadsTheInboxLeavingTheTab)
{
    InboxMoveScene scene;
    scene.move({ u"i3"_s, u"i2"_s }, intoVila());

    ASSERT_TRUE(scene.page.dialog.has_value());
    QStringList names;
    for (const ViewerMoveTargetProject &project : scene.page.dialog->projects) {
        names.append(project.name);
    }
    EXPECT_EQ(names, (QStringList{ u"Hiša"_s, u"Vila"_s })); // never the inbox itself
    // The whole list is compared, so an additional, repeated or reordered step fails as well as a
    // missing one.
    EXPECT_EQ(scene.cloud.steps,
        (QStringList{ u"download vila"_s, u"open "_s + kTargetFile, u"preflight both"_s,
            u"prepare i2,i3 vila mapa"_s, u"publish"_s }));
    ASSERT_TRUE(scene.cloud.published.has_value());
    EXPECT_EQ(scene.cloud.published->source.projectId, kInboxId);
    // The published source still carries head 'e', the revision from which the inbox was shown and
    // the photos were chosen.
    EXPECT_EQ(scene.cloud.published->source.latestBackup.revisionKey, shaOf('e'));

    EXPECT_EQ(scene.page.status, u"3 fotografij je premaknjenih v projekt »Vila«."_s);
    EXPECT_FALSE(scene.page.statusIsError);
    // The page's refresh reloads the inbox; the open tab is left as it is.
    EXPECT_EQ(scene.page.refreshes, QList<bool>{ false });
    // One call with both project ids is expected, not one call for each project.
    EXPECT_EQ(scene.page.settledTabs, (QList<QSet<QString>>{ { kInboxId, u"vila"_s } }));
    EXPECT_EQ(scene.page.grids, 0);
    EXPECT_FALSE(scene.page.busy);
    EXPECT_FALSE(scene.flow.running());
    EXPECT_TRUE(scene.flow.canMoveCloudInboxCaptures());
}

TEST(ViewerCaptureMoveInbox, ChangedInboxEndsTheMoveWithoutAWord)
{
    // A case changes the scene either before the choice or while the dialog is open, and an empty
    // function means no change at that point. Some changes appear at both times because the checks
    // have to hold again once the dialog is answered.
    const struct
    {
        const char *name;
        std::function<void(InboxMoveScene &)> before; // before the move is chosen
        std::function<void(InboxMoveScene &)> meanwhile; // while the dialog is open
    } cases[] = {
        { "source replaced while the dialog was open", {},
            [](InboxMoveScene &s) {
                // The copy has equal contents and differs only in its package pointer. The move
                // must still end, so equal contents are not enough for the source to count as the
                // same one.
                ViewerCloudInboxSource replaced = s.source;
                replaced.package = std::make_shared<const ViewerProjectPackage>(*s.source.package);
                s.page.inboxSources.insert(kInboxId, replaced);
            } },
        { "inbox left while the dialog was open", {},
            [](InboxMoveScene &s) { s.page.inbox = false; } },
        { "source's head moved before the listing",
            [](InboxMoveScene &s) {
                s.cloud.library.projects[2] = moveProject(kInboxId, u"Neurejeno"_s, shaOf('7'));
            },
            {} },
        { "photo archived",
            [](InboxMoveScene &s) {
                // Only i2 of the chosen i1 and i2 is archived; one such photo ends the whole move.
                s.cloud.library.archivedPhotoIdsByProject.insert(kInboxId, { u"i2"_s });
            },
            {} },
        { "folder of the photo archived in the listing",
            [](InboxMoveScene &s) {
                // The folder holds i1 but not i2, so here too a single affected photo ends the
                // move for both.
                s.cloud.library.archivedFolderIdsByProject.insert(kInboxId, { u"klet"_s });
            },
            {} },
        { "folder archived as the inbox knew it",
            [](InboxMoveScene &s) {
                // The listing stays unchanged here; only the source's own archive hides the
                // folder. The page gets the edited source too, so that the hidden folder is the
                // sole reason to stop.
                s.source.archive.hiddenFolderIds = { u"klet"_s };
                s.page.inboxSources.insert(kInboxId, s.source);
            },
            {} },
        { "inbox not shown", [](InboxMoveScene &s) { s.page.inbox = false; }, {} },
        { "a cloud project being opened", [](InboxMoveScene &s) { s.page.opening = true; }, {} },
        { "listing from the cache", [](InboxMoveScene &s) { s.cloud.library.fromCache = true; },
            {} },
        { "listing stale while the dialog was open", {},
            [](InboxMoveScene &s) { s.cloud.fresh = false; } },
        { "source's head moved while the dialog was open", {},
            [](InboxMoveScene &s) {
                s.cloud.library.projects[2] = moveProject(kInboxId, u"Neurejeno"_s, shaOf('7'));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InboxMoveScene scene;
        if (c.before) {
            c.before(scene);
        }
        // Both chosen photos matter to the table: i1 lies in "klet" and i2 is the one archived by
        // id.
        scene.move({ u"i1"_s, u"i2"_s }, intoVila(), [&] {
            if (c.meanwhile) {
                c.meanwhile(scene);
            }
        });
        EXPECT_FALSE(scene.cloud.steps.contains(u"publish"_s));
        // No download means the move ended before its first cloud step, not merely before the
        // commit.
        EXPECT_FALSE(scene.cloud.steps.contains(u"download vila"_s));
        // The list of statuses is checked, so a message that was shown and then replaced or
        // cleared would also fail.
        EXPECT_TRUE(scene.page.statuses.isEmpty()) << scene.page.status.toStdString();
        EXPECT_TRUE(scene.page.refreshes.isEmpty());
        EXPECT_FALSE(scene.page.busy);
        EXPECT_FALSE(scene.flow.running());
    }
}

TEST(ViewerCaptureMoveInbox, PhotoArchivedAfterThePreflightStopsItAsChanged)
{
    InboxMoveScene scene;
    // The hook changes the listing at the preflight step, after the checks that followed the
    // dialog have passed. Only a further check before publishing can notice it.
    scene.cloud.onStep = [&](const QString &step) {
        if (step == u"preflight both"_s) {
            scene.cloud.library.archivedPhotoIdsByProject.insert(kInboxId, { u"i2"_s });
        }
    };
    scene.move({ u"i2"_s }, intoVila());
    // Unlike the changes found before the download, one found this late is reported to the user.
    EXPECT_EQ(scene.page.status,
        u"Premik ni bil začet: Račun ali projekt se je med pripravo premika spremenil. Preveri "
        u"osvežena projekta in ponovno izberi fotografije."_s);
    EXPECT_FALSE(scene.cloud.steps.contains(u"publish"_s));
    EXPECT_EQ(scene.page.refreshes, QList<bool>{ true }); // the inbox catches up first
}

TEST(ViewerCaptureMoveInbox, StalePhotosOrAnUnconfirmedMoveStartNothing)
{
    InboxMoveScene stale;
    // One id is in the inbox and one is not. The move is refused as a whole instead of going on
    // with i1 alone.
    stale.move({ u"i1"_s, u"izbrisana"_s }, intoVila());
    EXPECT_TRUE(stale.cloud.steps.isEmpty());

    InboxMoveScene edited;
    edited.page.projectsWithEdits = { kInboxId };
    edited.move({ u"i1"_s }, intoVila());
    EXPECT_TRUE(edited.cloud.steps.isEmpty());
    EXPECT_EQ(edited.page.status,
        u"Pred premikom fotografij najprej dokončaj risanje ter shrani ali zavrzi spremembe meritev."_s);

    InboxMoveScene pending;
    // This exception leaves the outcome unknown, so the flow keeps the move as pending and refuses
    // further inbox moves.
    pending.cloud.publishFailure =
        std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException());
    pending.move({ u"i1"_s }, intoVila());
    EXPECT_TRUE(pending.flow.hasUnconfirmedMove());
    EXPECT_FALSE(pending.flow.canMoveCloudInboxCaptures());
    // Steps and answer left by the first move are cleared; otherwise `move` would take the old
    // answer for a newly opened dialog and the step check would see the old steps.
    pending.cloud.steps.clear();
    pending.page.dialogAnswer.reset();
    pending.move({ u"i2"_s }, intoVila());
    EXPECT_TRUE(pending.cloud.steps.isEmpty());
}

// The pending move was recorded at refresh generation 4; each case is one later refresh pass.
TEST(ViewerCaptureMoveInbox, AFreshPassAfterTheRecordSettlesTheUnconfirmedMoveFromTheHeads)
{
    const QString uncertain =
        u"Izid premika še ni potrjen. Ponovno pošiljanje je ustavljeno, dokler povezava "
        u"ne omogoči preverjanja obeh projektov."_s;
    // Before the move the heads are 'e' for the source and 'b' for the target. A listing with '6'
    // and 'b' settles it because one head has changed, while 'e' and 'b' together keep it waiting.
    // The pass must also be later than 4, the listing not cached and the target available.
    const struct
    {
        const char *name;
        quint64 pass;
        QString sourceHead;
        QString targetHead;
        std::function<void(ViewerCloudLibrary &)> adjust;
        bool settled;
    } cases[] = {
        { "both heads after the move", 5, shaOf('c'), shaOf('d'), {}, true },
        { "heads neither before nor after", 5, shaOf('6'), shaOf('b'), {}, true },
        { "both heads before the move", 5, shaOf('e'), shaOf('b'), {}, false },
        { "the pass that was running when the move was recorded", 4, shaOf('c'), shaOf('d'), {},
            false },
        { "target unavailable", 5, shaOf('c'), shaOf('d'),
            [](ViewerCloudLibrary &library) {
                // The project stays in `projects` with its new head 'd', so being listed as
                // unavailable is what keeps the move pending.
                library.unavailableProjects.append({ .projectId = u"vila"_s });
            },
            false },
        { "listing from the cache", 5, shaOf('c'), shaOf('d'),
            [](ViewerCloudLibrary &library) { library.fromCache = true; }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InboxMoveScene scene;
        // Set before the move, because the pending record takes the generation current when it is
        // made.
        scene.page.refreshPasses = 4;
        scene.cloud.publishFailure =
            std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException());
        scene.move({ u"i1"_s }, intoVila());
        ASSERT_TRUE(scene.flow.hasUnconfirmedMove());
        ASSERT_EQ(scene.flow.pendingMove(kMoveOwner)->refreshGeneration, 4);
        ASSERT_EQ(scene.page.status, uncertain);

        // A copy is changed, so the flow sees the new heads only through the listing passed to
        // `settlePendingMove`.
        ViewerCloudLibrary later = scene.cloud.library;
        later.projects[1] = moveProject(u"vila"_s, u"Vila"_s, c.targetHead);
        later.projects[2] = moveProject(kInboxId, u"Neurejeno"_s, c.sourceHead);
        if (c.adjust) {
            c.adjust(later);
        }
        // The settled move is returned to the caller, which needs its two project ids for
        // `closeSettledTabs`; an empty result means it is still pending.
        const std::optional<ViewerPendingCaptureMove> settled =
            scene.flow.settlePendingMove(kMoveOwner, later, c.pass);
        EXPECT_EQ(settled.has_value(), c.settled);
        EXPECT_EQ(scene.flow.hasUnconfirmedMove(), !c.settled);
        EXPECT_EQ(scene.flow.canMoveCloudInboxCaptures(), c.settled);
        if (!settled) {
            continue;
        }
        // Cleared so that the comparison below counts only the call made by `closeSettledTabs`.
        scene.page.settledTabs.clear();
        scene.flow.closeSettledTabs(
            kMoveOwner, { settled->sourceProjectId, settled->targetProjectId });
        EXPECT_TRUE(scene.page.status.isEmpty()) << scene.page.status.toStdString();
        EXPECT_EQ(scene.page.settledTabs, (QList<QSet<QString>>{ { kInboxId, u"vila"_s } }));
    }
}

TEST(ViewerCaptureMoveInbox, RecheckAsksThePageForARefreshWhenItCanSettleAnything)
{
    InboxMoveScene scene;
    scene.flow.recheckUnconfirmedMove();
    EXPECT_EQ(scene.page.refreshRequests, 0) << "nothing pending";

    scene.cloud.publishFailure =
        std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException());
    scene.move({ u"i1"_s }, intoVila());
    // The counter starts again from zero so that requests made during the move itself are not
    // taken for the recheck's.
    scene.page.refreshRequests = 0;
    scene.page.busy = true;
    scene.flow.recheckUnconfirmedMove();
    EXPECT_EQ(scene.page.refreshRequests, 0) << "busy";

    scene.page.busy = false;
    scene.flow.recheckUnconfirmedMove();
    EXPECT_EQ(scene.page.refreshRequests, 1);
    EXPECT_FALSE(scene.page.refreshes.back()) << "in the foreground";
    EXPECT_TRUE(scene.flow.hasUnconfirmedMove()) << "only the refresh pass settles it";

    // Another account's listing settles nothing of this one's move.
    ViewerCloudLibrary later = scene.cloud.library;
    // Heads 'd' and 'c' are the pair that settles a move for its own owner, which leaves the other
    // account id as the difference under test.
    later.projects[1] = moveProject(u"vila"_s, u"Vila"_s, shaOf('d'));
    later.projects[2] = moveProject(kInboxId, u"Neurejeno"_s, shaOf('c'));
    EXPECT_EQ(scene.flow.settlePendingMove(u"someone-else"_s, later, 1), std::nullopt);
    EXPECT_TRUE(scene.flow.hasUnconfirmedMove());
}

} // namespace
} // namespace korvane::viewer_capture_move_inbox_test
