/*
 * Checks the rules that turn the page's facts into what the window shows and does: top bar
 * buttons, shortcuts, the centre row, visible captures, grid identities and titles. No window is
 * built. A test fills a WorkspaceLayoutFacts, passes it to a rule and compares the result, while
 * LoggingActions records what a shortcut would have triggered. Several tests change the same facts
 * step by step, so their checks depend on the lines before them and cannot be reordered freely.
 */
#include "workspace/folder_visible_package.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/layout_facts.h"
#include "workspace/layout/logging_actions.h"
#include "workspace/layout/page_shortcuts.h"
#include "workspace/layout/presentation_view.h"
#include "workspace/layout/top_bar_buttons.h"

#include "support/event_waits.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::captureShownFacts;
using testing::layoutPackage;
using testing::LoggingActions;

// A button as "key", "key#count", "key+dot" or "key!dot" (error dot), with "-" in front when
// disabled and "*" behind when selected.
QStringList summary(const WorkspaceLayoutFacts &facts)
{
    QStringList shown;
    for (const TopBarButton &button : topBarButtons(facts)) {
        // The common prefix is cut off by its length alone. A disabled, selected edit button with
        // an error dot grows from "edit" to "edit!dot", then "-edit!dot", then "-edit!dot*".
        QString text = button.key.mid(QStringLiteral("viewer-topbar-").size());
        // A new kind of badge needs its own case here, or its button would read as if it had none.
        switch (button.badge) {
        case TopBarBadge::none:
            break;
        case TopBarBadge::primaryDot:
            text += u"+dot"_s;
            break;
        case TopBarBadge::errorDot:
            text += u"!dot"_s;
            break;
        case TopBarBadge::count:
            text += u'#' + QString::number(button.badgeCount);
            break;
        }
        if (!button.enabled) {
            text.prepend(u'-');
        }
        if (button.selected) {
            text += u'*';
        }
        shown.append(text);
    }
    return shown;
}

// Works on its own copy, so it can add an account to empty facts or to a shown capture without
// changing the caller's.
WorkspaceLayoutFacts signedIn(WorkspaceLayoutFacts facts)
{
    facts.hasCloudService = true;
    facts.accountId = u"user-1"_s;
    facts.accountEmail = u"ana@example.si"_s;
    return facts;
}

TEST(TopBarButtons, ShownEnabledAndBadgedForThePageState)
{
    // Whole lists are compared, so a case also fixes the order of the buttons and the absence of
    // those it does not name. The open-file button is marked selected in every case.
    const struct
    {
        const char *name;
        std::function<WorkspaceLayoutFacts()> facts;
        QStringList expected;
    } cases[] = {
        { "no cloud service, nothing open", [] { return WorkspaceLayoutFacts{}; },
            { u"data-sync"_s, u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "signed out",
            [] {
                WorkspaceLayoutFacts facts;
                facts.hasCloudService = true;
                return facts;
            },
            { u"cloud"_s, u"data-sync"_s, u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "busy and signed in: only about stays usable",
            [] {
                WorkspaceLayoutFacts facts = signedIn({});
                // Busy disables the buttons but does not remove them, and the cloud button keeps
                // its dot.
                facts.busy = true;
                return facts;
            },
            { u"-account"_s, u"-cloud+dot"_s, u"-data-sync"_s, u"-settings"_s, u"about"_s,
                u"-open-file*"_s } },
        { "team gateway with invitations and news, no review inbox",
            [] {
                WorkspaceLayoutFacts facts = signedIn({});
                facts.teamGateway = true;
                // The two counts stay apart: 2 invitations go to the teams button and 3 news items
                // to a button of their own.
                facts.pendingInvitations = 2;
                facts.sharedProjectNews = 3;
                return facts;
            },
            { u"account"_s, u"cloud+dot"_s, u"teams#2"_s, u"shared-news#3"_s, u"data-sync"_s,
                u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "team gateway without news shows no news button",
            [] {
                WorkspaceLayoutFacts facts = signedIn({});
                // A count of zero gives no "#0": the teams button stays without a badge, while the
                // news button disappears.
                facts.teamGateway = true;
                return facts;
            },
            { u"account"_s, u"cloud+dot"_s, u"teams"_s, u"data-sync"_s, u"settings"_s, u"about"_s,
                u"open-file*"_s } },
        { "review inbox takes the news into its badge",
            [] {
                WorkspaceLayoutFacts facts = signedIn({});
                facts.teamGateway = true;
                facts.sharedProjectNews = 3;
                facts.reviewInbox = true;
                // The badge shows this 5 as it stands. The 3 news items are not added to it, and
                // their own button is gone.
                facts.notificationBadge = 5;
                return facts;
            },
            { u"account"_s, u"cloud+dot"_s, u"teams"_s, u"notifications#5"_s, u"data-sync"_s,
                u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "team gateway needs an account",
            [] {
                WorkspaceLayoutFacts facts;
                facts.hasCloudService = true;
                facts.teamGateway = true;
                // Neither flag has an effect without an account, so the result equals the
                // signed-out case above.
                facts.reviewInbox = true;
                return facts;
            },
            { u"cloud"_s, u"data-sync"_s, u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "capture shown and busy: the view buttons stay usable, edit off",
            [] {
                WorkspaceLayoutFacts facts = captureShownFacts();
                facts.canEdit = true;
                facts.editMode = true;
                // Three facts meet on the edit button: unsaved edits give the error dot, edit mode
                // the selection, and busy the disabled state.
                facts.dirtyEdits = true;
                facts.busy = true;
                return facts;
            },
            { u"zoom-out"_s, u"zoom-in"_s, u"fit"_s, u"rotate"_s, u"presentation"_s,
                u"-edit!dot*"_s, u"-data-sync"_s, u"-settings"_s, u"about"_s, u"-open-file*"_s } },
        { "edit toggle absent in the grid",
            [] {
                WorkspaceLayoutFacts facts = captureShownFacts();
                facts.canEdit = true;
                // The zoom, fit, rotate and presentation buttons go together with the edit toggle,
                // although a capture is still selected.
                facts.projectGridShown = true;
                return facts;
            },
            { u"data-sync"_s, u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "edit toggle absent on the home screen",
            [] {
                WorkspaceLayoutFacts facts = captureShownFacts();
                facts.canEdit = true;
                // The home screen covers the open project, so the bar is the same as with nothing
                // open.
                facts.showingHome = true;
                return facts;
            },
            { u"data-sync"_s, u"settings"_s, u"about"_s, u"open-file*"_s } },
        { "edit toggle absent without edit rights", [] { return captureShownFacts(); },
            { u"zoom-out"_s, u"zoom-in"_s, u"fit"_s, u"rotate"_s, u"presentation"_s, u"data-sync"_s,
                u"settings"_s, u"about"_s, u"open-file*"_s } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(summary(test.facts()), test.expected);
    }
}

TEST(TopBarButtons, TooltipsFollowTheState)
{
    const auto tooltipOf = [](const WorkspaceLayoutFacts &facts, TopBarAction action) {
        for (const TopBarButton &button : topBarButtons(facts)) {
            if (button.action == action) {
                return button.tooltip;
            }
        }
        // An absent button gives an empty text, which fails against the expected tooltip instead
        // of passing unnoticed.
        return QString();
    };
    WorkspaceLayoutFacts facts = signedIn(captureShownFacts());
    facts.teamGateway = true;
    facts.canEdit = true;
    EXPECT_EQ(
        tooltipOf(facts, TopBarAction::cloudProjects), u"Moji Korvane projekti (ana@example.si)"_s);
    EXPECT_EQ(tooltipOf(facts, TopBarAction::teams), u"Ekipa in dostopi"_s);
    EXPECT_EQ(tooltipOf(facts, TopBarAction::editMode), u"Uredi meritve in oznake"_s);
    // The same facts go on with one invitation, edit mode and 4 news items, so that each text is
    // seen to change with its state.
    facts.pendingInvitations = 1;
    facts.editMode = true;
    facts.sharedProjectNews = 4;
    EXPECT_EQ(tooltipOf(facts, TopBarAction::teams), u"Ekipa in dostopi · čakajoča povabila"_s);
    EXPECT_EQ(
        tooltipOf(facts, TopBarAction::sharedProjectNews), u"Novosti v skupnih projektih: 4"_s);
    EXPECT_EQ(tooltipOf(facts, TopBarAction::editMode), u"Zapri uredniška orodja"_s);
    EXPECT_EQ(tooltipOf(facts, TopBarAction::presentation), u"Odpri predstavitev (F11)"_s);
}

TEST(TopBarBrand, CompactBelowItsThreshold)
{
    // The second argument picks the threshold, 440 when true and 220 when false. One below it
    // gives the compact 42, and the threshold itself already gives the full 220.
    EXPECT_EQ(topBarBrandWidth(439, true), 42);
    EXPECT_EQ(topBarBrandWidth(440, true), 220);
    EXPECT_EQ(topBarBrandWidth(439, false), 220);
    EXPECT_EQ(topBarBrandWidth(219, false), 42);
    EXPECT_EQ(topBarBrandWidth(220, false), 220);
}

TEST(PageShortcuts, SaveAndEditKeysNeedEditToolsAndAnIdlePage)
{
    // Edit rights and an active editor are given from the start, so edit mode is the one condition
    // still missing in the first loop.
    WorkspaceLayoutFacts facts = captureShownFacts();
    facts.canEdit = true;
    facts.activeEditor = true;
    LoggingActions actions;
    // The facts are captured by reference, so each later change applies to the next run. Each
    // result holds what that one shortcut logged.
    const auto run = [&](PageShortcut shortcut) {
        runPageShortcut(shortcut, facts, actions);
        return actions.take();
    };
    // Outside edit mode none of them does anything.
    for (PageShortcut shortcut : { PageShortcut::undo, PageShortcut::redo, PageShortcut::save,
             PageShortcut::saveCopy, PageShortcut::removeSelected }) {
        EXPECT_TRUE(run(shortcut).isEmpty());
    }
    facts.editMode = true;
    EXPECT_EQ(run(PageShortcut::save), QStringList{ u"save locally"_s });
    EXPECT_EQ(run(PageShortcut::saveCopy), QStringList{ u"save locally"_s });
    EXPECT_EQ(run(PageShortcut::undo), QStringList{ u"undo"_s });
    EXPECT_EQ(run(PageShortcut::redo), QStringList{ u"redo"_s });
    EXPECT_EQ(run(PageShortcut::removeSelected), QStringList{ u"remove"_s });
    // A cloud project changes the meaning of save alone: it publishes, while saving a copy still
    // goes to the local file.
    facts.hasCloudProject = true;
    EXPECT_EQ(run(PageShortcut::save), QStringList{ u"publish"_s });
    EXPECT_EQ(run(PageShortcut::saveCopy), QStringList{ u"save locally"_s });
    // The grid switches undo off, but saving does not depend on the capture being in view and
    // still publishes.
    facts.projectGridShown = true;
    EXPECT_TRUE(run(PageShortcut::undo).isEmpty());
    EXPECT_EQ(run(PageShortcut::save), QStringList{ u"publish"_s });
    // Busy stops saving, yet presentation can still be toggled because it changes only the view.
    facts.busy = true;
    EXPECT_TRUE(run(PageShortcut::save).isEmpty());
    EXPECT_EQ(run(PageShortcut::presentation), QStringList{ u"toggle presentation"_s });
}

TEST(PageShortcuts, ExactKeys)
{
    // The keys are written out in full, so a changed binding fails here and not only where a test
    // happens to press it.
    EXPECT_EQ(keysOf(PageShortcut::save), QKeySequence(u"Ctrl+S"_s));
    EXPECT_EQ(keysOf(PageShortcut::saveCopy), QKeySequence(u"Ctrl+Shift+S"_s));
    EXPECT_EQ(keysOf(PageShortcut::undo), QKeySequence(u"Ctrl+Z"_s));
    EXPECT_EQ(keysOf(PageShortcut::redo), QKeySequence(u"Ctrl+Y"_s));
    EXPECT_EQ(keysOf(PageShortcut::presentation), QKeySequence(u"F11"_s));
    EXPECT_EQ(keysOf(PageShortcut::removeSelected), QKeySequence(u"Del"_s));
    EXPECT_EQ(keysOf(PageShortcut::escape), QKeySequence(u"Esc"_s));
}

TEST(PageShortcuts, EscapeDoesTheFirstThatApplies)
{
    const struct
    {
        const char *name;
        // A pending placement is known to the actions and not to the facts, so it has its own
        // column.
        bool placement;
        std::function<void(WorkspaceLayoutFacts &)> state;
        QStringList expected;
    } cases[] = {
        { "a pending placement only is dropped, also in presentation", true,
            [](WorkspaceLayoutFacts &facts) { facts.presentationMode = true; },
            { u"cancel placement"_s } },
        { "presentation is left", false,
            [](WorkspaceLayoutFacts &facts) {
                // Both states apply here but one action is expected, which fixes the order:
                // presentation is left first, and the grid needs another press.
                facts.presentationMode = true;
                facts.projectGridShown = true;
            },
            { u"presentation off"_s } },
        { "the grid goes back to the capture", false,
            [](WorkspaceLayoutFacts &facts) { facts.projectGridShown = true; },
            { u"toggle grid"_s } },
        { "never the grid from the home screen", false,
            [](WorkspaceLayoutFacts &facts) {
                // The grid flag can stay set behind the home screen, where toggling it would
                // change something the user does not see. Nothing is logged.
                facts.projectGridShown = true;
                facts.showingHome = true;
            },
            {} },
        { "the draft and selection are dropped while editing", false,
            [](WorkspaceLayoutFacts &facts) {
                facts.isEditing = true;
                facts.activeEditor = true;
            },
            { u"cancel draft"_s } },
        { "not while busy", false,
            [](WorkspaceLayoutFacts &facts) {
                facts.isEditing = true;
                facts.activeEditor = true;
                // Only this flag differs from the case before, so busy alone is what keeps the
                // draft and selection.
                facts.busy = true;
            },
            {} },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        WorkspaceLayoutFacts facts = captureShownFacts();
        test.state(facts);
        // Fresh actions for each case keep the log free of earlier entries, so it can be compared
        // whole.
        LoggingActions actions;
        actions.placementPending = test.placement;
        runPageShortcut(PageShortcut::escape, facts, actions);
        EXPECT_EQ(actions.log, test.expected);
    }
}

TEST(CentreRules, RowsInOrder)
{
    // With nothing open and no flag set, the home screen is the row to fall back on.
    WorkspaceLayoutFacts facts;
    EXPECT_EQ(centreRow(facts), CentreRow::home);
    facts.showingHome = true;
    facts.inboxOpen = true;
    EXPECT_EQ(centreRow(facts), CentreRow::inbox);
    // An open package does not win while the home screen is asked for; the inbox keeps the row
    // until showingHome is cleared.
    facts.package = layoutPackage(1);
    EXPECT_EQ(centreRow(facts), CentreRow::inbox);
    facts.showingHome = false;
    EXPECT_EQ(centreRow(facts), CentreRow::project);
    facts.package.reset();
    // A selected capture left behind without its package does not count as a project to show.
    facts.selectedCapture = layoutPackage(1)->captures.first();
    // Nothing to show in a tab: the home screen stands in, and the open inbox replaces it.
    EXPECT_EQ(centreRow(facts), CentreRow::inbox);
    facts.inboxOpen = false;
    EXPECT_EQ(centreRow(facts), CentreRow::home);
    facts.inboxOpen = true;
    // A single image is something to show in a tab, so it comes before the open inbox.
    facts.imagePath = u"/photos/a.jpg"_s;
    EXPECT_EQ(centreRow(facts), CentreRow::standalone);
    // Asking for the home screen covers the image too, just as it covered the package above.
    facts.showingHome = true;
    facts.inboxOpen = false;
    EXPECT_EQ(centreRow(facts), CentreRow::home);
}

TEST(CentreRules, InboxCapturesNeedARevision)
{
    WorkspaceLayoutFacts facts;
    // The helper returns a package that may not be changed, so the test copies it before it sets
    // the revision of c2 to 0.
    auto package = std::make_shared<ViewerProjectPackage>(*layoutPackage(3, 1));
    package->captures[1].capture.document.revision = 0;
    facts.package = package;
    facts.archivedCaptureIds = { u"c3"_s };
    const auto ids = [](const QList<ViewerCapture> &captures) {
        QStringList listed;
        for (const ViewerCapture &capture : captures) {
            listed.append(capture.capture.id);
        }
        return listed;
    };
    // The archived c3 is already left out, while c2 stays because its revision matters only in an
    // inbox project.
    EXPECT_EQ(ids(visibleCaptures(facts)), (QStringList{ u"c1"_s, u"c2"_s }));
    facts.inboxProject = true;
    // Now revision 0 drops c2 as well, so c1 alone passes both filters.
    EXPECT_EQ(ids(visibleCaptures(facts)), QStringList{ u"c1"_s });
    // Archived captures are offered only on the unorganized grid of a known cloud project.
    EXPECT_TRUE(archivedCaptures(facts).isEmpty());
    facts.unorganizedPackage = true;
    facts.projectGridShown = true;
    // Two of the three conditions are not enough; the archived c3 appears once the cloud project
    // record is set below.
    EXPECT_TRUE(archivedCaptures(facts).isEmpty());
    facts.cloudProjectRecord = true;
    EXPECT_EQ(ids(archivedCaptures(facts)), QStringList{ u"c3"_s });
}

// The project grid leaves out photos archived by themselves and keeps its records, and so its
// place, while neither the shown package nor the archived ids change.
TEST(GridVisiblePackage, LeavesArchivedPhotosOutAndKeepsItsRecordsWhileNothingChanges)
{
    const std::shared_ptr<const ViewerProjectPackage> shown = layoutPackage(3);
    const auto ids = [](const std::shared_ptr<const ViewerProjectPackage> &package) {
        QStringList listed;
        for (const ViewerCapture &capture : package->captures) {
            listed.append(capture.capture.id);
        }
        return listed;
    };
    GridVisiblePackage grid;
    // The pointers themselves are compared: with nothing to leave out, the shown package is passed
    // on without a copy. An archived id that matches no capture counts as nothing too.
    EXPECT_EQ(grid.records(shown, {}), shown);
    EXPECT_EQ(grid.records(shown, { u"other"_s }), shown);

    const std::shared_ptr<const ViewerProjectPackage> first = grid.records(shown, { u"c2"_s });
    // Leaving c2 out needs a second package, since the shown one is const. Its path and project id
    // must carry over unchanged.
    ASSERT_NE(first, shown);
    EXPECT_EQ(ids(first), (QStringList{ u"c1"_s, u"c3"_s }));
    EXPECT_EQ(first->path, shown->path);
    EXPECT_EQ(first->project.id, shown->project.id);
    // The same package and ids return the very object made before, and it is this sameness that
    // lets the grid keep its place.
    EXPECT_EQ(grid.records(shown, { u"c2"_s }), first);

    // Other ids replace the kept result, and an empty set leads back to the shown package itself.
    EXPECT_EQ(ids(grid.records(shown, { u"c1"_s, u"c3"_s })), QStringList{ u"c2"_s });
    EXPECT_EQ(grid.records(shown, {}), shown);
    // No package gives none back, even when there are archived ids.
    EXPECT_EQ(grid.records(nullptr, { u"c1"_s }), nullptr);
}

TEST(CentreRules, GridIdentities)
{
    WorkspaceLayoutFacts facts;
    facts.package = layoutPackage(2);
    // Without an account the identity starts with "guest|", so a guest and a signed-in user never
    // share one for the unorganized grid.
    const QString guest = unorganizedGridIdentity(facts);
    facts.accountId = u"user-1"_s;
    const QString user = unorganizedGridIdentity(facts);
    EXPECT_NE(guest, user);
    EXPECT_TRUE(guest.startsWith(u"guest|"_s));
    const QString first = projectGridIdentity(facts);
    // Raising the generation is enough to give the same project a new grid identity.
    facts.gridGeneration = 1;
    EXPECT_NE(projectGridIdentity(facts), first);
    // Signing in does not touch the project grid's identity.
    facts.accountId.reset();
    // The generation is still 1 here, so the full texts differ; only the first two fields between
    // the bars are compared, and they do not depend on the account.
    EXPECT_EQ(projectGridIdentity(facts).section(u'|', 0, 1), first.section(u'|', 0, 1));
    EXPECT_EQ(sharedProjectLine(u"Vila"_s), u"Vila · Skupni projekt · Samo ogled"_s);
    EXPECT_EQ(photoArchiveButtonText(3), u"Arhiv fotografij · 3"_s);
    EXPECT_EQ(folderArchiveButtonText(2), u"Arhiv map · 2"_s);
}

TEST(PresentationTitle, PhotoNameThenProjectThenDefault)
{
    WorkspaceLayoutFacts facts = captureShownFacts();
    // The name is given to a copy of the selected capture, so the capture inside the package stays
    // unnamed for the next step.
    auto named = *facts.selectedCapture;
    named.capture.photoName = u"Dnevna soba"_s;
    facts.selectedCapture = named;
    EXPECT_EQ(PresentationView::titleFor(facts), u"Dnevna soba"_s);
    // The package's own first capture has no photo name, so the title falls back to the project's
    // name.
    facts.selectedCapture = facts.package->captures.first();
    EXPECT_EQ(PresentationView::titleFor(facts), u"Hiša Kranj"_s);
    // The selected capture is still unnamed and now the project is too, which leaves the default
    // title.
    facts.package = layoutPackage(1, 1, QString());
    EXPECT_EQ(PresentationView::titleFor(facts), u"Predstavitev"_s);
}

} // namespace
} // namespace korvane
