/*
 * Builds small EXIF blocks in memory, wraps them in a JPEG and checks what
 * ViewerPhotoMetadata::fromImageBytes reads from them. ExifWriter makes the fields, and its tiff()
 * takes them as three lists: the main directory, the EXIF directory and the GPS directory. The
 * bytes then go through jpegWithExif or, for blocks that are broken on purpose, jpegWithApp1. The
 * tests cover both byte orders, the fallbacks between date fields, the cleaning of texts, and
 * damaged input, which has to give empty metadata and not a failure.
 */
#include "model/photo_metadata.h"

#include "support/exif_writer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Field = testing::ExifFieldSpec;
using testing::ExifWriter;
using testing::jpegWithApp1;
using testing::jpegWithExif;

TEST(PhotoMetadata, ReadsEveryFieldInBothByteOrders)
{
    // The same fields are written in both byte orders, so a number read with the wrong order shows
    // up as a wrong value in one of the two passes.
    for (bool big : { false, true }) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const ExifWriter w(big);
        const std::string tiff = w.tiff({ w.ascii(271, "Canon"), w.ascii(272, "Canon EOS R6"),
                                            w.shortValue(274, 6), w.ascii(305, "Firmware 1.2") },
            { w.rationals(33434, { { 1, 250 } }), w.rationals(33437, { { 28, 10 } }),
                w.shortValue(34855, 400), w.ascii(36867, "2024:05:17 14:03:22"),
                w.ascii(36881, "+02:00"), w.rationals(37386, { { 35, 1 } }),
                w.ascii(42035, "Canon"), w.ascii(42036, "RF 35mm") },
            { w.ascii(1, "N"), w.rationals(2, { { 46, 1 }, { 3, 1 }, { 2502, 100 } }),
                w.ascii(3, "w"), w.rationals(4, { { 14, 1 }, { 30, 1 }, { 0, 1 } }),
                w.byteValue(5, 1), w.rationals(6, { { 125, 10 } }) });
        // The media type is given in upper case here and must still be taken as JPEG.
        const ViewerPhotoMetadata m =
            ViewerPhotoMetadata::fromImageBytes(jpegWithExif(tiff), QStringLiteral("IMAGE/JPEG"));
        // Make and model are joined as they stand, even though the model already begins with the
        // make.
        EXPECT_EQ(m.deviceLabel(), QStringLiteral("Canon Canon EOS R6"));
        EXPECT_EQ(m.lensLabel(), QStringLiteral("Canon RF 35mm"));
        EXPECT_EQ(m.software, QStringLiteral("Firmware 1.2"));
        EXPECT_EQ(m.orientation, 6);
        EXPECT_EQ(m.isoSpeed, 400);
        // Rationals are divided out: 1/250 is 0.004 s and 28/10 is f/2.8.
        EXPECT_DOUBLE_EQ(*m.exposureTimeSeconds, 0.004);
        EXPECT_DOUBLE_EQ(*m.fNumber, 2.8);
        EXPECT_DOUBLE_EQ(*m.focalLengthMm, 35.0);
        // Degrees, minutes and seconds are added up: 46 + 3/60 + 25.02/3600 = 46.05695. The
        // longitude is 14 + 30/60 = 14.5, negative because its reference is west, here written as
        // a lower-case w.
        EXPECT_NEAR(*m.latitude, 46.056950, 1e-6);
        EXPECT_DOUBLE_EQ(*m.longitude, -14.5);
        // The altitude reference byte 1 means below sea level, so 125/10 becomes -12.5.
        EXPECT_DOUBLE_EQ(*m.altitudeMeters, -12.5);
        ASSERT_TRUE(m.capturedAt);
        // 14:03:22 at +02:00 is 12:03:22 UTC.
        EXPECT_EQ(m.capturedAt->toDateTime().toUTC(),
            QDateTime(QDate(2024, 5, 17), QTime(12, 3, 22), Qt::UTC));
    }
}

TEST(PhotoMetadata, GpsReferencesAndLimits)
{
    const ExifWriter w;
    // A latitude may come as three rationals or as one holding decimal degrees (455/10 = 45.5). A
    // value past 90, a zero denominator or a text in place of rationals drops the latitude alone.
    const struct
    {
        const char *name;
        std::vector<Field> gps;
        std::optional<double> latitude;
    } cases[] = {
        { "south_lower_case",
            { w.ascii(1, "s"), w.rationals(2, { { 46, 1 }, { 3, 1 }, { 2502, 100 } }) },
            -46.05695 },
        { "single_real", { w.ascii(1, "N"), w.rationals(2, { { 455, 10 } }) }, 45.5 },
        { "past_ninety", { w.ascii(1, "N"), w.rationals(2, { { 91, 1 }, { 0, 1 }, { 0, 1 } }) },
            std::nullopt },
        { "zero_denominator", { w.rationals(2, { { 46, 0 }, { 0, 1 }, { 0, 1 } }) }, std::nullopt },
        { "text_value", { w.ascii(2, "46.1") }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tiff = w.tiff({ w.ascii(271, "Make") }, {}, c.gps);
        const ViewerPhotoMetadata m =
            ViewerPhotoMetadata::fromImageBytes(jpegWithExif(tiff), QStringLiteral("image/jpeg"));
        EXPECT_EQ(m.cameraMake, QStringLiteral("Make")); // the other fields are still read
        // Stops the test on a mismatch, since the latitude is dereferenced below.
        ASSERT_EQ(m.latitude.has_value(), c.latitude.has_value());
        if (c.latitude) {
            EXPECT_NEAR(*m.latitude, *c.latitude, 1e-6);
        }
    }
}

TEST(PhotoMetadata, Dates)
{
    const ExifWriter w;
    // Built without a time zone, so it is in the local time of the machine. Dates without a usable
    // offset are expected to be read the same way, which lets the test pass in any zone.
    const QDateTime local(QDate(2024, 5, 17), QTime(14, 3, 22));
    // The capture time comes from 36867, then 36868, then 306 in the main directory. A blank value
    // falls through to the next field, but a filled one that cannot be parsed ends the search, so
    // the hyphenated date gives nothing although 36868 is valid. The offset comes from 36881, else
    // 36880: 14:03:22 at -01:30 is 15:33:22 UTC. An offset without two hour digits is ignored and
    // the time taken as local. Fractions of a second are dropped.
    const struct
    {
        const char *name;
        std::vector<Field> exif;
        std::vector<Field> main;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "offset", { w.ascii(36867, "2024:05:17 14:03:22.120"), w.ascii(36881, "+02:00") }, {},
            QDateTime(QDate(2024, 5, 17), QTime(12, 3, 22), Qt::UTC) },
        { "offset_time_fallback",
            { w.ascii(36867, "2024:05:17T14:03:22"), w.ascii(36880, "-01:30") }, {},
            QDateTime(QDate(2024, 5, 17), QTime(15, 33, 22), Qt::UTC) },
        { "short_offset_dropped",
            { w.ascii(36867, "2024:05:17 14:03:22"), w.ascii(36881, "+2:00") }, {}, local },
        { "hyphens_not_replaced",
            { w.ascii(36867, "2024-05-17 14:03:22"), w.ascii(36868, "2024:05:17 14:03:22") }, {},
            std::nullopt },
        { "blank_falls_through", { w.ascii(36867, "   "), w.ascii(36868, "2024:05:17 14:03:22") },
            {}, local },
        { "main_date_time", {}, { w.ascii(306, "2024:05:17 14:03:22") }, local },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case is const, so its list is copied before the make is added. With the make, the
        // main directory has an entry in every case.
        std::vector<Field> main = c.main;
        main.push_back(w.ascii(271, "Make"));
        const std::string tiff = w.tiff(main, c.exif, {});
        const ViewerPhotoMetadata m =
            ViewerPhotoMetadata::fromImageBytes(jpegWithExif(tiff), QStringLiteral("image/jpeg"));
        ASSERT_EQ(m.capturedAt.has_value(), c.expected.has_value());
        if (c.expected) {
            // Milliseconds since the epoch compare the moments themselves, whatever zone either
            // value carries.
            EXPECT_EQ(
                m.capturedAt->toDateTime().toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch());
        }
    }
}

TEST(PhotoMetadata, TextsAreCleanedAndCut)
{
    const ExifWriter w;
    // 300 characters are over the limit of 256, so 255 are kept and an ellipsis takes the last
    // place.
    const std::string longMake(300, 'M');
    const std::string tiff = w.tiff(
        { w.ascii(271, longMake), w.ascii(272, "\x01\x02\x1f\x7f"), w.ascii(305, " Soft\tware ") },
        { w.ascii(42035, "SONY"), w.ascii(42036, "sony") }, {});
    const ViewerPhotoMetadata m =
        ViewerPhotoMetadata::fromImageBytes(jpegWithExif(tiff), QStringLiteral("image/jpeg"));
    ASSERT_TRUE(m.cameraMake);
    EXPECT_EQ(m.cameraMake->size(), 256);
    EXPECT_EQ(*m.cameraMake, QString(255, u'M') + QChar(0x2026));
    // A text made of control characters alone is empty after cleaning and counts as absent. That
    // is why the device label below is the make by itself.
    EXPECT_FALSE(m.cameraModel);
    // The tab inside the text becomes a space, and the blanks at both ends are trimmed.
    EXPECT_EQ(m.software, QStringLiteral("Soft ware"));
    // Lens make and model differ in case alone, so the name is shown once.
    EXPECT_EQ(m.lensLabel(), QStringLiteral("SONY"));
    EXPECT_EQ(m.deviceLabel(), *m.cameraMake);

    // Exactly 256 characters still fit and stay uncut, without an ellipsis.
    const std::string exact(256, 'x');
    const ViewerPhotoMetadata whole = ViewerPhotoMetadata::fromImageBytes(
        jpegWithExif(w.tiff({ w.ascii(271, exact) }, {}, {})), QStringLiteral("image/jpeg"));
    EXPECT_EQ(whole.cameraMake, QString::fromStdString(exact));
}

TEST(PhotoMetadata, DamagedOrMissingBlocksGiveEmptyMetadata)
{
    const ExifWriter w;
    const std::string tiff = w.tiff(
        { w.ascii(271, "Canon Camera Make") }, { w.shortValue(34855, 100) }, { w.ascii(1, "N") });
    const QByteArray valid = jpegWithExif(tiff);
    // Shows that the uncut file does give metadata; otherwise the empty results below would prove
    // nothing.
    ASSERT_FALSE(
        ViewerPhotoMetadata::fromImageBytes(valid, QStringLiteral("image/jpeg")).isEmpty());
    // The media type decides whether the bytes are searched: the same JPEG declared as PNG gives
    // nothing.
    EXPECT_TRUE(ViewerPhotoMetadata::fromImageBytes(valid, QStringLiteral("image/png")).isEmpty());

    std::vector<std::pair<std::string, QByteArray>> cases;
    // The length is passed explicitly because the bytes contain a NUL, which would end a plain C
    // string early.
    cases.push_back({ "no_exif", QByteArray("\xFF\xD8\xFF\xDA\x00\x02\xFF\xD9", 8) });
    cases.push_back({ "empty", QByteArray() });
    cases.push_back(
        { "garbage_app1", jpegWithApp1(std::string("Exif\0\0", 6) + std::string(40, '\xAB')) });
    // Replaces the two byte order characters with XX and leaves the rest of the block intact.
    cases.push_back({ "bad_order", jpegWithApp1(std::string("Exif\0\0XX", 8) + tiff.substr(2)) });
    // Every cut of the block: offsets then point past its end.
    for (size_t cut = 0; cut < tiff.size(); cut += 3) {
        cases.push_back({ "cut_" + std::to_string(cut), jpegWithExif(tiff.substr(0, cut)) });
    }
    // Every cut of the whole file, including cuts inside segment lengths.
    for (qsizetype cut = 0; cut < valid.size(); cut += 5) {
        cases.push_back({ "file_cut_" + std::to_string(cut), valid.left(cut) });
    }
    std::string badPointer = tiff;
    // Index 30: 8 bytes of TIFF header, 2 of entry count, 12 for the make's entry, then 8 into the
    // next entry, where its value is held.
    badPointer[8 + 2 + 12 + 8] = '\xF0'; // the EXIF pointer's offset
    cases.push_back({ "bad_exif_pointer", jpegWithExif(badPointer) });
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        const ViewerPhotoMetadata m =
            ViewerPhotoMetadata::fromImageBytes(bytes, QStringLiteral("image/jpeg"));
        if (name.rfind("cut_", 0) == 0 || name.rfind("file_cut_", 0) == 0) {
            // A cut block is either unreadable as a whole or complete enough to read.
            EXPECT_TRUE(m.isEmpty() || m.cameraMake) << name;
        } else {
            // One bad pointer empties the whole result, including the make, which lies in the main
            // directory and is itself undamaged.
            EXPECT_TRUE(m.isEmpty());
        }
    }
}

} // namespace
} // namespace korvane
