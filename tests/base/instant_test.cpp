/*
 * Checks the parsing of ISO 8601 text into an instant counted in microseconds since the epoch,
 * mostly by formatting the result back as UTC text. parseIso8601 takes several written forms,
 * including text without a zone, while parseStrictIso8601 demands a full date, T, time with
 * seconds and a zone. The formatter writes three fraction digits, or six where microseconds need
 * them, so the expected text also shows which precision survived.
 */
#include "base/instant.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace korvane;

TEST(InstantTest, OffsetsAreConvertedToUtc)
{
    const auto instant = parseIso8601(QStringLiteral("2024-05-01T10:30:00+02:00"));
    ASSERT_TRUE(instant.has_value());
    EXPECT_TRUE(instant->isUtc);
    EXPECT_EQ(formatIso8601Utc(*instant), QStringLiteral("2024-05-01T08:30:00.000Z"));
}

TEST(InstantTest, AcceptedFormsAndTheirUtcText)
{
    // A seventh fraction digit is rounded, not cut: .1234567 s is 123456.7 microseconds and
    // becomes .123457. A negative offset is added to reach UTC, so 08:30 at -0130 gives 10:00. The
    // 1969 row has a negative count since the epoch, where rounding toward zero would land in the
    // wrong second.
    const std::pair<const char *, const char *> cases[] = {
        { "2024-05-01T08:30:00.123456Z", "2024-05-01T08:30:00.123456Z" },
        { "2024-05-01 08:30:00Z", "2024-05-01T08:30:00.000Z" },
        { "20240501T083000z", "2024-05-01T08:30:00.000Z" },
        { "2024-05-01T08:30Z", "2024-05-01T08:30:00.000Z" },
        { "2024-05-01T08:30:00,5Z", "2024-05-01T08:30:00.500Z" },
        { "2024-05-01T08:30:00.1234567Z", "2024-05-01T08:30:00.123457Z" },
        { "2024-05-01T08:30:00-0130", "2024-05-01T10:00:00.000Z" },
        { "2024-02-29T23:59:59.999Z", "2024-02-29T23:59:59.999Z" },
        { "1969-12-31T23:59:59.500Z", "1969-12-31T23:59:59.500Z" },
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input);
        const auto instant = parseIso8601(QString::fromLatin1(input));
        // ASSERT leaves the whole test at the first text that doesn't parse, because the next line
        // dereferences the optional.
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(formatIso8601Utc(*instant), QString::fromLatin1(expected));
    }
}

TEST(InstantTest, MicrosecondsRoundTrip)
{
    const QString text = QStringLiteral("2023-11-30T23:59:59.000001Z");
    const auto instant = parseIso8601(text);
    ASSERT_TRUE(instant.has_value());
    // One microsecond past a whole second is enough to count; going through milliseconds would
    // lose it.
    EXPECT_TRUE(instant->hasMicroseconds());
    EXPECT_EQ(formatIso8601Utc(*instant), text);
}

TEST(InstantTest, TextWithoutZoneIsLocalTime)
{
    const auto local = parseIso8601(QStringLiteral("2024-05-01T10:30:00"));
    ASSERT_TRUE(local.has_value());
    EXPECT_FALSE(local->isUtc);
    // Built in the zone of the machine running the test, so the comparison holds wherever it runs.
    // Qt counts milliseconds, hence the factor of 1000.
    const QDateTime expected(QDate(2024, 5, 1), QTime(10, 30), Qt::LocalTime);
    EXPECT_EQ(local->microsecondsSinceEpoch, expected.toMSecsSinceEpoch() * 1000);
}

TEST(InstantTest, RejectedTexts)
{
    // Out-of-range parts are refused, not carried over: 30 February must not turn into 1 March,
    // nor an offset of +02:75 into +03:15. Leading blanks are not trimmed.
    const char *cases[] = {
        "",
        "2024-13-01",
        "2024-02-30T00:00:00Z",
        "2024-05-01T25:00:00Z",
        "2024-05-01T10:61Z",
        "2024-05-01X10:00",
        "yesterday",
        "2024-05-01T10:00:00+02:75",
        " 2024-05-01",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseIso8601(QString::fromLatin1(text)).has_value());
    }
}

TEST(InstantTest, StrictProfileAcceptsOnlyDateTTimeAndZone)
{
    // Nine fraction digits are the most accepted here, and they are still rounded to microseconds:
    // .123456789 gives .123457. The offset -23:59 is the largest allowed and carries 29 February
    // 23:59:59 over to 1 March 23:58:59.
    const std::pair<const char *, const char *> accepted[] = {
        { "2024-05-01T10:30:00Z", "2024-05-01T10:30:00.000Z" },
        { "2024-05-01T10:30:00.123456789+02:00", "2024-05-01T08:30:00.123457Z" },
        { "2024-02-29T23:59:59-23:59", "2024-03-01T23:58:59.000Z" },
        { "1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z" },
    };
    for (const auto &[input, expected] : accepted) {
        SCOPED_TRACE(input);
        const auto instant = parseStrictIso8601(QString::fromLatin1(input));
        ASSERT_TRUE(instant.has_value());
        EXPECT_TRUE(instant->isUtc);
        EXPECT_EQ(formatIso8601Utc(*instant), QString::fromLatin1(expected));
    }
    // Several of these are forms the lenient parser takes, such as the blank instead of T, the
    // comma, the small z and the missing seconds. Others sit just past a limit: a tenth fraction
    // digit, hour 24, second 60 (so no leap seconds), an offset of 24:00.
    const char *rejected[] = {
        "2024-05-01",
        "2024-05-01T10:30Z",
        "2024-05-01T10:30:00",
        "2024-05-01 10:30:00Z",
        "20240501T103000Z",
        "2024-05-01T10:30:00,5Z",
        "2024-05-01T10:30:00.1234567890Z",
        "2024-05-01T10:30:00+0200",
        "2024-05-01T10:30:00+02",
        "2024-05-01T10:30:00z",
        "2023-02-29T10:30:00Z",
        "2024-05-01T24:00:00Z",
        "2024-05-01T10:60:00Z",
        "2024-05-01T10:30:60Z",
        "2024-05-01T10:30:00+24:00",
        "2024-05-01T10:30:00+02:60",
        "+02024-05-01T10:30:00Z",
        " 2024-05-01T10:30:00Z",
    };
    for (const char *text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseStrictIso8601(QString::fromLatin1(text)).has_value());
    }
    // Non-ASCII digits are no digits here.
    EXPECT_FALSE(parseStrictIso8601(QString::fromUtf16(u"2024-05-01T10:30:0\u0661Z")).has_value());
}
