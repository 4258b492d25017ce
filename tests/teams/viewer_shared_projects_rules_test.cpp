/*
 * Pins down the rules that turn shared project and team records into what a viewer sees: card
 * columns and widths, team groups, Slovenian labels, badges, dates, a card's context string and
 * the people offered for sharing. The tests pass plain values or records to free functions and
 * compare the results with literals, so wording, separators and order are all part of the
 * contract. No fixture is shared. Where a text depends on the local time zone, the test holds a
 * LocalZone for its own duration.
 */
#include "local_zone.h"
#include "shared_project_records.h"
#include "teams/viewer_quick_share_people.h"
#include "teams/viewer_shared_projects_rules.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace korvane::viewer_shared_projects_rules_test {

using namespace korvane::testing;

TEST(ViewerSharedCardWidth, ThreeFrom980TwoFrom640ElseOne)
{
    // Columns are 16 apart: 979 gives (979 - 16) / 2 = 481.5 and 980 gives (980 - 32) / 3 = 316,
    // while a single column takes the full width. The neighbours 639/640 and 979/980 sit on both
    // sides of the two thresholds, so a comparison that is off by one fails here.
    const std::vector<std::tuple<qreal, int, qreal>> cases{ { 979, 2, 481.5 }, { 980, 3, 316 },
        { 639, 1, 639 }, { 640, 2, 312 }, { 1300, 3, (1300 - 32) / 3.0 } };
    for (const auto &[available, columns, width] : cases) {
        SCOPED_TRACE(available);
        EXPECT_EQ(viewerSharedCardColumns(available), columns);
        EXPECT_DOUBLE_EQ(viewerSharedCardWidth(available), width);
    }
}

TEST(ViewerSharedProjectGroups, TeamsInTheOrderTheyFirstOccurAndTheFocusFilters)
{
    // The last argument drives the time orders, so newest first runs 300, 200, 100, 100. Teams
    // alternate in the input to show that a group collects projects that are not adjacent.
    const QList<ViewerTeamSharedProject> projects{
        sharedProjectOf(QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("a"),
            QStringLiteral("Alfa"), 100),
        sharedProjectOf(QStringLiteral("t2"), QStringLiteral("Jug"), QStringLiteral("b"),
            QStringLiteral("Beta"), 300),
        // The same project through a second team stands in both groups.
        sharedProjectOf(QStringLiteral("t2"), QStringLiteral("Jug"), QStringLiteral("a"),
            QStringLiteral("Alfa"), 100),
        sharedProjectOf(QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("c"),
            QStringLiteral("Čebela"), 200),
    };
    // Flattens the groups to "team:project,project" separated by spaces, so one string comparison
    // covers group order, project order and membership.
    const auto describe = [](const QList<ViewerSharedProjectGroup> &groups) {
        QStringList parts;
        for (const ViewerSharedProjectGroup &group : groups) {
            QStringList names;
            for (const ViewerTeamSharedProject &project : group.projects) {
                names.append(project.project.projectName);
            }
            parts.append(group.teamName + u':' + names.join(u','));
        }
        return parts.join(u' ');
    };
    // Projects are sorted before they are grouped: Beta (300) comes first and puts Jug ahead of
    // Sever, although Sever opens the input.
    EXPECT_EQ(
        describe(viewerSharedProjectGroups(projects, std::nullopt, ViewerProjectSort::newestFirst)),
        QStringLiteral("Jug:Beta,Alfa Sever:Čebela,Alfa"));
    // By name the two Alfa records tie, and the one from t1, which is earlier in the input, has to
    // come first for Sever to lead. Čebela sorts after Alfa inside its group.
    EXPECT_EQ(describe(viewerSharedProjectGroups(
                  projects, std::nullopt, ViewerProjectSort::nameAscending)),
        QStringLiteral("Sever:Alfa,Čebela Jug:Alfa,Beta"));
    // A focused team id drops the other groups entirely, so Alfa from t2 does not appear even
    // though t1 shares the same project.
    EXPECT_EQ(describe(viewerSharedProjectGroups(
                  projects, QStringLiteral("t1"), ViewerProjectSort::oldestFirst)),
        QStringLiteral("Sever:Alfa,Čebela"));
}

TEST(ViewerSharedTexts, ManageLabelNewsAndEmptyTexts)
{
    // A count of zero leaves out the suffix instead of showing "0 povabil".
    EXPECT_EQ(viewerTeamManageLabel(0), QStringLiteral("Ekipa in dostopi"));
    EXPECT_EQ(viewerTeamManageLabel(1), QStringLiteral("Ekipa in dostopi · 1 povabil"));
    EXPECT_EQ(
        viewerTeamInvitationsLabel(2), QStringLiteral("Povabila za tvojo ekipo: 2 · Preglej"));

    // One pending and one accepted invitation count as 1, and an overview that is not there counts
    // as 0.
    ViewerTeamOverview overview;
    overview.invitations = { pendingInvitation(QStringLiteral("A")) };
    ViewerTeamInvitation accepted = pendingInvitation(QStringLiteral("B"));
    accepted.status = ViewerTeamInvitationStatus::accepted;
    overview.invitations.append(accepted);
    EXPECT_EQ(viewerPendingInvitationCount(overview), 1);
    EXPECT_EQ(viewerPendingInvitationCount(std::nullopt), 0);

    ViewerTeamProjectNotifications news;
    EXPECT_EQ(viewerSharedNewsText(news), QString());
    // A part whose list is empty is left out together with its separator. With both present, new
    // projects come before updated ones, whatever order the lists were filled in.
    news.updatedProjects = { QStringLiteral("o/p"), QStringLiteral("o/q") };
    EXPECT_EQ(viewerSharedNewsText(news), QStringLiteral("Nove različice: 2"));
    news.newProjects = { QStringLiteral("o/r") };
    EXPECT_EQ(viewerSharedNewsText(news), QStringLiteral("Novi projekti: 1 · Nove različice: 2"));

    const QString focused = QStringLiteral("V tej ekipi trenutno nimaš dodeljenih projektov.");
    const QString none = QStringLiteral("Trenutno nimaš dodeljenih skupnih projektov.");
    const QString noTeam =
        QStringLiteral("Še nisi član ekipe. Sprejmi povabilo ali ustvari svojo ekipo.");
    // An empty text needs a known overview, nothing loading, no failure and nothing shown;
    // otherwise the result is nullopt, so a viewer is not told there are no projects before that
    // is certain. Among the texts, having no team is decided first, then whether one team is
    // focused.
    const std::vector<std::pair<ViewerSharedEmptyState, std::optional<QString>>> cases{
        { { .overviewKnown = true }, noTeam },
        { { .overviewKnown = true, .hasTeams = true }, none },
        { { .overviewKnown = true, .hasTeams = true, .teamFocused = true }, focused },
        { { .loading = true, .overviewKnown = true }, std::nullopt },
        { { .failed = true, .overviewKnown = true }, std::nullopt },
        { { .overviewKnown = false }, std::nullopt },
        { { .overviewKnown = true, .hasTeams = true, .shown = 1 }, std::nullopt },
    };
    for (const auto &[state, text] : cases) {
        EXPECT_EQ(viewerSharedEmptyText(state), text);
    }
}

TEST(ViewerSharedUnreadBadge, NewWinsOverUpdatedWhateverTheTeam)
{
    ViewerTeamSharedProject north = sharedProjectOf(
        QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("p"), QStringLiteral("P"));
    // Differs from north in the team id alone. News entries are keyed by owner and project, so
    // both records must get the same badge.
    ViewerTeamSharedProject south = north;
    south.teamId = QStringLiteral("t2");
    ViewerTeamProjectNotifications news;
    news.updatedProjects = { QStringLiteral("owner-1/p") };
    EXPECT_EQ(viewerSharedUnreadBadge(north, news), QStringLiteral("Nova različica"));
    EXPECT_EQ(viewerSharedUnreadBadge(south, news), QStringLiteral("Nova različica"));
    // The project is now in both lists, and the new assignment takes precedence over the update.
    news.newProjects = { QStringLiteral("owner-1/p") };
    EXPECT_EQ(viewerSharedUnreadBadge(north, news), QStringLiteral("Novo dodeljeno"));
    EXPECT_EQ(viewerSharedUnreadBadge(north, {}), std::nullopt);
}

TEST(ViewerSharedDates, LocalDayMonthYearHoursMinutesAndTheAccessEnd)
{
    // Ljubljana is one hour ahead of UTC on both winter dates below, so 08:07Z reads 09:07 and
    // 22:59Z reads 23:59. Without a fixed zone the expected texts would depend on the machine.
    const LocalZone zone("Europe/Ljubljana");
    ViewerTeamSharedProject project = sharedProjectOf(
        QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("p"), QStringLiteral("Hiša"));
    project.backup.projectUpdatedAt = *parseStrictIso8601(QStringLiteral("2025-03-05T08:07:00Z"));
    EXPECT_EQ(
        viewerSharedDate(project.backup.projectUpdatedAt), QStringLiteral("05.03.2025 09:07"));
    // With no expiry set, access is described as lasting until the administrator revokes it.
    EXPECT_EQ(viewerSharedAccessValidity(project), QStringLiteral("Do preklica s strani skrbnika"));
    project.accessExpiresAt = *parseStrictIso8601(QStringLiteral("2025-12-31T22:59:00Z"));
    EXPECT_EQ(viewerSharedAccessValidity(project), QStringLiteral("Do 31.12.2025 23:59"));
    // The badge becomes a third line, and without one there is no trailing line break. The access
    // end set above does not show up in the tooltip.
    EXPECT_EQ(viewerSharedCardTooltip(project, QStringLiteral("Nova različica")),
        QStringLiteral(
            "Hiša · Samo ogled\nObjavljena različica: 05.03.2025 09:07\nNova različica"));
    EXPECT_EQ(viewerSharedCardTooltip(project, std::nullopt),
        QStringLiteral("Hiša · Samo ogled\nObjavljena različica: 05.03.2025 09:07"));
}

TEST(ViewerSharedCardContext, IdentityRevisionAccessEndAndSortedArchivedPhotos)
{
    ViewerTeamSharedProject project = sharedProjectOf(
        QStringLiteral("t1"), QStringLiteral("Sever"), QStringLiteral("p"), QStringLiteral("Hiša"));
    const QString sha(64, u'a');
    // The parts are team/owner/project, revision, hash, access end and archived photos, joined by
    // colons. A missing end is written as "null" and an empty photo list leaves the final colon,
    // so the number of parts stays the same.
    EXPECT_EQ(viewerSharedCardContext(project),
        QStringLiteral("t1/owner-1/p:rev-p:") + sha + QStringLiteral(":null:"));
    // Given out of order on purpose: the ids come out as B,a,b because upper case precedes lower
    // case by character code. A sort by locale or an unsorted join would give a different string
    // for the same photos.
    project.archivedPhotoIds = { QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a") };
    project.accessExpiresAt = *parseStrictIso8601(QStringLiteral("2026-06-01T08:00:00Z"));
    EXPECT_EQ(viewerSharedCardContext(project),
        QStringLiteral("t1/owner-1/p:rev-p:") + sha
            + QStringLiteral(":2026-06-01T08:00:00.000Z:B,a,b"));
}

TEST(ViewerQuickSharePeople, NormalisesQueriesAndOffersActiveOthersInNameOrder)
{
    // Letters are lowered and lose their diacritics, a run of punctuation or spaces becomes one
    // space, and the ends are trimmed. The @ survives, so part of an e-mail address can still be
    // searched for.
    const std::vector<std::pair<const char *, const char *>> normalised{ { "Čaš", "cas" },
        { "Ćevapčiči Žan Šuštar", "cevapcici zan sustar" }, { "a.b", "a b" },
        { "  --Ana__Novak@Primer.SI!! ", "ana novak@primer si" }, { "", "" } };
    for (const auto &[text, expected] : normalised) {
        EXPECT_EQ(normalizeViewerPeopleQuery(QString::fromUtf8(text)), QString::fromUtf8(expected));
    }

    ViewerTeamAdminSnapshot snapshot;
    // Covers the asking user, an inactive member (the false argument) and a member without a name.
    // The first two must not be offered.
    snapshot.members = { memberOf(QStringLiteral("me"), QStringLiteral("jaz@x.si"),
                             QStringLiteral("Jaz")),
        memberOf(QStringLiteral("u1"), QStringLiteral("zala@x.si"), QStringLiteral("Zala")),
        memberOf(QStringLiteral("u2"), QStringLiteral("caš@x.si"), QStringLiteral("Čaš Bor")),
        memberOf(QStringLiteral("u3"), QStringLiteral("ab@x.si"), QStringLiteral("a b")),
        memberOf(
            QStringLiteral("u4"), QStringLiteral("bivsi@x.si"), QStringLiteral("Bivši"), false),
        memberOf(QStringLiteral("u5"), QStringLiteral("brez@x.si")) };
    const QList<ViewerTeamMember> offered = viewerQuickShareOffered(snapshot, QStringLiteral("me"));
    QStringList ids;
    for (const ViewerTeamMember &member : offered) {
        ids.append(member.userId);
    }
    // u5 has no name and is placed by its e-mail, between "a b" and "Čaš Bor". Č sorts as c; by
    // raw character code u2 would land after u1.
    EXPECT_EQ(ids.join(u','), QStringLiteral("u3,u5,u2,u1"));

    // Searches the offered list rather than the snapshot, the way the two functions are meant to
    // be chained. People already selected are left out.
    const auto found = [&](const char *query, const QList<QString> &selected = {}) {
        QStringList names;
        for (const ViewerTeamMember &member :
            viewerQuickShareSuggestions(offered, selected, QString::fromUtf8(query))) {
            names.append(member.userId);
        }
        return names.join(u',');
    };
    EXPECT_EQ(found("cas"), QStringLiteral("u2"));
    // The query becomes "a b" and matches the name of u3, whose e-mail contains only "ab".
    EXPECT_EQ(found("a.b"), QStringLiteral("u3"));
    EXPECT_EQ(found(""), QStringLiteral("u3,u5,u2,u1"));
    EXPECT_EQ(found("", { QStringLiteral("u5") }), QStringLiteral("u3,u2,u1"));
    EXPECT_EQ(found("brez@"), QStringLiteral("u5"));
    // Neither the user nor the inactive member can be found by typing, because offered no longer
    // holds them.
    EXPECT_EQ(found("jaz"), QString());
    EXPECT_EQ(found("bivs"), QString());

    QList<ViewerTeamMember> many;
    // Twenty matches for an empty query are cut to 12.
    for (int index = 0; index < 20; ++index) {
        many.append(
            memberOf(QStringLiteral("m%1").arg(index), QStringLiteral("m%1@x.si").arg(index)));
    }
    EXPECT_EQ(viewerQuickShareSuggestions(many, {}, QString()).size(), 12);
}

} // namespace korvane::viewer_shared_projects_rules_test
