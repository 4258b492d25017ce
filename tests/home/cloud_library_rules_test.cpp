/*
 * Checks the rules of the cloud library section without a page or a widget: search, sort order,
 * grid sizes, the blocks a body shows, the actions allowed and the wording of load failures. The
 * section tests start from signedIn, which describes an expanded section after a fresh load, then
 * change single fields and compare the resulting CloudSectionBody or the answer of a small query.
 * The tables hold values on both sides of a limit or a folding rule, and a trace names the case
 * that fails.
 */
#include "home/cloud_library_rules.h"

#include "cloud/library/viewer_cloud_load_issue.h"
#include "home_fixtures.h"
#include "support/event_waits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;

QStringList namesOf(const QList<ViewerCloudProject> &projects)
{
    QStringList names;
    for (const ViewerCloudProject &project : projects) {
        names.append(project.projectName);
    }
    return names;
}

// Keeps the order of the list, which the sort test compares.
QStringList idsOf(const QList<ViewerCloudProject> &projects)
{
    QStringList ids;
    for (const ViewerCloudProject &project : projects) {
        ids.append(project.projectId);
    }
    return ids;
}

// The section of one signed-in owner with these lists.
CloudLibrarySectionInputs signedIn(const QList<ViewerCloudProject> &projects,
    const QList<ViewerCloudProject> &archived = {}, bool inboxCard = false)
{
    CloudLibrarySectionInputs inputs;
    inputs.expanded = true;
    inputs.account = ViewerCloudAccount{ home_testing::kOwner, u"ana@example.si"_s };
    inputs.projects = projects;
    inputs.archivedProjects = archived;
    // The card is optional in the inputs, and a default-made one is enough to count as present;
    // whether it is shown is then up to the query.
    if (inboxCard) {
        inputs.inboxCard = HomeInboxCardInputs{};
    }
    // Loaded and not marked as coming from the cache means a fresh list. Tests of a stored or
    // running load overwrite these fields afterwards.
    inputs.loaded = true;
    return inputs;
}

// Case is ignored, č, š and ž count as c, s and z, and a match may lie anywhere in the name. The
// query Č therefore finds Čebelnjak, čokolada and Cesta, and also ulica for its inner c, but not
// Ćevapi, because ć stays a letter of its own.
TEST(CloudLibraryRules, SearchFoldsOnlyCsz)
{
    const QList<ViewerCloudProject> projects = { cloudProject(u"1"_s, u"Čebelnjak"_s),
        cloudProject(u"2"_s, u"čokolada"_s), cloudProject(u"3"_s, u"Cesta"_s),
        cloudProject(u"4"_s, u"ulica"_s), cloudProject(u"5"_s, u"Ćevapi"_s),
        cloudProject(u"6"_s, u"Šola"_s), cloudProject(u"7"_s, u"Žaga"_s) };
    struct Case
    {
        QString query;
        QStringList found;
        bool inboxCard;
    };
    // Blanks alone are no query and show everything. The part eure belongs to Neurejeno, the
    // inbox's name, so it finds the card and no project, while the word inbox finds neither.
    const Case cases[] = {
        { u"   "_s, { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s }, true },
        { u"Č"_s, { u"1"_s, u"2"_s, u"3"_s, u"4"_s }, false },
        { u"ć"_s, { u"5"_s }, false },
        { u"sola"_s, { u"6"_s }, false },
        { u" ŽAGA "_s, { u"7"_s }, false },
        { u"eure"_s, {}, true },
        { u"inbox"_s, {}, false },
    };
    for (const Case &shown : cases) {
        SCOPED_TRACE(shown.query.toStdString());
        const CloudSectionBody body = cloudSectionBody(signedIn(projects, {}, true), shown.query);
        QStringList ids = idsOf(body.shownProjects);
        // Sorted because this test asks which projects are shown; their order has a test of its
        // own.
        ids.sort();
        EXPECT_EQ(ids, shown.found);
        EXPECT_EQ(body.inboxCardShown, shown.inboxCard);
    }
    EXPECT_EQ(normalizeSearchText(u"  ČŠŽ ćđ "_s), u"csz ćđ"_s);
}

// The project d carries the lowest number, 1, and blanks around its name, yet it comes first in
// all four orders. The input lists b before a on purpose of the tie: both are Hiša with 5, so
// keeping the input order would give b first and fail.
TEST(CloudLibraryRules, TheInboxProjectLeadsEverySortAndTiesFallToTheId)
{
    const QList<ViewerCloudProject> projects = { cloudProject(u"b"_s, u"Hiša"_s, 5),
        cloudProject(u"a"_s, u"Hiša"_s, 5), cloudProject(u"c"_s, u"Atelje"_s, 9),
        cloudProject(u"d"_s, u" Neurejeno "_s, 1), cloudProject(u"e"_s, u"Vila"_s, 2) };
    struct Case
    {
        ViewerProjectSort sort;
        QStringList ids;
    };
    // Newest first gives c with 9, then a and b with 5, then e with 2. The id decides ties upwards
    // in both directions: reversing the time or the name does not turn a and b round.
    const Case cases[] = {
        { ViewerProjectSort::newestFirst, { u"d"_s, u"c"_s, u"a"_s, u"b"_s, u"e"_s } },
        { ViewerProjectSort::oldestFirst, { u"d"_s, u"e"_s, u"a"_s, u"b"_s, u"c"_s } },
        { ViewerProjectSort::nameAscending, { u"d"_s, u"c"_s, u"a"_s, u"b"_s, u"e"_s } },
        { ViewerProjectSort::nameDescending, { u"d"_s, u"e"_s, u"a"_s, u"b"_s, u"c"_s } },
    };
    for (const Case &order : cases) {
        SCOPED_TRACE(viewerProjectSortName(order.sort).toStdString());
        EXPECT_EQ(idsOf(orderedCloudProjects(order.sort, projects)), order.ids);
    }
}

TEST(CloudLibraryRules, ColumnsFollowTheWidth)
{
    struct Case
    {
        qreal width;
        int columns;
        qreal cardWidth;
    };
    // Both limits belong to the wider layout: 980 still has three columns and 640 two. Gaps of 16
    // are taken off before dividing, so 980 gives (980 - 32) / 3 = 316 and 640 gives (640 - 16) /
    // 2 = 312. A single column has no gap and takes the full width.
    const Case cases[] = { { 1120, 3, (1120 - 32) / 3.0 }, { 980, 3, (980 - 32) / 3.0 },
        { 979.9, 2, (979.9 - 16) / 2 }, { 640, 2, (640 - 16) / 2.0 }, { 639.9, 1, 639.9 },
        { 320, 1, 320 } };
    for (const Case &grid : cases) {
        SCOPED_TRACE(grid.width);
        EXPECT_EQ(cloudGridColumns(grid.width), grid.columns);
        EXPECT_DOUBLE_EQ(cloudCardWidth(grid.width), grid.cardWidth);
    }
    // The archive has a limit of its own: at 700 it already has two columns, just below it one.
    EXPECT_EQ(cloudArchiveColumns(700), 2);
    EXPECT_EQ(cloudArchiveColumns(699.9), 1);
}

TEST(CloudLibraryRules, EachBodyBlockFollowsItsOwnCondition)
{
    const QList<ViewerCloudProject> two = { cloudProject(u"1"_s, u"Hiša"_s),
        cloudProject(u"2"_s, u"Vila"_s) };

    // A failed refresh that kept the stored list: the stale notice and the issue card together.
    CloudLibrarySectionInputs stale = signedIn(two);
    stale.fromCache = true;
    // With loaded false, the stored list alone keeps the grid shown and the empty state away.
    stale.loaded = false;
    stale.loadIssue = ViewerCloudLoadIssue::unavailable;
    CloudSectionBody body = cloudSectionBody(stale, {});
    EXPECT_TRUE(body.staleNotice);
    EXPECT_TRUE(body.loadIssueCard);
    EXPECT_TRUE(body.grid);
    EXPECT_FALSE(body.emptyState);

    // While loading the issue card waits; an action's failure does not.
    stale.loading = true;
    stale.errorText = u"Projekta ni bilo mogoče odpreti."_s;
    body = cloudSectionBody(stale, {});
    EXPECT_FALSE(body.loadIssueCard);
    EXPECT_TRUE(body.loadingLine);
    EXPECT_TRUE(body.errorCard);

    // Empty only after a fresh load without anything.
    CloudLibrarySectionInputs empty = signedIn({});
    EXPECT_TRUE(cloudSectionBody(empty, {}).emptyState);
    empty.fromCache = true;
    EXPECT_FALSE(cloudSectionBody(empty, {}).emptyState);
    EXPECT_FALSE(cloudSectionBody(empty, {}).staleNotice) << "nothing is listed";

    // No match: a query, something listed, nothing shown.
    CloudLibrarySectionInputs search = signedIn(two);
    EXPECT_TRUE(cloudSectionBody(search, u"zzz"_s).noMatch);
    EXPECT_FALSE(cloudSectionBody(search, u"zzz"_s).grid);
    EXPECT_FALSE(cloudSectionBody(search, u"vil"_s).noMatch);
    // A running load holds the no-match text back, since the list may still change.
    search.loading = true;
    EXPECT_FALSE(cloudSectionBody(search, u"zzz"_s).noMatch);

    // The only unavailable project matches: its notice in the one-project form, no no-match.
    CloudLibrarySectionInputs waiting = signedIn(two);
    // An unavailable project takes part in the search although it is in neither project list, so a
    // hit on it alone is enough to prevent no-match.
    waiting.unavailableProjects = { { u"9"_s, u"Garaža"_s } };
    body = cloudSectionBody(waiting, u"gara"_s);
    EXPECT_TRUE(body.unavailableNotice);
    EXPECT_FALSE(body.noMatch);
    EXPECT_EQ(homeUnavailableProjectsText(body.shownUnavailableProjects),
        u"Projekt Garaža čaka na varno Cloud uskladitev. Ostali preverjeni projekti ostajajo na "
        "voljo."_s);
    // From two projects on, the text gives the count and the names joined by commas.
    EXPECT_EQ(homeUnavailableProjectsText({ { u"8"_s, u"A"_s }, { u"9"_s, u"B"_s } }),
        u"2 projektov (A, B) čaka na varno Cloud uskladitev. Ostali preverjeni projekti ostajajo "
        "na voljo."_s);

    // Archived projects none of which matches: present, hidden.
    const CloudLibrarySectionInputs archived = signedIn({},
        { cloudProject(u"a1"_s, u"Stara hiša"_s), cloudProject(u"a2"_s, u"Klet"_s),
            cloudProject(u"a3"_s, u"Skedenj"_s) });
    body = cloudSectionBody(archived, u"vila"_s);
    // Present tells that archived projects exist, visible that at least one passes the query.
    // Archived projects also count as something listed, so no-match appears although the active
    // list is empty.
    EXPECT_TRUE(body.archivePresent);
    EXPECT_FALSE(body.archiveVisible);
    EXPECT_TRUE(body.noMatch);
    body = cloudSectionBody(archived, {});
    EXPECT_TRUE(body.archiveVisible);
    // By name, not in the input order of Stara hiša, Klet, Skedenj.
    EXPECT_EQ(namesOf(body.shownArchivedProjects),
        QStringList({ u"Klet"_s, u"Skedenj"_s, u"Stara hiša"_s }));
}

TEST(CloudLibraryRules, CreatingDisablesEveryCardAndTheNewProjectButton)
{
    CloudLibrarySectionInputs inputs = signedIn({ cloudProject(u"1"_s, u"Hiša"_s) });
    EXPECT_TRUE(inputs.cardsEnabled());
    EXPECT_TRUE(canStartCloudCreate(inputs));
    // The marker stands where a project's id would be, because a project being created has none
    // yet. It blocks the cards and a second creation but leaves the refresh allowed.
    inputs.actingId = cloudCreateMarker();
    EXPECT_EQ(cloudCreateMarker(), u"__create__"_s);
    EXPECT_FALSE(inputs.cardsEnabled());
    EXPECT_FALSE(canStartCloudCreate(inputs));
    EXPECT_TRUE(canRefreshCloud(inputs));
    inputs.actingId.reset();
    // A bulk run goes further than a single action: it blocks the refresh too.
    inputs.bulkRunning = true;
    EXPECT_FALSE(inputs.cardsEnabled());
    EXPECT_FALSE(canRefreshCloud(inputs));
    inputs.bulkRunning = false;
    // The bulk run is over, so the stored copy alone blocks creation here, and the cards stay
    // enabled.
    inputs.fromCache = true;
    EXPECT_FALSE(canStartCloudCreate(inputs)) << "no new project from a stored copy";
    EXPECT_TRUE(inputs.cardsEnabled());
}

TEST(CloudLibraryRules, EveryLoadIssueHasItsMessageAndButton)
{
    struct Case
    {
        ViewerCloudLoadIssue issue;
        QString message;
        QString button;
    };
    const Case cases[] = {
        { ViewerCloudLoadIssue::signInRequired,
            u"Prijava ni več veljavna. Za osvežitev projektov se znova prijavi v Korvane Cloud."_s,
            u"Ponovna prijava"_s },
        { ViewerCloudLoadIssue::accountBlocked,
            u"Dostop tega računa do Korvane Clouda je blokiran. Obrni se na skrbnika."_s,
            u"Poskusi znova"_s },
        { ViewerCloudLoadIssue::unavailable,
            u"Projektov trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s,
            u"Poskusi znova"_s },
        { ViewerCloudLoadIssue::integrity,
            u"Podatkov projektov ni mogoče varno prebrati. Osveži seznam ali preveri posodobitve."_s,
            u"Poskusi znova"_s },
        { ViewerCloudLoadIssue::unexpected,
            u"Osvežitev projektov ni uspela. Poskusi znova; če se težava ponovi, preveri "
            "posodobitve Vovirovu."_s,
            u"Poskusi znova"_s },
    };
    for (const Case &expected : cases) {
        SCOPED_TRACE(viewerCloudLoadIssueName(expected.issue).toStdString());
        const CloudLoadIssueText text = cloudLoadIssueText(expected.issue);
        EXPECT_EQ(text.message, expected.message);
        EXPECT_EQ(text.button, expected.button);
        // A sign-in can help with one issue; the button of the other four tries the load again.
        EXPECT_EQ(text.signsIn, expected.issue == ViewerCloudLoadIssue::signInRequired);
        // The same issue arriving as an exception must read the same, so a failed action and the
        // issue card do not give two explanations.
        EXPECT_EQ(
            cloudLibraryError(std::make_exception_ptr(ViewerCloudLoadException(expected.issue))),
            expected.message);
    }
}

} // namespace
} // namespace korvane
