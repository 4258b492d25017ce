/*
 * Checks the viewer settings as values and as JSON. A table of file texts goes through parseJson
 * and ViewerSettings::fromJson, which either gives settings or throws for the whole object;
 * further tests fix the rejection messages, the exact text written, and that written settings read
 * back equal. The rest covers copyWith on the settings and on the floor plan preferences, and the
 * names, labels and descriptions of the enum choices. Most expectations are built as changes to
 * the default settings.
 */
#include "shell/settings/viewer_settings.h"

#include "base/failure.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Expected values start from this object, so a changed default moves them along with it. The test
// of the written text is the one that spells the defaults out.
const ViewerSettings kDefaults;

// How one file's object reads: the settings it gives, or a rejection of the whole object.
struct ReadCase
{
    const char *name;
    // The version affects how a member is read: packageOrder is taken from versions 2 and 3 but
    // gives the default in version 1, while capturedNewestFirst is kept even from version 1. The
    // sections layout is taken from version 3 and ignored in version 2.
    const char *json;
    std::optional<ViewerSettings> expected; // none: rejected
};

// Fields not named in the changes stay at their defaults, so a row also fails when reading one
// member disturbs another.
ViewerSettings withChanges(const ViewerSettingsChanges &changes)
{
    return kDefaults.copyWith(changes);
}

// Stores the sizes as given. The clamped row therefore has to state the limits itself: 640 for a
// width of 1000 and 180 for a height of 50.
ViewerFloorPlanPreferences floorPlan(
    ViewerFloorPlanCorner corner, double width, double height, bool collapsed)
{
    return { .corner = corner, .width = width, .height = height, .collapsed = collapsed };
}

// Bad input ends in one of two ways. A wrong version, a switch that is not a boolean, or a sort
// that is not text rejects the whole object, even when other members are fine. An unknown sort
// name, an unusable refresh or export format, or a bad floor plan member only falls back to its
// own default. A null switch counts as missing.
const ReadCase kReadCases[] = {
    { "version 3 alone gives the defaults", R"({"schemaVersion":3})", kDefaults },
    { "version 4 rejects", R"({"schemaVersion":4,"compactProjectTree":true})", std::nullopt },
    { "version as text rejects", R"({"schemaVersion":"3","compactProjectTree":true})",
        std::nullopt },
    { "missing version rejects", R"({"compactProjectTree":true})", std::nullopt },
    { "version 3.0 is the number 3", R"({"schemaVersion":3.0,"compactProjectTree":true})",
        withChanges({ .compactProjectTree = true }) },
    { "refresh 15 is no choice", R"({"schemaVersion":3,"cloudRefreshSeconds":15})", kDefaults },
    { "refresh 20.0 has a fraction", R"({"schemaVersion":3,"cloudRefreshSeconds":20.0})",
        kDefaults },
    { "refresh 60", R"({"schemaVersion":3,"cloudRefreshSeconds":60})",
        withChanges({ .cloudRefreshSeconds = 60 }) },
    { "refresh as text", R"({"schemaVersion":3,"cloudRefreshSeconds":"5"})", kDefaults },
    { "auto publish as text rejects everything",
        R"({"schemaVersion":3,"autoPublishCloudEdits":"false","captureSort":"nameDescending"})",
        std::nullopt },
    { "auto publish off", R"({"schemaVersion":3,"autoPublishCloudEdits":false})",
        withChanges({ .autoPublishCloudEdits = false }) },
    { "compact tree as number rejects", R"({"schemaVersion":3,"compactProjectTree":1})",
        std::nullopt },
    { "units as text rejects", R"({"schemaVersion":3,"showMeasurementUnits":"no"})", std::nullopt },
    { "units off", R"({"schemaVersion":3,"showMeasurementUnits":false})",
        withChanges({ .showMeasurementUnits = false }) },
    { "null counts as missing", R"({"schemaVersion":3,"autoPublishCloudEdits":null})", kDefaults },
    { "package order of version 1", R"({"schemaVersion":1,"captureSort":"packageOrder"})",
        kDefaults },
    { "package order of version 2", R"({"schemaVersion":2,"captureSort":"packageOrder"})",
        withChanges({ .captureSort = ViewerCaptureSort::packageOrder }) },
    { "package order of version 3", R"({"schemaVersion":3,"captureSort":"packageOrder"})",
        withChanges({ .captureSort = ViewerCaptureSort::packageOrder }) },
    { "newest first of version 1", R"({"schemaVersion":1,"captureSort":"capturedNewestFirst"})",
        withChanges({ .captureSort = ViewerCaptureSort::capturedNewestFirst }) },
    { "unknown sort", R"({"schemaVersion":3,"captureSort":"byColour"})", kDefaults },
    { "sort as number rejects", R"({"schemaVersion":3,"captureSort":2})", std::nullopt },
    { "export format png", R"({"schemaVersion":3,"imageExportFormat":"png"})",
        withChanges({ .imageExportFormat = ViewerImageExportFormat::png }) },
    { "export format of another type", R"({"schemaVersion":3,"imageExportFormat":7})", kDefaults },
    { "sections of version 3", R"({"schemaVersion":3,"folderLayout":"sections"})",
        withChanges({ .folderLayout = ViewerFolderLayout::sections }) },
    { "sections of version 2", R"({"schemaVersion":2,"folderLayout":"sections"})", kDefaults },
    { "floor plan clamped",
        R"({"schemaVersion":3,"floorPlan":{"corner":"bottomLeft","width":1000,"height":50,"collapsed":true}})",
        withChanges(
            { .floorPlan = floorPlan(ViewerFloorPlanCorner::bottomLeft, 640, 180, true) }) },
    { "floor plan of wrong types",
        R"({"schemaVersion":3,"floorPlan":{"corner":3,"width":"300","height":null,"collapsed":1}})",
        kDefaults },
    { "floor plan fractions kept",
        R"({"schemaVersion":3,"floorPlan":{"corner":"nowhere","width":300.5,"height":200}})",
        withChanges(
            { .floorPlan = floorPlan(ViewerFloorPlanCorner::topRight, 300.5, 200, false) }) },
    { "floor plan not an object", R"({"schemaVersion":3,"floorPlan":[1,2]})", kDefaults },
};

} // namespace

TEST(ViewerSettingsTest, ReadsEachCaseOfTheFile)
{
    for (const ReadCase &testCase : kReadCases) {
        SCOPED_TRACE(testCase.name);
        // Parsed outside EXPECT_THROW, so that a failure to parse the row's text cannot pass for
        // the rejection expected from fromJson.
        const Json value = parseJson(std::string_view(testCase.json));
        if (!testCase.expected) {
            EXPECT_THROW(ViewerSettings::fromJson(value), FormatException);
            // The row has no expected settings, and dereferencing the empty optional below would
            // be undefined.
            continue;
        }
        EXPECT_EQ(ViewerSettings::fromJson(value), *testCase.expected);
    }
}

TEST(ViewerSettingsTest, RejectionsSayWhy)
{
    const auto messageOf = [](const char *json) {
        try {
            ViewerSettings::fromJson(parseJson(std::string_view(json)));
        } catch (const FormatException &failure) {
            return failure.message();
        }
        // Reached when nothing was thrown. The empty text equals neither expected message, so
        // accepted input fails the check.
        return QString();
    };
    EXPECT_EQ(messageOf(R"({"schemaVersion":4})"), u"Unsupported Viewer settings version."_s);
    // An array is valid JSON, so this refusal is about the shape of the value and comes before any
    // version could be looked up.
    EXPECT_EQ(messageOf("[]"), u"Viewer settings are invalid."_s);
}

TEST(ViewerSettingsTest, WritesEveryMemberInOrderWithFractionsOnTheFloorPlan)
{
    // Compared as text, so the order of members and the form of numbers count. The floor plan
    // sizes carry a fraction (320.0) but the refresh must not: read back as 10.0 it would not be
    // accepted as a choice, as the row with 20.0 shows.
    EXPECT_EQ(writeJson(kDefaults.toJson()),
        R"({"schemaVersion":3,"captureSort":"nameAscending","autoPublishCloudEdits":true,)"
        R"("cloudRefreshSeconds":10,"compactProjectTree":false,"showMeasurementUnits":true,)"
        R"("imageExportFormat":"jpg","folderLayout":"cards","floorPlan":{"corner":"topRight",)"
        R"("width":320.0,"height":250.0,"collapsed":false}})");
}

TEST(ViewerSettingsTest, WhatIsWrittenReadsBackTheSame)
{
    // Every member differs from its default, so one lost in writing or reading would come back as
    // the default and break the equality. A new member needs a non-default value here too. The
    // values must also be ones that reading accepts: a refresh of 15 would return as 10. The width
    // 221.25 is exact in binary, so comparing doubles is sound.
    const ViewerSettings changed =
        kDefaults.copyWith({ .captureSort = ViewerCaptureSort::nameDescending,
            .autoPublishCloudEdits = false,
            .cloudRefreshSeconds = 5,
            .compactProjectTree = true,
            .showMeasurementUnits = false,
            .imageExportFormat = ViewerImageExportFormat::png,
            .folderLayout = ViewerFolderLayout::sections,
            .floorPlan = floorPlan(ViewerFloorPlanCorner::bottomRight, 221.25, 639, true) });
    EXPECT_EQ(ViewerSettings::fromJson(parseJson(writeJson(changed.toJson()))), changed);
}

TEST(ViewerSettingsTest, CopyReplacesOnlyTheGivenFieldsAndChecksNothing)
{
    // Limits belong to reading, not to copying: the 7 is kept as given, and the interval follows
    // from it.
    const ViewerSettings copy = kDefaults.copyWith({ .cloudRefreshSeconds = 7 });
    EXPECT_EQ(copy.cloudRefreshSeconds, 7);
    EXPECT_EQ(copy.cloudRefreshInterval(), std::chrono::seconds(7));
    // Putting the one changed field back to its default of 10 must give the defaults again, which
    // shows that the first copy left the other fields alone.
    EXPECT_EQ(copy.copyWith({ .cloudRefreshSeconds = 10 }), kDefaults);
}

TEST(ViewerSettingsTest, ChoicesHaveNamesLabelsAndDescriptions)
{
    struct Choice
    {
        ViewerCaptureSort sort;
        // The name is the word stored in the settings file, so changing it would stop saved files
        // from being understood. The label is the Slovenian text for display and is not written to
        // the file.
        QString name, label;
    };
    const Choice sorts[] = {
        { ViewerCaptureSort::packageOrder, u"packageOrder"_s, u"Struktura projekta"_s },
        { ViewerCaptureSort::capturedNewestFirst, u"capturedNewestFirst"_s,
            u"Čas zajema · najnovejše najprej"_s },
        { ViewerCaptureSort::capturedOldestFirst, u"capturedOldestFirst"_s,
            u"Čas zajema · najstarejše najprej"_s },
        { ViewerCaptureSort::nameAscending, u"nameAscending"_s, u"Ime · A–Ž"_s },
        { ViewerCaptureSort::nameDescending, u"nameDescending"_s, u"Ime · Ž–A"_s },
    };
    for (const Choice &choice : sorts) {
        SCOPED_TRACE(choice.name.toStdString());
        EXPECT_EQ(viewerEnumName(choice.sort), choice.name);
        EXPECT_EQ(viewerCaptureSortLabel(choice.sort), choice.label);
        // Looks the name up again, so each sort has to survive the way to text and back.
        EXPECT_EQ(viewerEnumFromName<ViewerCaptureSort>(choice.name), choice.sort);
    }
    EXPECT_EQ(viewerImageExportFormatLabel(ViewerImageExportFormat::png), u"PNG · brez izgub"_s);
    EXPECT_EQ(
        viewerImageExportFormatLabel(ViewerImageExportFormat::jpg), u"JPG · manjša datoteka"_s);
    // A description joins the enum's type name and the value's name with a dot, unlike the bare
    // name that goes into the file.
    EXPECT_EQ(viewerEnumDescription(ViewerCaptureSort::nameAscending),
        u"ViewerCaptureSort.nameAscending"_s);
    EXPECT_EQ(
        viewerEnumDescription(ViewerImageExportFormat::png), u"ViewerImageExportFormat.png"_s);
    EXPECT_EQ(
        viewerEnumDescription(ViewerFolderLayout::sections), u"ViewerFolderLayout.sections"_s);
    EXPECT_EQ(viewerEnumDescription(ViewerFloorPlanCorner::bottomLeft),
        u"ViewerFloorPlanCorner.bottomLeft"_s);
    // Names are matched exactly.
    EXPECT_EQ(viewerEnumFromName<ViewerFolderLayout>(u"Cards"_s), std::nullopt);
    EXPECT_EQ(
        viewerEnumFromName<ViewerFloorPlanCorner>(u"topLeft"_s), ViewerFloorPlanCorner::topLeft);
}

TEST(ViewerSettingsTest, FloorPlanCopyChangesOnlyTheGivenFieldsAndKeepsSizesAsGiven)
{
    // Differs from the default floor plan in all four fields, so a copy that started from the
    // defaults instead of this object would be noticed.
    const ViewerFloorPlanPreferences base =
        floorPlan(ViewerFloorPlanCorner::bottomLeft, 300, 200, true);
    struct CopyCase
    {
        const char *name;
        // A field left out keeps the base's value. That is different from giving false: the
        // "expanding" row sets collapsed to false explicitly and must change it.
        ViewerFloorPlanPreferences::Changes changes;
        ViewerFloorPlanPreferences expected;
    };
    // Sizes are clamped when a file is read, not here, so 100 and 2000 come through unchanged. The
    // "all four" row fills the changes by position and so depends on the declared order of corner,
    // width, height and collapsed.
    const CopyCase cases[] = {
        { "nothing given keeps all", {}, base },
        { "corner", { .corner = ViewerFloorPlanCorner::topRight },
            floorPlan(ViewerFloorPlanCorner::topRight, 300, 200, true) },
        { "width only", { .width = 410.5 },
            floorPlan(ViewerFloorPlanCorner::bottomLeft, 410.5, 200, true) },
        { "height only", { .height = 600 },
            floorPlan(ViewerFloorPlanCorner::bottomLeft, 300, 600, true) },
        { "expanding keeps the size", { .collapsed = false },
            floorPlan(ViewerFloorPlanCorner::bottomLeft, 300, 200, false) },
        { "sizes out of bounds are not clamped", { .width = 100, .height = 2000 },
            floorPlan(ViewerFloorPlanCorner::bottomLeft, 100, 2000, true) },
        { "all four", { ViewerFloorPlanCorner::topLeft, 220, 180, false },
            floorPlan(ViewerFloorPlanCorner::topLeft, 220, 180, false) },
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.copyWith(c.changes), c.expected);
    }
}
