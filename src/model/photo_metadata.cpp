/*
 * Turns the EXIF block of a JPEG into photo details, leaving a detail unset when it is missing or
 * unusable. The bytes enter at fromImageBytes, which gets the block from ExifBlock and passes it
 * to readMetadata. That function picks the tags and sends their fields through small converters
 * for text, numbers, coordinates and dates. The converters accept a null field, so absent tags
 * need no check of their own. The label methods work later, on the stored makes and models.
 */
#include "model/photo_metadata.h"

#include "base/text.h"
#include "model/exif_block.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

// EXIF tags read, by directory.
constexpr quint16 kMakeTag = 271;
constexpr quint16 kModelTag = 272;
constexpr quint16 kOrientationTag = 274;
constexpr quint16 kSoftwareTag = 305;
constexpr quint16 kDateTimeTag = 306;
constexpr quint16 kExposureTimeTag = 33434;
constexpr quint16 kFNumberTag = 33437;
constexpr quint16 kIsoSpeedTag = 34855;
constexpr quint16 kDateTimeOriginalTag = 36867;
constexpr quint16 kDateTimeDigitizedTag = 36868;
constexpr quint16 kOffsetTimeTag = 36880;
constexpr quint16 kOffsetTimeOriginalTag = 36881;
constexpr quint16 kFocalLengthTag = 37386;
constexpr quint16 kLensMakeTag = 42035;
constexpr quint16 kLensModelTag = 42036;
// GPS tags are numbered within their own directory, so these small values only make sense with
// gpsField.
constexpr quint16 kGpsLatitudeRefTag = 1;
constexpr quint16 kGpsLatitudeTag = 2;
constexpr quint16 kGpsLongitudeRefTag = 3;
constexpr quint16 kGpsLongitudeTag = 4;
constexpr quint16 kGpsAltitudeRefTag = 5;
constexpr quint16 kGpsAltitudeTag = 6;

// Longest text kept whole; longer ones keep kCutTextLength units and an ellipsis.
constexpr qsizetype kMaxTextLength = 256;
// 255 units plus the one-unit ellipsis make 256, so a cut text is no longer than the longest one
// kept whole.
constexpr qsizetype kCutTextLength = 255;

// Control characters become spaces before the trimming, so a field holding nothing but a line
// break ends up empty and counts as absent, just like a null field. The length is measured after
// that.
std::optional<QString> textOf(const ExifField *field)
{
    QString text = field ? field->text() : QString();
    for (QChar &c : text) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F) {
            c = u' ';
        }
    }
    text = trimmedText(text);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (text.size() > kMaxTextLength) {
        return cutText(text, kCutTextLength) + QChar(0x2026);
    }
    return text;
}

std::optional<qint64> integerOf(const ExifField *field)
{
    return field ? field->integer() : std::nullopt;
}

std::optional<double> realOf(const ExifField *field)
{
    const std::optional<double> value = field ? field->number() : std::nullopt;
    // Infinity and NaN count as absent, so users of the metadata need not test for them.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// Gives signed decimal degrees. With three components 48, 30 and 36 the sum is 48 + 0.5 + 0.01 =
// 48.51, and a reference equal to negativeReference makes it -48.51. With fewer than three, the
// single number is taken as degrees already.
std::optional<double> gpsCoordinate(const ExifField *value, const ExifField *reference,
    const QString &negativeReference, double limit)
{
    if (!value) {
        return std::nullopt;
    }
    std::optional<double> coordinate;
    if (value->components() < 3) {
        coordinate = value->number();
    } else {
        const std::optional<double> degrees = value->number(0);
        const std::optional<double> minutes = value->number(1);
        const std::optional<double> seconds = value->number(2);
        // One unreadable part drops the whole coordinate; counting it as zero would move the
        // position.
        if (degrees && minutes && seconds) {
            coordinate = *degrees + *minutes / 60.0 + *seconds / 3600.0;
        }
    }
    // The range is checked before the sign is applied, so a stored negative value is rejected
    // instead of being flipped by the reference.
    if (!coordinate || !std::isfinite(*coordinate) || *coordinate < 0 || *coordinate > limit) {
        return std::nullopt;
    }
    if (textOf(reference).value_or(QString()).toUpper() == negativeReference) {
        return -*coordinate;
    }
    return coordinate;
}

// Rewrites the EXIF form as ISO 8601: "2021:03:04 05:06:07" with offset "+02:00" becomes
// "2021-03-04T05:06:07+02:00".
std::optional<Instant> parseExifDate(
    const std::optional<QString> &date, const std::optional<QString> &offset)
{
    if (!date) {
        return std::nullopt;
    }
    // Only the shape is tested, so a month of 13 gets past this pattern and is left to
    // parseIso8601. There is no end anchor, so text after the seconds is ignored.
    static const QRegularExpression datePattern(
        QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"));
    static const QRegularExpression offsetPattern(QStringLiteral("^[+-]\\d{2}:\\d{2}$"));
    const QRegularExpressionMatch match = datePattern.match(*date);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString iso = QStringLiteral("%1-%2-%3T%4:%5:%6")
                      .arg(match.captured(1), match.captured(2), match.captured(3),
                          match.captured(4), match.captured(5), match.captured(6));
    // An offset of another shape is dropped and the date goes on without one.
    if (offset && offsetPattern.match(*offset).hasMatch()) {
        iso += *offset;
    }
    return parseIso8601(iso);
}

// Make "Acme" with model "ACME" gives just "Acme", while "Acme" with "X1" gives "Acme X1". If
// neither is set, the unset model is returned.
std::optional<QString> joinLabel(
    const std::optional<QString> &make, const std::optional<QString> &model)
{
    if (!make) {
        return model;
    }
    if (!model || make->compare(*model, Qt::CaseInsensitive) == 0) {
        return make;
    }
    return *make + u' ' + *model;
}

ViewerPhotoMetadata readMetadata(const ExifBlock &exif)
{
    ViewerPhotoMetadata metadata;
    // The first date that is present decides; a malformed one is not replaced by a later one.
    std::optional<QString> date = textOf(exif.exifField(kDateTimeOriginalTag));
    if (!date) {
        date = textOf(exif.exifField(kDateTimeDigitizedTag));
    }
    if (!date) {
        date = textOf(exif.mainField(kDateTimeTag));
    }
    std::optional<QString> offset = textOf(exif.exifField(kOffsetTimeOriginalTag));
    if (!offset) {
        offset = textOf(exif.exifField(kOffsetTimeTag));
    }
    metadata.capturedAt = parseExifDate(date, offset);
    metadata.cameraMake = textOf(exif.mainField(kMakeTag));
    metadata.cameraModel = textOf(exif.mainField(kModelTag));
    metadata.lensMake = textOf(exif.exifField(kLensMakeTag));
    metadata.lensModel = textOf(exif.exifField(kLensModelTag));
    metadata.software = textOf(exif.mainField(kSoftwareTag));
    metadata.latitude = gpsCoordinate(
        exif.gpsField(kGpsLatitudeTag), exif.gpsField(kGpsLatitudeRefTag), QStringLiteral("S"), 90);
    metadata.longitude = gpsCoordinate(exif.gpsField(kGpsLongitudeTag),
        exif.gpsField(kGpsLongitudeRefTag), QStringLiteral("W"), 180);
    metadata.altitudeMeters = realOf(exif.gpsField(kGpsAltitudeTag));
    // EXIF stores the altitude without a sign, and a reference of 1 means below sea level: 12.5
    // becomes -12.5. A missing reference leaves it positive.
    if (metadata.altitudeMeters && integerOf(exif.gpsField(kGpsAltitudeRefTag)) == 1) {
        metadata.altitudeMeters = -*metadata.altitudeMeters;
    }
    metadata.exposureTimeSeconds = realOf(exif.exifField(kExposureTimeTag));
    metadata.fNumber = realOf(exif.exifField(kFNumberTag));
    metadata.isoSpeed = integerOf(exif.exifField(kIsoSpeedTag));
    metadata.focalLengthMm = realOf(exif.exifField(kFocalLengthTag));
    // The orientation is passed on as read, with no range check here.
    metadata.orientation = integerOf(exif.mainField(kOrientationTag));
    return metadata;
}

} // namespace

std::optional<QString> ViewerPhotoMetadata::deviceLabel() const
{
    return joinLabel(cameraMake, cameraModel);
}

std::optional<QString> ViewerPhotoMetadata::lensLabel() const
{
    return joinLabel(lensMake, lensModel);
}

ViewerPhotoMetadata ViewerPhotoMetadata::fromImageBytes(
    QByteArrayView bytes, const QString &mediaType)
{
    // Case is ignored but the rest must match exactly, so a type followed by parameters gives
    // empty metadata. So does a JPEG for which no block is found, and callers can't tell the two
    // apart.
    if (mediaType.toLower() != u"image/jpeg") {
        return {};
    }
    const std::optional<ExifBlock> exif = ExifBlock::fromJpeg(bytes);
    return exif ? readMetadata(*exif) : ViewerPhotoMetadata{};
}

} // namespace korvane
