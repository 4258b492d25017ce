/*
 * Holds moments as microseconds since 1970 in UTC and converts them to and from the system clock,
 * QDateTime and ISO-8601 text. Reading turns the calendar fields into a day count, adds the time
 * of day, then takes off the zone's offset; writing splits the count again and turns the days back
 * into a date. The zone flag on an Instant never shifts its count, so writing always gives UTC.
 * The strict reader narrows the accepted form first and leaves the arithmetic to the lenient one.
 */
#include "base/instant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <cmath>

namespace korvane {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // The year is counted from March, so that the leap day comes last and January and February
    // belong to the year before. 2000-03-01 gives era 5 with day 0 in it, so 5 * 146097 - 719468 =
    // 11017 days.
    year -= month <= 2;
    // Division in C++ cuts toward zero; taking off 399 first makes it round down, so year -1 falls
    // in era -1 as year 399 of it.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<qint64>(dayOfEra) - 719468;
}

void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    // The exact inverse of daysFromCivil: 11017 becomes 730485, which is era 5, day 0, and so
    // 2000-03-01.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. On an era's last day, 146096, this gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a year too
    // many.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 end the March-based year, so the calendar year is one higher.
    year = static_cast<qint64>(yearOfEra) + era * 400 + (month <= 2);
}

int daysInMonth(qint64 year, int month)
{
    // The month must be 1 to 12, since it indexes the table unchecked.
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Offset of local time from UTC at a local wall-clock time, in seconds.
qint64 localOffsetSeconds(qint64 localWallMicros)
{
    const qint64 wallSeconds = localWallMicros / kMicrosPerSecond;
    // UTC serves only to split the seconds into date and time fields; the same fields are then
    // read again as system-zone time to find the offset. A time the zone cannot give counts as
    // offset 0.
    const QDateTime asUtc = QDateTime::fromSecsSinceEpoch(wallSeconds, QTimeZone::utc());
    const QDateTime local(asUtc.date(), asUtc.time(), QTimeZone::systemTimeZone());
    return local.isValid() ? local.offsetFromUtc() : 0;
}

} // namespace

Instant Instant::now()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return { static_cast<qint64>(micros), false };
}

Instant Instant::fromDateTime(const QDateTime &dateTime)
{
    // Only a QDateTime whose spec is UTC sets the flag; one with a fixed offset keeps its moment
    // but is flagged local.
    return { dateTime.toMSecsSinceEpoch() * 1000, dateTime.timeSpec() == Qt::UTC };
}

QDateTime Instant::toDateTime() const
{
    // Rounds down, not toward zero, so that moments before 1970 do not move later: -1 microsecond
    // becomes -1 millisecond, not 0.
    const qint64 millis = static_cast<qint64>(std::floor(microsecondsSinceEpoch / 1000.0));
    return isUtc ? QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc())
                 : QDateTime::fromMSecsSinceEpoch(millis);
}

std::optional<Instant> parseIso8601(const QString &text)
{
    // Groups 1 to 7 are the date, time and fraction, 8 is the whole zone and 9 to 11 its sign,
    // hours and minutes. The zone is nested in the time part, so a bare date cannot carry one. In
    // "20240131" the year gives back digits until month and day fit, leaving 2024.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qint64 year = match.captured(1).toLongLong();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    // The month is tested before daysInMonth uses it as an index. Hour 24 passes only with zero
    // minutes and seconds, and the sum below makes it midnight of the next day.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 24
        || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0))) {
        return std::nullopt;
    }
    qint64 fractionMicros = 0;
    if (const QString fraction = match.captured(7); !fraction.isEmpty()) {
        // Round to microseconds from the first seven digits; later digits cannot tip it
        // except as a tie, which the seventh digit alone already decides upward.
        QString padded = fraction.left(7).leftJustified(7, QLatin1Char('0'));
        // ".1234565" gives 123457. ".9999999" gives 1000000, a full second, which the addition
        // below carries over.
        fractionMicros = (padded.toLongLong() + 5) / 10;
    }
    qint64 micros =
        (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
            + hour * 3600 + minute * 60 + second)
            * kMicrosPerSecond
        + fractionMicros;

    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        // So far the count treats the wall time as UTC: 12:00 at two hours ahead must lose 7200
        // seconds to become 10:00 UTC.
        return Instant{ micros - localOffsetSeconds(micros) * kMicrosPerSecond, false };
    }
    // "Z" leaves the sign group empty, so the count stands as it is.
    if (!match.captured(9).isEmpty()) {
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        const int offsetHours = match.captured(10).toInt();
        const int offsetMinutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
        if (offsetMinutes > 59) {
            return std::nullopt;
        }
        micros -= sign * (offsetHours * 3600 + offsetMinutes * 60) * kMicrosPerSecond;
    }
    return Instant{ micros, true };
}

std::optional<Instant> parseStrictIso8601(const QString &text)
{
    constexpr qsizetype kMaxStrictLength = 50;
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T([0-9]{2}):[0-9]{2}:[0-9]{2}(?:\\.[0-9]{1,9})?"
                       "(?:Z|[+-]([0-9]{2}):[0-9]{2})$"));
    // Long input is turned away before the pattern runs on it.
    if (text.size() > kMaxStrictLength) {
        return std::nullopt;
    }
    const auto match = pattern.match(text);
    // The lenient reader checks the day, the minutes and seconds and the offset's minutes;
    // it allows 24:00 and any offset hour, which this profile does not.
    if (!match.hasMatch() || match.captured(1).toInt() > 23 || match.captured(2).toInt() > 23) {
        return std::nullopt;
    }
    const std::optional<Instant> parsed = parseIso8601(text);
    return parsed ? std::optional(parsed->toUtc()) : std::nullopt;
}

QString formatIso8601Utc(const Instant &instant)
{
    const qint64 micros = instant.microsecondsSinceEpoch;
    // Quotient and remainder are cut toward zero, so a negative rest borrows a day: -1 becomes day
    // -1 with 86399999999 left, which is 1969-12-31T23:59:59.999999Z.
    qint64 days = micros / kMicrosPerDay;
    qint64 rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    qint64 year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    const qint64 secondsOfDay = rest / kMicrosPerSecond;
    const qint64 fraction = rest % kMicrosPerSecond;

    QString yearText;
    if (year >= 0 && year <= 9999) {
        yearText = QString::number(year).rightJustified(4, QLatin1Char('0'));
    } else {
        // Years outside 0 to 9999 get a sign and at least six digits, so year -1 becomes
        // "-000001", a form parseIso8601 accepts.
        yearText = (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QString::number(std::llabs(year)).rightJustified(6, QLatin1Char('0'));
    }
    // 5000 microseconds are written as "005", 5 microseconds as "000005".
    const QString fractionText = fraction % 1000 != 0
        ? QString::number(fraction).rightJustified(6, QLatin1Char('0'))
        : QString::number(fraction / 1000).rightJustified(3, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(yearText)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay / 3600, 2, 10, QLatin1Char('0'))
        .arg((secondsOfDay / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay % 60, 2, 10, QLatin1Char('0'))
        .arg(fractionText);
}

} // namespace korvane
