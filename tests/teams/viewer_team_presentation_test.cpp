#include "base/failure.h"
#include "local_zone.h"
#include "teams/viewer_team_presentation.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace korvane::viewer_team_presentation_test {

using korvane::testing::LocalZone;

// The parsed addresses joined by " ", or the failure's text.
QString recipientsOf(const QString &typed)
{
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
    EXPECT_EQ(viewerTeamDate(*parseStrictIso8601(QStringLiteral("2025-03-05T08:07:00Z"))),
        QStringLiteral("5. 3. 2025 09:07"));
    EXPECT_EQ(viewerTeamDate(*parseStrictIso8601(QStringLiteral("2026-07-31T22:59:00Z"))),
        QStringLiteral("1. 8. 2026 00:59"));
}

} // namespace korvane::viewer_team_presentation_test
