/*
 * Formats times, numbers, exposures, file sizes and image orientation as display text. Fractions
 * are rounded by formatFixed with a decimal point, which is swapped for a comma as the last step,
 * and instants are converted to local time first.
 */
#include "workspace/editor/workspace_text_formats.h"

#include "base/numbers.h"

#include <QDateTime>

#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QString withComma(QString text)
{
    return text.replace(u'.', u',');
}

QString localText(const Instant &instant, const QString &format)
{
    return instant.toDateTime().toLocalTime().toString(format);
}

} // namespace

QString formatDateTime(const Instant &instant)
{
    return localText(instant, u"dd.MM.yyyy HH:mm:ss"_s);
}

QString formatShortTimestamp(const Instant &instant)
{
    return localText(instant, u"yyyy-MM-dd HH:mm"_s);
}

QString formatNumber(double value)
{
    QString text = formatFixed(value, 2);
    // Without a point, trailing zeros belong to the integer and must stay. With one, 2.50 becomes
    // 2,5 and 3.00 becomes 3.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    if (text == u"-0"_s) {
        text = u"0"_s; // a tiny negative number rounds to plain zero
    }
    return withComma(text);
}

// Unlike formatNumber, this keeps both decimals of a fraction: 2.5 gives 2,50, while 2.0 gives 2.
QString formatPlainNumber(double value)
{
    if (std::isfinite(value) && value == std::trunc(value)) {
        return formatFixed(value, 0);
    }
    return withComma(formatFixed(value, 2));
}

QString formatExposure(double seconds)
{
    // 0.008 becomes 1/125 s. Zero skips this branch, which avoids dividing by it.
    if (seconds > 0 && seconds < 1) {
        return u"1/"_s + formatFixed(1 / seconds, 0) + u" s"_s;
    }
    return formatNumber(seconds) + u" s"_s;
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    const double kilobytes = double(bytes) / 1024;
    if (kilobytes < 1024) {
        return withComma(formatFixed(kilobytes, 1)) + u" KB"_s;
    }
    // Megabytes are the largest unit: 1536 bytes give 1,5 KB, but 2 GiB gives 2048,0 MB.
    return withComma(formatFixed(kilobytes / 1024, 1)) + u" MB"_s;
}

QString formatOrientation(qint64 value)
{
    switch (value) {
    case 1:
        return u"Ležeče"_s;
    case 2:
        return u"Ležeče · zrcaljeno"_s;
    case 3:
        return u"Zasukano za 180°"_s;
    case 4:
        return u"Zasukano za 180° · zrcaljeno"_s;
    case 5:
        return u"Zasukano za 90° · zrcaljeno"_s;
    case 6:
        return u"Zasukano za 90° v desno"_s;
    case 7:
        return u"Zasukano za 90° v desno · zrcaljeno"_s;
    case 8:
        return u"Zasukano za 90° v levo"_s;
    default:
        return u"Vrednost EXIF "_s + QString::number(value);
    }
}

} // namespace korvane
