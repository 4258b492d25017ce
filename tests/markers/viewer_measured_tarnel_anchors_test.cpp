/*
 * Checks which plan markers count as measured, given the captures of a project and the survey
 * stored in a marker. The helpers build a valid capture, line, reading or marker "m", and most
 * cases then spoil one part of it. Two routes lead to a measured marker: an entered line on a
 * photo linked to it, or a usable width or height reading in its survey. The table runs both
 * routes through viewerMeasuredTarnelAnchorIds; the plain tests after it compare a reading with
 * the line it names and try plans that give nothing.
 */
#include "markers/viewer_tarnel_anchor_photos.h"

#include "model/korvane_capture.h"
#include "model/viewer_tarnel_door_plan.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace viewer_measured_tarnel_anchors_test {
namespace {

const QString kPlan = QStringLiteral("plan");

// The document is created for the capture's own id, since a document of another capture
// disqualifies the photo.
KorvaneCapture capture(const QString &id, KorvaneCaptureKind kind = KorvaneCaptureKind::photo,
    const QString &projectId = QStringLiteral("project-1"))
{
    KorvaneCapture result;
    result.id = id;
    result.projectId = projectId;
    result.kind = kind;
    result.document = MeasurementDocument::createEmpty(id, Instant{});
    return result;
}

// The defaults give a line that counts as entered. Passing std::nullopt as the value makes it
// pending, and withSource = false leaves the source unset; either one stops the line from
// measuring the marker.
MeasurementLine line(const char *id, std::optional<double> valueMm = 1200, bool withUnit = true,
    bool withSource = true)
{
    MeasurementLine result;
    result.id = QString::fromUtf8(id);
    result.start = { 0.1, 0.1 };
    result.end = { 0.9, 0.1 };
    result.valueMm = valueMm;
    if (withUnit) {
        result.displayUnit = MeasurementUnit::millimeter;
    }
    if (withSource) {
        result.source = MeasurementSource::manual;
    }
    return result;
}

// A photo placed on the plan at marker "m".
KorvaneCapture linkedPhoto(const char *id, std::vector<MeasurementLine> lines = {})
{
    KorvaneCapture photo = capture(QString::fromUtf8(id));
    // This link to plan and marker is what lets the photo's lines count for "m"; a plain capture()
    // has none.
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ kPlan, { 0.5, 0.5 }, QStringLiteral("m"), std::nullopt };
    photo.document.lines = std::move(lines);
    return photo;
}

Json reading(const char *id, Json valueMm, Json extra = Json::object())
{
    Json result{ { "id", id }, { "valueMm", std::move(valueMm) } };
    result.update(extra);
    return result;
}

ViewerTarnelDoor marker(const char *kind, Json survey = nullptr)
{
    Json json{ { "id", "m" }, { "label", "M" }, { "kind", kind }, { "x", 0.5 }, { "y", 0.5 } };
    // A null survey leaves the key out altogether; otherwise the schema version is added here, so
    // that callers pass only the readings.
    if (!survey.is_null()) {
        survey["schemaVersion"] = 1;
        json["survey"] = std::move(survey);
    }
    return ViewerTarnelDoor::fromJson(json);
}

Json readings(Json width, Json height = Json::array())
{
    return Json{ { "widthReadings", std::move(width) }, { "heightReadings", std::move(height) } };
}

// Photos and marker are functions, so each case builds its own data when its test runs. The name
// becomes part of the test name, so it must be unique and made of letters, digits or underscores.
struct MeasuredCase
{
    const char *name;
    std::function<QList<KorvaneCapture>()> photos;
    std::function<ViewerTarnelDoor()> marker;
    bool measured;
};

class ViewerMeasuredTarnelAnchorIdsTest : public testing::TestWithParam<MeasuredCase>
{
};

TEST_P(ViewerMeasuredTarnelAnchorIdsTest, FollowsTheLineAndReadingRules)
{
    const MeasuredCase &row = GetParam();
    const KorvaneCapture plan = capture(kPlan, KorvaneCaptureKind::floorPlan);
    QList<KorvaneCapture> candidates{ plan };
    candidates << row.photos();
    const QList<QString> ids = viewerMeasuredTarnelAnchorIds(candidates, plan, { row.marker() });
    EXPECT_EQ(ids.contains(QStringLiteral("m")), row.measured);
}

// 101 readings with distinct ids and an acceptable value, so that their number alone makes the
// list unusable.
const Json kManyReadings = [] {
    Json list = Json::array();
    for (int i = 0; i < 101; ++i) {
        list.push_back(reading(("r" + std::to_string(i)).c_str(), 1000));
    }
    return list;
}();

// The first case is the baseline: a measure marker with one linked photo and one entered line.
// Readings must lie above 0 and no higher than 100000: 100000 counts, while 100000.5, 0 and -5 do
// not. The marker kind matters too: a door with an entered line and stairs with a usable reading
// both stay unmeasured.
INSTANTIATE_TEST_SUITE_P(Rules, ViewerMeasuredTarnelAnchorIdsTest,
    testing::Values(MeasuredCase{ "PhotoWithEnteredLine",
                        [] { return QList{ linkedPhoto("p", { line("l1") }) }; },
                        [] { return marker("measure"); }, true },
        MeasuredCase{ "PendingLine",
            [] { return QList{ linkedPhoto("p", { line("l1", std::nullopt) }) }; },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "LineWithoutSource",
            [] { return QList{ linkedPhoto("p", { line("l1", 900, true, false) }) }; },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "LineIdTwice",
            [] {
                // A repeated line id rules out both lines, although either would count alone.
                return QList{ linkedPhoto("p", { line("l1"), line("l1") }) };
            },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "PhotoIdShared",
            [] {
                // Two captures with id "p" make the id ambiguous, so the linked one with its
                // entered line does not count either.
                return QList{ linkedPhoto("p", { line("l1") }), capture(QStringLiteral("p")) };
            },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "PhotoOfAnotherProject",
            [] {
                KorvaneCapture photo = linkedPhoto("p", { line("l1") });
                photo.projectId = QStringLiteral("project-2");
                return QList{ photo };
            },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "DocumentOfAnotherCapture",
            [] {
                KorvaneCapture photo = linkedPhoto("p", { line("l1") });
                photo.document.captureId = QStringLiteral("q");
                return QList{ photo };
            },
            [] { return marker("measure"); }, false },
        MeasuredCase{ "DoorWithEnteredLine",
            [] { return QList{ linkedPhoto("p", { line("l1") }) }; }, [] { return marker("door"); },
            false },
        MeasuredCase{ "StairsWithReading", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("stairs", readings(Json::array({ reading("r", 1000) }))); }, false },
        MeasuredCase{ "ReadingWithoutPhoto", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(Json::array({ reading("r", 1000) }))); }, true },
        MeasuredCase{ "ReadingAtTheLimit", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(Json::array({ reading("r", 100000) }))); },
            true },
        MeasuredCase{ "ReadingAboveTheLimit", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(Json::array({ reading("r", 100000.5) }))); },
            false },
        MeasuredCase{ "ReadingOfZero", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(Json::array({ reading("r", 0) }))); }, false },
        MeasuredCase{ "NegativeReading", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(Json::array({ reading("r", -5) }))); }, false },
        MeasuredCase{ "ReadingWithSourceMissing", [] { return QList<KorvaneCapture>{}; },
            [] {
                return marker("measure",
                    readings(Json::array({ reading("r", 900, { { "sourceMissing", true } }) })));
            },
            false },
        MeasuredCase{ "ReadingIdTwiceInOneList", [] { return QList<KorvaneCapture>{}; },
            [] {
                // As with lines, an id repeated within one list makes neither reading count.
                return marker(
                    "measure", readings(Json::array({ reading("r", 900), reading("r", 900) })));
            },
            false },
        MeasuredCase{ "SameIdInWidthAndHeight", [] { return QList<KorvaneCapture>{}; },
            [] {
                // Ids are compared within one list only. The width reading "r" fails for its
                // missing source, and the height reading with the same id still counts.
                return marker("measure",
                    readings(Json::array({ reading("r", 900, { { "sourceMissing", true } }) }),
                        Json::array({ reading("r", 900) })));
            },
            true },
        MeasuredCase{ "ReadingNamingItsLine",
            [] { return QList{ linkedPhoto("p", { line("l1", 1200, true, false) }) }; },
            [] {
                // The reading repeats the line's 1200, but the line has no source, so it is not
                // entered and cannot back the reading.
                return marker("measure",
                    readings(Json::array(
                        { reading("r", 1200.0, { { "captureId", "p" }, { "lineId", "l1" } }) })));
            },
            false },
        MeasuredCase{ "ReadingNamingAnEnteredLineOfAnotherValue",
            [] { return QList{ capture(QStringLiteral("p")) }; },
            [] {
                // Photo "p" has no lines at all here, so the line "l1" that the reading names
                // cannot be found.
                return marker("measure",
                    readings(Json::array(
                        { reading("r", 1200, { { "captureId", "p" }, { "lineId", "l1" } }) })));
            },
            false },
        MeasuredCase{ "ReadingWithOnlyACaptureId", [] { return QList<KorvaneCapture>{}; },
            [] {
                // Naming a capture without a line is not the same as naming neither: the reading
                // does not fall back to counting without a photo.
                return marker("measure",
                    readings(Json::array({ reading("r", 1200, { { "captureId", "p" } }) })));
            },
            false },
        MeasuredCase{ "TooManyWidthReadingsButAHeightReading",
            [] { return QList<KorvaneCapture>{}; },
            [] {
                // The overlong width list gives nothing, but the height list is judged by itself
                // and its 2000 counts.
                return marker(
                    "measure", readings(kManyReadings, Json::array({ reading("h", 2000) })));
            },
            true },
        MeasuredCase{ "TooManyWidthReadingsOnly", [] { return QList<KorvaneCapture>{}; },
            [] { return marker("measure", readings(kManyReadings)); }, false }),
    [](const testing::TestParamInfo<MeasuredCase> &info) { return info.param.name; });

// A reading that names its photo and line counts only when the line was entered with the same
// value (1200 and 1200.0 are the same number).
TEST(ViewerMeasuredTarnelAnchorIdsTest, ReadingMatchesItsEnteredLineByValue)
{
    const KorvaneCapture plan = capture(kPlan, KorvaneCaptureKind::floorPlan);
    KorvaneCapture photo = capture(QStringLiteral("p"));
    photo.document.lines = { line("l1", 1200) };
    for (const auto &[value, counts] : { std::pair{ 1200.0, true }, std::pair{ 1201.0, false } }) {
        SCOPED_TRACE(value);
        // The photo is linked through photoCaptureIds in the survey, as it has no
        // floorPlanContext.
        const ViewerTarnelDoor measure = ViewerTarnelDoor::fromJson(Json{ { "id", "m" },
            { "label", "M" }, { "kind", "measure" }, { "x", 0.5 }, { "y", 0.5 },
            { "survey",
                { { "schemaVersion", 1 }, { "photoCaptureIds", { "p" } },
                    { "widthReadings",
                        { reading(
                            "r", value, { { "captureId", "p" }, { "lineId", "l1" } }) } } } } });
        // The photo's line is entered, so it measures the marker on its own; a photo without
        // lines lets the reading decide.
        KorvaneCapture bare = photo;
        bare.document.lines.clear();
        QHash<QString, TarnelEnteredLines> entered{ { QStringLiteral("p"),
            { { QStringLiteral("l1"), 1200 } } } };
        // The arguments fix everything but the value: "r" occurs once, "p" is an available photo,
        // and "l1" holds 1200. So 1200 matches and 1201 does not.
        EXPECT_EQ(isEnteredTarnelReading(measure.json["survey"]["widthReadings"][0],
                      { { QStringLiteral("r"), 1 } }, { QStringLiteral("p") }, entered),
            counts);
        EXPECT_TRUE(viewerMeasuredTarnelAnchorIds({ plan, photo }, plan, { measure })
                        .contains(QStringLiteral("m")));
        // Without "l1" on the photo neither value has a line to match, so even the reading of 1200
        // leaves the marker unmeasured.
        EXPECT_TRUE(viewerMeasuredTarnelAnchorIds({ plan, bare }, plan, { measure }).isEmpty());
    }
}

TEST(ViewerMeasuredTarnelAnchorIdsTest, NothingForAPlanThatIsNotPrepared)
{
    // On a prepared plan this reading would count by itself, so the empty results come from the
    // plan or the marker list.
    const ViewerTarnelDoor measure =
        marker("measure", readings(Json::array({ reading("r", 900) })));
    // capture() defaults to a photo, and a photo is not a floor plan.
    EXPECT_TRUE(viewerMeasuredTarnelAnchorIds({}, capture(kPlan), { measure }).isEmpty());
    EXPECT_TRUE(viewerMeasuredTarnelAnchorIds(
        {}, capture(kPlan, KorvaneCaptureKind::floorPlan, QString()), { measure })
                    .isEmpty());
    EXPECT_TRUE(viewerMeasuredTarnelAnchorIds({}, capture(kPlan, KorvaneCaptureKind::floorPlan), {})
                    .isEmpty());
}

} // namespace

} // namespace viewer_measured_tarnel_anchors_test
