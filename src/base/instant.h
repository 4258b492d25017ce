#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QDateTime;

namespace korvane {

// A point in time with microsecond precision and a local/UTC flag. QDateTime keeps only
// milliseconds, and record times round-trip six fraction digits.
struct Instant
{
    qint64 microsecondsSinceEpoch = 0;
    bool isUtc = false;

    // Equal when the same moment is held in the same zone flag.
    bool operator==(const Instant &) const = default;

    bool isSameMoment(const Instant &other) const
    {
        return microsecondsSinceEpoch == other.microsecondsSinceEpoch;
    }
    bool hasMicroseconds() const { return microsecondsSinceEpoch % 1000 != 0; }

    Instant toUtc() const { return { microsecondsSinceEpoch, true }; }
    Instant toLocal() const { return { microsecondsSinceEpoch, false }; }

    static Instant now();
    static Instant fromMilliseconds(qint64 milliseconds, bool utc = true)
    {
        return { milliseconds * 1000, utc };
    }
    static Instant fromDateTime(const QDateTime &dateTime);
    QDateTime toDateTime() const;
};

// Lenient ISO-8601 reader: a date, or a date and time joined by "T" or a blank; hours,
// minutes and seconds with or without colons; an optional fraction after "." or ","
// (digits past the sixth are rounded); "Z" or an offset (+HH, +HHMM, +HH:MM). A text
// without a zone is local time. Nothing is read past the end; no match gives nullopt.
std::optional<Instant> parseIso8601(const QString &text);

// The one strict profile backend answers are read with: a date, "T", hours, minutes and
// seconds with colons, an optional fraction of 1 to 9 digits and "Z" or an offset ±HH:MM, at
// most 50 characters; the day must exist, hours run to 23, minutes and seconds to 59, offsets
// to 23:59. Held in UTC; anything else gives nullopt.
std::optional<Instant> parseStrictIso8601(const QString &text);

// UTC text with three fraction digits, six when the instant carries microseconds, and "Z".
QString formatIso8601Utc(const Instant &instant);

} // namespace korvane
