/*
 * Pins the exact texts the editor shows for numbers, exposures, sizes, orientations, dates and
 * enumerations, and the way back from a typed length to a value. The checks call free functions
 * and compare whole strings, so a changed comma, space or rounding fails here. They share no state
 * and can run in any order. Most table loops stream the input into the failure message, as the
 * line number alone would not tell which row failed.
 */
#include "workspace/editor/line_field_values.h"
#include "workspace/editor/viewer_enum_label.h"
#include "workspace/editor/workspace_text_formats.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

TEST(WorkspaceTextFormats, Numbers)
{
    // At most two decimals with trailing zeros dropped: 1.006 rounds to 1,01 and 100.5 keeps one
    // digit. The -0.004 row guards the sign, since rounding a small negative gives negative zero,
    // which must print as 0 and not -0.
    const struct
    {
        double value;
        QString text;
    } cases[] = { { 2.8, u"2,8"_s }, { 10, u"10"_s }, { 0.004, u"0"_s }, { -0.004, u"0"_s },
        { 1.25, u"1,25"_s }, { 1.006, u"1,01"_s }, { 100.5, u"100,5"_s } };
    for (const auto &item : cases) {
        EXPECT_EQ(formatNumber(item.value), item.text) << item.value;
    }
}

TEST(WorkspaceTextFormats, PlainNumbers)
{
    // Unlike formatNumber, a fraction is padded to two digits, while a whole value shows none.
    // 0.125 is exact in binary, so that row is a true tie and fixes rounding to 0,13 rather than
    // 0,12.
    EXPECT_EQ(formatPlainNumber(1250), u"1250"_s);
    EXPECT_EQ(formatPlainNumber(1250.5), u"1250,50"_s);
    EXPECT_EQ(formatPlainNumber(0.125), u"0,13"_s);
}

TEST(WorkspaceTextFormats, ExposureAndFileSize)
{
    // Below one second the text is built from the reciprocal: 1 / 0.008 = 125. Zero must be kept
    // away from that division.
    const struct
    {
        double seconds;
        QString text;
    } exposures[] = { { 0.008, u"1/125 s"_s }, { 0.5, u"1/2 s"_s }, { 1, u"1 s"_s },
        { 2.5, u"2,5 s"_s }, { 0, u"0 s"_s } };
    for (const auto &item : exposures) {
        EXPECT_EQ(formatExposure(item.seconds), item.text) << item.seconds;
    }
    // Units step at powers of 1024 and are picked before rounding: 1048575 bytes is one short of
    // the next unit, so it stays in KB and rounds up to 1024,0. In the last row 104858 bytes is a
    // tenth of a megabyte, giving 5,1.
    const struct
    {
        qint64 bytes;
        QString text;
    } sizes[] = { { 0, u"0 B"_s }, { 1023, u"1023 B"_s }, { 1024, u"1,0 KB"_s },
        { 1536, u"1,5 KB"_s }, { 1048575, u"1024,0 KB"_s }, { 1048576, u"1,0 MB"_s },
        { 5 * 1048576 + 104858, u"5,1 MB"_s } };
    for (const auto &item : sizes) {
        EXPECT_EQ(formatFileSize(item.bytes), item.text) << item.bytes;
    }
}

TEST(WorkspaceTextFormats, Orientation)
{
    // The position in the list is the EXIF value less one. Values outside 1 to 8 fall back to a
    // text with the raw number.
    const QStringList texts{ u"Ležeče"_s, u"Ležeče · zrcaljeno"_s, u"Zasukano za 180°"_s,
        u"Zasukano za 180° · zrcaljeno"_s, u"Zasukano za 90° · zrcaljeno"_s,
        u"Zasukano za 90° v desno"_s, u"Zasukano za 90° v desno · zrcaljeno"_s,
        u"Zasukano za 90° v levo"_s };
    for (int value = 1; value <= 8; ++value) {
        EXPECT_EQ(formatOrientation(value), texts[value - 1]);
    }
    EXPECT_EQ(formatOrientation(0), u"Vrednost EXIF 0"_s);
    EXPECT_EQ(formatOrientation(9), u"Vrednost EXIF 9"_s);
}

TEST(WorkspaceTextFormats, DatesInLocalTime)
{
    // Built from local wall-clock time and converted to UTC, so the expected texts hold in
    // whatever time zone the test runs; the formatters must convert back.
    const QDateTime local(QDate(2026, 3, 5), QTime(14, 7, 9));
    const Instant instant = Instant::fromDateTime(local.toUTC());
    EXPECT_EQ(formatDateTime(instant), u"05.03.2026 14:07:09"_s);
    EXPECT_EQ(formatShortTimestamp(instant), u"2026-03-05 14:07"_s);
}

TEST(ViewerEnumLabel, LabelsAndNames)
{
    EXPECT_EQ(viewerEnumLabel(MeasurementUnit::centimeter), u"Centimetri · cm"_s);
    EXPECT_EQ(viewerEnumLabel(MeasurementAuditAction::restored), u"Meritev obnovljena"_s);
    EXPECT_EQ(viewerEnumLabel(SketchLinePattern::dashed), u"Črtkana črta"_s);
    EXPECT_EQ(viewerEnumLabel(SketchMarkerKind::detail), u"Podrobnost"_s);
    EXPECT_EQ(viewerEnumLabel(SketchMarkerSymbol::photoLink), u"Povezana fotografija"_s);
    EXPECT_EQ(viewerEnumLabel(SketchLineColor::cyan), u"Sinje modra"_s);
    // Enumerations without labels give their values' names.
    EXPECT_EQ(viewerEnumLabel(MeasurementSource::manual), u"manual"_s);
    EXPECT_EQ(viewerEnumLabel(MeasurementSource::bluetooth), u"bluetooth"_s);
    EXPECT_EQ(viewerEnumLabel(MeasurementSource::ar), u"ar"_s);
    EXPECT_EQ(viewerLineColorOrder().size(), 11);
    EXPECT_EQ(viewerMarkerSymbolOrder().size(), 19);
    EXPECT_EQ(viewerMarkerSymbolOrder().last(), SketchMarkerSymbol::photoLink);
}

TEST(LineFieldValues, LengthEntry)
{
    using K = LengthEntry::Kind;
    // Blank text clears the value, and a positive finite number sets it, with comma or point.
    // Zero, negative, inf and nan give the default entry, as does 1e400, which is beyond the range
    // of a double. A unit is not stripped, so 12 mm is refused too.
    const struct
    {
        QString text;
        LengthEntry entry;
    } cases[] = {
        { u"1250,5"_s, { K::value, 1250.5 } },
        { u" 1250.5 "_s, { K::value, 1250.5 } },
        { u"3"_s, { K::value, 3 } },
        { u""_s, { K::clear, 0 } },
        { u"   "_s, { K::clear, 0 } },
        { u"abc"_s, {} },
        { u"0"_s, {} },
        { u"-5"_s, {} },
        { u"inf"_s, {} },
        { u"nan"_s, {} },
        { u"1e400"_s, {} },
        { u"12 mm"_s, {} },
    };
    for (const auto &item : cases) {
        EXPECT_EQ(parseLengthEntry(item.text), item.entry) << item.text.toStdString();
    }
}

TEST(LineFieldValues, FieldTextAndWidths)
{
    // Field text uses a decimal point and keeps one decimal even for whole values, unlike the
    // display formats.
    EXPECT_EQ(lengthFieldText(1250.0), u"1250.0"_s);
    EXPECT_EQ(lengthFieldText(1250.5), u"1250.5"_s);
    EXPECT_EQ(lengthFieldText(std::nullopt), QString());
    // A current width missing from the fixed choices is inserted in sorted place, while 3 is
    // already there and is not doubled. The label rounds to whole pixels, so 2.5 and 3 read alike.
    EXPECT_EQ(strokeWidthChoices(2.5), (QList<double>{ 1, 2, 2.5, 3, 4, 5, 6, 8 }));
    EXPECT_EQ(strokeWidthChoices(3), (QList<double>{ 1, 2, 3, 4, 5, 6, 8 }));
    EXPECT_EQ(strokeWidthLabel(2.5), u"3 px"_s);
    EXPECT_EQ(strokeWidthLabel(3), u"3 px"_s);
}

} // namespace
} // namespace korvane
