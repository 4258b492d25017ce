/*
 * Checks the details shown for door, measurement and stairs markers, and the dialog that presents
 * them. The first tests build survey JSON with reading and doorRecord, pass it to
 * viewerMarkerDetails or viewerMarkerReadings and compare rows, groups and labels without opening
 * a widget. The dialog tests feed the same kind of JSON to ViewerFloorPlanMarkerDialog, tap a row
 * and read back the photo and line it closed with. The gallery test saves one picture for each
 * kind of marker.
 */
#include "floorplans/views/viewer_floor_plan_marker_dialog.h"

#include "floor_plan_links_fixture.h"
#include "support/gallery.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace viewer_floor_plan_marker_dialog_test {
namespace {

const QString kFolder = u"floor-plan-views"_s;

// The extra keys are merged last, so they add to the entry and would replace id or valueMm if they
// named them.
Json reading(const char *id, Json value, Json extra = Json::object())
{
    Json entry{ { "id", id }, { "valueMm", std::move(value) } };
    entry.update(extra);
    return entry;
}

// Position and id are fixed because the tests look at texts only. The label V1 is the part that
// titles such as "V1 · Vrata" begin with.
ViewerTarnelDoor doorRecord(const char *kind, Json extra = Json::object())
{
    Json json = markerJson("d1", kind, 0.25, 0.3);
    json["label"] = "V1";
    json.update(extra);
    return ViewerTarnelDoor::fromJson(json);
}

// Returns the first row with this label. "(none)" stands for a missing row, so a table case can
// expect a row to be left out in the same way as it expects a value.
QString rowValue(const ViewerMarkerDetails &details, const QString &label)
{
    for (const ViewerMarkerDetailRow &row : details.rows) {
        if (row.label == label) {
            return row.value;
        }
    }
    return u"(none)"_s;
}

TEST(MarkerDetailsTest, NumbersReadingsAndValuesThatCount)
{
    // Whole numbers show no decimals, and fractions use a decimal comma. 0.1 has no exact binary
    // form, so it also checks that no stray digits appear.
    EXPECT_EQ(viewerMarkerNumberText(812), u"812"_s);
    EXPECT_EQ(viewerMarkerNumberText(812.5), u"812,5"_s);
    EXPECT_EQ(viewerMarkerNumberText(0.1), u"0,1"_s);

    struct Case
    {
        const char *name;
        Json survey;
        QString label;
        QString expected;
    };
    // With these readings the smallest, 805, counts when no policy is set, and "maximum" picks
    // 812. The case with two usable widths shows that a reading with sourceMissing is not counted:
    // 805 and 812 remain, which is too few for a used width.
    const Json three = Json::array(
        { reading("width-top", 805), reading("width-middle", 812), reading("width-bottom", 809) });
    // The height above the finished floor is the opening less the build-up when it was measured
    // from an unfinished surface: 2100 - 80 = 2020. A build-up of 2100 would leave 0, so the row
    // is dropped, as it is for an unknown reference. A selected id that matches no reading drops
    // it too, with no fallback to another reading.
    const std::vector<Case> cases = {
        { "the largest", Json{ { "widthReadings", three }, { "widthPolicy", "maximum" } },
            u"Uporabljena širina"_s, u"812 mm"_s },
        { "the smallest without a policy", Json{ { "widthReadings", three } },
            u"Uporabljena širina"_s, u"805 mm"_s },
        { "two usable are too few",
            Json{ { "widthReadings",
                Json::array({ reading("a", 805), reading("b", 812),
                    reading("c", 809, Json{ { "sourceMissing", true } }) }) } },
            u"Uporabljena širina"_s, u"(none)"_s },
        { "a selected reading that matches none",
            Json{ { "heightReadings", Json::array({ reading("h1", 2100), reading("h2", 2105) }) },
                { "heightPolicy", "selected" }, { "selectedHeightReadingId", "zz" },
                { "measurementFloorReference", "finished_floor" } },
            u"Višina od končnega poda"_s, u"(none)"_s },
        { "above an unfinished floor",
            Json{ { "heightReadings", Json::array({ reading("h1", 2100), reading("h2", 2100) }) },
                { "floorBuildUpMm", 80 }, { "measurementFloorReference", "unfinished_surface" } },
            u"Višina od končnega poda"_s, u"2020 mm"_s },
        { "a build-up as high as the opening",
            Json{ { "heightReadings", Json::array({ reading("h1", 2100), reading("h2", 2100) }) },
                { "floorBuildUpMm", 2100 }, { "measurementFloorReference", "unfinished_surface" } },
            u"Višina od končnega poda"_s, u"(none)"_s },
        { "an unknown reference",
            Json{ { "heightReadings", Json::array({ reading("h1", 2100), reading("h2", 2100) }) },
                { "measurementFloorReference", "unknown" } },
            u"Višina od končnega poda"_s, u"(none)"_s },
        { "the reference's label", Json{ { "measurementFloorReference", "unknown" } },
            u"Izhodišče izmerjene višine"_s, u"Ni določeno"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The survey travels in the merged JSON, while kind and label come from the door record,
        // so each case varies the survey alone.
        const Json merged{ { "id", "d1" }, { "survey", c.survey } };
        EXPECT_EQ(
            rowValue(viewerMarkerDetails(merged, doorRecord("door"), {}), c.label), c.expected);
    }
}

TEST(MarkerDetailsTest, ReadingsLeftOut)
{
    Json many = Json::array();
    for (int i = 0; i < 101; ++i) {
        // The temporary string lives until the end of this statement, and reading copies its text
        // into the Json before then, so the pointer does not dangle.
        many.push_back(reading(("r" + std::to_string(i)).c_str(), 800));
    }
    // With 101 readings the whole list is rejected; it is not cut down to a permitted length.
    EXPECT_TRUE(viewerMarkerReadings(Json{ { "widthReadings", many } }, u"width"_s).isEmpty());
    // Seven entries go in and three come out. The values 0 and 100001 are out of range, the entry
    // without an id is dropped, and the second width-middle repeats an id already taken. That
    // leaves width-middle with 800, zero with 805 and x1 with 806, in their original order.
    const Json survey{ { "widthReadings",
        Json::array({ reading("zero", 0), reading("huge", 100001), Json{ { "valueMm", 800 } },
            reading("width-middle", 800), reading("width-middle", 801), reading("zero", 805),
            reading("x1", 806, Json{ { "position", "Levo" } }) }) } };
    const QList<ViewerMarkerReading> readings = viewerMarkerReadings(survey, u"width"_s);
    ASSERT_EQ(readings.size(), 3);
    // The position text comes from the entry's own "position" if it has one, as x1 does with
    // "Levo". Otherwise a known id such as width-middle supplies it, and an unknown id gets the
    // general "Meritev".
    EXPECT_EQ(readings[0].position, u"Širina na sredini"_s);
    EXPECT_EQ(readings[0].value, 800);
    EXPECT_EQ(readings[1].id, u"zero"_s); // a skipped value does not take the id
    EXPECT_EQ(readings[1].position, u"Meritev"_s);
    EXPECT_EQ(readings[2].position, u"Levo"_s);
}

TEST(MarkerDetailsTest, RowsOfEachKind)
{
    const ViewerTarnelDoor typed =
        doorRecord("door", Json{ { "type", "sliding" }, { "rotation", 90 } });
    const ViewerMarkerDetails door = viewerMarkerDetails(Json{ { "id", "d1" } }, typed, {});
    EXPECT_EQ(door.title, u"V1 · Vrata"_s);
    // Comparing the whole list also fixes the order of the rows and fails if an extra one appears.
    // The streamed value is printed only on failure.
    EXPECT_EQ(door.rows,
        QList<ViewerMarkerDetailRow>(
            { { u"Tip vrat"_s, u"Drsna vrata"_s }, { u"Zasuk"_s, u"90°"_s } }))
        << door.rows.front().value.toStdString();

    // A door type without a translation is shown as its raw text, so the row does not vanish.
    const ViewerTarnelDoor unknownType = doorRecord("door", Json{ { "type", "rotating" } });
    EXPECT_EQ(rowValue(viewerMarkerDetails(Json::object(), unknownType, {}), u"Tip vrat"_s),
        u"rotating"_s);

    // One width is enough for a group with its readings but not for a used width, so the only row
    // is the description, trimmed of its spaces. With no policy in the survey, the group names the
    // smallest reading as the rule.
    const ViewerMarkerDetails measure = viewerMarkerDetails(
        Json{ { "description", " Okno " },
            { "survey", Json{ { "widthReadings", Json::array({ reading("w", 1200) }) } } } },
        doorRecord("measure"), {});
    EXPECT_EQ(measure.title, u"V1 · Meritev"_s);
    EXPECT_EQ(measure.rows, QList<ViewerMarkerDetailRow>({ { u"Opis"_s, u"Okno"_s } }));
    ASSERT_EQ(measure.groups.size(), 1);
    EXPECT_EQ(measure.groups.front().title, u"Širina odprtine"_s);
    EXPECT_EQ(measure.groups.front().policyLabel, u"Najmanjša meritev"_s);

    // The description appears as "Naziv" for stairs, where a measurement calls it "Opis". The
    // lambda varies just the step count: 14 gives a row, while 14.5 is not a whole number and
    // gives none.
    const auto stairs = [](Json steps) {
        return viewerMarkerDetails(Json{ { "description", "Glavne" }, { "stairsType", "spiral" },
                                       { "stepCount", std::move(steps) } },
            doorRecord("stairs"), {});
    };
    EXPECT_EQ(stairs(14).rows,
        QList<ViewerMarkerDetailRow>({ { u"Naziv"_s, u"Glavne"_s },
            { u"Tip stopnišča"_s, u"Spiralne"_s }, { u"Število stopnic"_s, u"14"_s } }));
    EXPECT_EQ(rowValue(stairs(14.5), u"Število stopnic"_s), u"(none)"_s);
}

TEST(MarkerDetailsTest, ReadingRowsOpenTheirLines)
{
    KorvaneCapture photo = linkedPhoto(u"photo"_s);
    MeasurementLine measured;
    measured.id = u"line-1"_s;
    measured.valueMm = 812;
    MeasurementLine pending;
    pending.id = u"line-2"_s;
    photo.document.lines = { measured, pending };
    // The spaces around the selected id are deliberate input: " w1 " must still match w1, which
    // the "izbrana mera" suffix below confirms.
    const Json survey{ { "widthPolicy", "selected" }, { "selectedWidthReadingId", " w1 " },
        { "widthReadings",
            Json::array(
                { reading("w1", 812, Json{ { "captureId", "photo" }, { "lineId", "line-1" } }),
                    reading("w2", 812.5,
                        Json{ { "captureId", "photo" }, { "lineId", "line-2" },
                            { "isApproximate", true } }),
                    reading("w3", 809,
                        Json{ { "captureId", "photo" }, { "lineId", "line-1" },
                            { "sourceMissing", true } }) }) } };
    // A row can open a line when the photo is among the given captures, the line holds a value and
    // the reading still has its source. w1 and w3 name the same line, but w3 is marked
    // sourceMissing and so opens nothing.
    const ViewerMarkerDetails details = viewerMarkerDetails(
        Json{ { "survey", survey } }, doorRecord("measure"), { viewerCapture(photo) });
    ASSERT_EQ(details.groups.size(), 1);
    // Refers into details, which therefore has to stay alive and unchanged while the rows are
    // checked.
    const QList<ViewerMarkerReadingRow> &rows = details.groups.front().rows;
    EXPECT_EQ(details.groups.front().policyLabel, u"Izbrana meritev"_s);
    EXPECT_EQ(rows[0].subtitle, u"812 mm · izbrana mera"_s);
    EXPECT_EQ(rows[0].opens, (ViewerMarkerDialogResult{ u"photo"_s, u"line-1"_s }));
    EXPECT_EQ(rows[1].subtitle, u"≈ 812,5 mm"_s);
    EXPECT_FALSE(rows[1].opens.has_value()); // the line holds no value yet
    EXPECT_EQ(rows[2].subtitle, u"809 mm · vir meritve ni več na voljo"_s);
    EXPECT_FALSE(rows[2].opens.has_value());
}

// Sends just the release, which is enough for the rows to react. The row must not be null, because
// its coordinates are needed for the event, and it must cover the point (10, 10).
void tap(QWidget *row)
{
    const QPointF pos(10, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, row->mapToGlobal(pos), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &release);
}

TEST(MarkerDialogTest, TapsCloseWithThePhotoAndLine)
{
    KorvaneCapture photo = linkedPhoto(u"photo"_s);
    MeasurementLine line;
    line.id = u"line-1"_s;
    line.valueMm = 812;
    photo.document.lines = { line };
    const Json merged{ { "survey",
        Json{ { "widthReadings",
            Json::array({ reading(
                "w1", 812, Json{ { "captureId", "photo" }, { "lineId", "line-1" } }) }) } } } };
    QWidget window;
    window.resize(900, 700);
    // A tap closes the dialog, so each pass builds a new one. The reading row returns the photo
    // and line-1; the photo row returns the photo with no line.
    for (const bool reading : { true, false }) {
        ViewerFloorPlanMarkerDialog dialog(
            merged, doorRecord("measure"), { viewerCapture(photo) }, &window);
        EXPECT_EQ(dialog.objectName(), u"viewer-floor-plan-marker-dialog"_s);
        tap(dialog.findChild<QWidget *>(
            reading ? u"viewer-floor-plan-reading-w1"_s : u"viewer-measurement-photo-photo"_s));
        EXPECT_EQ(dialog.result(),
            (ViewerMarkerDialogResult{
                u"photo"_s, reading ? std::optional(u"line-1"_s) : std::nullopt }));
        // The qualified call is needed because the dialog's own result(), used above, returns the
        // photo and line and hides the accept code of QDialog.
        EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
    }
}

TEST(MarkerDialogTest, Gallery)
{
    KorvaneCapture photo = linkedPhoto(u"photo"_s);
    photo.photoName = u"Vhodna vrata"_s;
    MeasurementLine line;
    line.id = u"line-1"_s;
    line.valueMm = 812;
    photo.document.lines = { line };
    // Puts different kinds of reading side by side: one linked to a line, one without a link, an
    // approximate 809.5 and a height whose source is missing.
    const Json survey{ { "widthPolicy", "maximum" }, { "floorBuildUpMm", 80 },
        { "measurementFloorReference", "unfinished_surface" },
        { "widthReadings",
            Json::array({ reading("width-top", 805,
                              Json{ { "captureId", "photo" }, { "lineId", "line-1" } }),
                reading("width-middle", 812),
                reading("width-bottom", 809.5, Json{ { "isApproximate", true } }) }) },
        { "heightReadings",
            Json::array({ reading("height-left", 2100),
                reading("height-right", 2104, Json{ { "sourceMissing", true } }) }) } };
    // Holds what the dialog's constructor takes, plus the name under which the picture is saved.
    struct Shot
    {
        const char *name;
        Json merged;
        ViewerTarnelDoor door;
        QList<ViewerCapture> photos;
    };
    const std::vector<Shot> shots = {
        { "marker-dialog-door",
            Json{ { "description", "Vhod v stanovanje" }, { "survey", survey } },
            doorRecord("door",
                Json{ { "type", "wrap_frame" }, { "rotation", 90 },
                    { "doorSpec",
                        Json{ { "type", "wrap_frame" }, { "opening", "left_inward" },
                            { "hinges", "concealed" }, { "alignment", "center" },
                            { "has_transom", false } } } }),
            { viewerCapture(photo) } },
        { "marker-dialog-measure",
            Json{ { "description", "Okno v kuhinji" }, { "survey", survey } },
            doorRecord("measure"), { viewerCapture(photo) } },
        { "marker-dialog-stairs",
            Json{ { "description", "Glavno stopnišče" }, { "stairsType", "half_turn" },
                { "stepCount", 16 } },
            doorRecord("stairs"), {} },
    };
    for (const Shot &shot : shots) {
        QWidget window;
        window.resize(900, 760);
        window.show();
        auto *dialog =
            new ViewerFloorPlanMarkerDialog(shot.merged, shot.door, shot.photos, &window);
        dialog->show();
        // Lets pending layout and paint events run before the dialog is rendered.
        QApplication::processEvents();
        saveGalleryImage(renderWithPopup(window, dialog), QString::fromLatin1(shot.name), kFolder);
        // The dialog goes before its parent window, which then no longer holds it as a child to
        // delete.
        delete dialog;
    }
}

} // namespace

} // namespace viewer_floor_plan_marker_dialog_test
