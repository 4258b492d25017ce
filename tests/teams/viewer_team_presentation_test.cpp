/*
 * Checks the Slovenian texts that present viewer teams, and the parsing of typed recipient
 * addresses. The tests with more than two inputs loop over a table of input and exact expected
 * text, so a change of wording must be made here as well. Two helpers serve the recipient test:
 * one builds long address lists, the other turns success or failure into one string that can be
 * compared. Time comes in as fixed instants, so no result depends on when the tests run.
 */
#include "base/failure.h"
#include "local_zone.h"
#include "teams/viewer_team_invitation.h"
#include "teams/viewer_team_presentation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace korvane::viewer_team_presentation_test {

using korvane::testing::LocalZone;

// The parsed addresses joined by " ", or the failure's text.
QString recipientsOf(const QString &typed)
{
    // Only FormatException is turned into text; an exception of another type leaves the helper and
    // fails the running test.
    try {
        return QStringList(parseViewerTeamRecipients(typed)).join(u' ');
    } catch (const FormatException &failure) {
        return failure.message();
    }
}

QString addresses(int count, const char *separator = ",")
{
    QStringList list;
    for (int index = 1; index <= count; ++index) {
        list.append(QStringLiteral("oseba%1@primer.si").arg(index));
    }
    return list.join(QString::fromLatin1(separator));
}

TEST(ParseViewerTeamRecipients, SplitsNormalisesAndLimits)
{
    const QString checkAll = QStringLiteral("Preveri vse e-poštne naslove.");
    const QString atMostTwenty = QStringLiteral("Naenkrat lahko povabiš največ 20 oseb.");
    const QString none = QStringLiteral("Vpiši vsaj en e-poštni naslov.");
    // The limit counts distinct addresses: twenty plus a second oseba3 still pass, while
    // twenty-one do not. With twenty-one and a malformed one behind them, the limit message wins.
    // Letter case is folded before duplicates are dropped, and a no-break space separates like a
    // plain one. The long address has 4 + 251 = 255 characters. Separators alone give the same
    // message as no text at all.
    const std::vector<std::pair<QString, QString>> cases{
        { QStringLiteral("ANA@Primer.si, ana@primer.si;bor@primer.si"),
            QStringLiteral("ana@primer.si bor@primer.si") },
        { QStringLiteral(" ana@primer.si\n\tbor@primer.si "),
            QStringLiteral("ana@primer.si bor@primer.si") },
        { addresses(20) + QStringLiteral(";oseba3@primer.si"), addresses(20, " ") },
        { addresses(21), atMostTwenty },
        { addresses(21) + QStringLiteral(",brez-afne"), atMostTwenty },
        { QStringLiteral("ana@primer.si, brez-afne"), checkAll },
        { QStringLiteral("ana@primer"), checkAll },
        { QStringLiteral("ana@@primer.si"), checkAll },
        { QStringLiteral("ana\x01@primer.si"), checkAll },
        { QStringLiteral("ana\x7f@primer.si"), checkAll },
        { QStringLiteral("ana@primer.si\u00a0bor@primer.si"),
            QStringLiteral("ana@primer.si bor@primer.si") },
        { QStringLiteral("a@b.") + QString(251, u'c'), checkAll },
        { QStringLiteral(" ,; ;, "), none },
        { QString(), none },
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(recipientsOf(typed), expected);
    }
}

TEST(ViewerTeamDate, WritesLocalDayMonthYearAndTime)
{
    const LocalZone ljubljana("Europe/Ljubljana");
    // Ljubljana is one hour ahead of UTC in March, so 08:07 becomes 09:07. Day and month have no
    // leading zero, but the hour does.
    EXPECT_EQ(viewerTeamDate(*parseStrictIso8601(QStringLiteral("2025-03-05T08:07:00Z"))),
        QStringLiteral("5. 3. 2025 09:07"));
    // Summer time adds two hours, which carries 22:59 on 31 July over into the next day and month.
    EXPECT_EQ(viewerTeamDate(*parseStrictIso8601(QStringLiteral("2026-07-31T22:59:00Z"))),
        QStringLiteral("1. 8. 2026 00:59"));
}

TEST(ViewerTeamProjectCount, TakesTheNounOfTheLastTwoDigits)
{
    // The last digit alone is not enough: 101 ends in 01 and takes the noun of 1, but 111 ends in
    // 11 and takes "projektov", as 12 does.
    const std::vector<std::pair<qint64, const char *>> cases{ { 0, "0 projektov" },
        { 1, "1 projekt" }, { 2, "2 projekta" }, { 3, "3 projekti" }, { 4, "4 projekti" },
        { 5, "5 projektov" }, { 12, "12 projektov" }, { 101, "101 projekt" },
        { 102, "102 projekta" }, { 111, "111 projektov" } };
    for (const auto &[count, text] : cases) {
        EXPECT_EQ(viewerTeamProjectCount(count), QString::fromUtf8(text)) << count;
    }
}

TEST(ViewerTeamInvitationStatusLabel, PendingLapsesWhenItsExpiryPasses)
{
    const Instant now = *parseStrictIso8601(QStringLiteral("2026-03-10T11:00:00Z"));
    const Instant ahead = *parseStrictIso8601(QStringLiteral("2026-03-10T11:00:01Z"));
    // Equal to now on purpose: an invitation has already lapsed at the very moment of its expiry,
    // not just after it.
    const Instant passed = *parseStrictIso8601(QStringLiteral("2026-03-10T11:00:00Z"));
    using Status = ViewerTeamInvitationStatus;
    // Time matters only to the pending rows here. An expired status reads "Poteklo" even though
    // its expiry is still one second ahead.
    const std::vector<std::tuple<Status, Instant, const char *>> cases{ { Status::pending, ahead,
                                                                            "Vabljen" },
        { Status::pending, passed, "Poteklo" }, { Status::accepted, ahead, "Sprejeto" },
        { Status::revoked, ahead, "Preklicano" }, { Status::expired, ahead, "Poteklo" } };
    for (const auto &[status, expiresAt, label] : cases) {
        ViewerTeamInvitation invitation;
        invitation.status = status;
        invitation.expiresAt = expiresAt;
        EXPECT_EQ(viewerTeamInvitationStatusLabel(invitation, now), QString::fromUtf8(label));
    }
}

TEST(ViewerTeamEmailStatusText, OneTextPerStatus)
{
    using Status = ViewerTeamEmailStatus;
    // The wording keeps doubt visible: "sent" promises only that the mail server took the message,
    // and "uncertain" tells the reader not to send again.
    const std::vector<std::pair<Status, const char *>> cases{ { Status::notSent,
                                                                  "E-pošta še ni poslana." },
        { Status::sending, "Pošiljanje je v obdelavi. Osveži stanje čez nekaj trenutkov." },
        { Status::sent, "Poštni strežnik je povabilo sprejel; prejem v nabiralnik še ni potrjen." },
        { Status::uncertain,
            "Izid pošiljanja ni potrjen. Preveri prejem pri uporabniku; povabila ne pošiljaj "
            "znova." },
        { Status::failed, "E-pošta ni bila poslana." } };
    for (const auto &[status, text] : cases) {
        EXPECT_EQ(viewerTeamEmailStatusText(status), QString::fromUtf8(text));
    }
}

TEST(ViewerTeamRoleLabel, OneNamePerRole)
{
    const std::vector<std::pair<ViewerTeamRole, const char *>> cases{ { ViewerTeamRole::owner,
                                                                          "Lastnik" },
        { ViewerTeamRole::admin, "Skrbnik" }, { ViewerTeamRole::member, "Član" } };
    for (const auto &[role, text] : cases) {
        EXPECT_EQ(viewerTeamRoleLabel(role), QString::fromUtf8(text));
    }
}

} // namespace korvane::viewer_team_presentation_test
