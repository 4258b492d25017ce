/*
 * Checks the sections and rows of the photo information as plain data, before any widget shows
 * them. The tests start from a PhotoInfoCase, change some inputs and call sections(), which works
 * everything out anew from the inputs as they stand. The document comes from the inspector
 * fixture, so expected names and indexes depend on it. The lookups give pointers into the returned
 * lists, so a list has to be kept, or a section copied, for as long as its rows are read.
 */
#include "workspace/editor/photo_info_model.h"

#include "inspector_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Null means that the section was left out, which several tests expect. On a temporary list the
// pointer is valid only until the end of the full expression.
const PhotoInfoSectionData *section(const QList<PhotoInfoSectionData> &all, const QString &title)
{
    for (const PhotoInfoSectionData &one : all) {
        if (one.title == title) {
            return &one;
        }
    }
    return nullptr;
}

// Gives the first row with the label, or null. The pointer belongs to the section, so it must not
// outlive it.
const PhotoInfoRowData *row(const PhotoInfoSectionData &one, const QString &label)
{
    for (const PhotoInfoRowData &entry : one.rows) {
        if (entry.label == label) {
            return &entry;
        }
    }
    return nullptr;
}

// A capture in a project, with file data but no EXIF metadata. inputs.package points at the
// package member of the same object, so a copy of the case would still refer to the original's
// package; use it in place.
struct PhotoInfoCase
{
    ViewerProjectPackage package;
    PhotoInfoInputs inputs;

    PhotoInfoCase()
    {
        ViewerCapture capture;
        capture.capture.id = u"cap"_s;
        capture.capture.photoName = u"Kuhinja"_s;
        capture.capture.originalFileName = u"IMG_1.jpg"_s;
        capture.capture.roomName = u"Kuhinja"_s;
        capture.capture.imageWidth = 4000;
        capture.capture.imageHeight = 3000;
        capture.mediaType = u"image/jpeg"_s;
        capture.byteLength = 1048576;
        capture.sha256 = QString(64, u'b');
        package.project.name = u"Hiša"_s;
        package.sha256 = QString(64, u'c');
        inputs.capture = capture;
        inputs.package = &package;
        // The controller is a temporary that is gone after this statement, so the document is
        // copied into the inputs.
        inputs.document = testing::inspectorController()->document();
    }
    QList<PhotoInfoSectionData> sections() const { return photoInfoSections(inputs); }
};

TEST(PhotoInfoModel, StandalonePhotoWithoutExif)
{
    PhotoInfoCase c;
    // Without a package the photo stands alone: the project section goes, the time taken is
    // credited to the file date, and a single integrity row is left.
    c.inputs.package = nullptr;
    const auto all = c.sections();
    EXPECT_FALSE(section(all, u"Podatki o projektu"_s));
    const auto *photo = section(all, u"Fotografija"_s);
    EXPECT_TRUE(row(*photo, u"Posneto"_s)->value.endsWith(u" · datum datoteke"_s));
    EXPECT_EQ(row(*photo, u"Velikost datoteke"_s)->value, u"1,0 MB"_s);
    EXPECT_EQ(row(*photo, u"Ločljivost"_s)->value, u"4000 × 3000 px"_s);
    // Missing camera data does not remove the section. Its rows stay with a fixed text, and a
    // closing note says that no EXIF data could be read.
    const auto *camera = section(all, u"Fotoaparat"_s);
    EXPECT_EQ(camera->summary, u"Ni podatkov o fotoaparatu"_s);
    EXPECT_EQ(row(*camera, u"Naprava"_s)->value, u"Ni zapisano v fotografiji"_s);
    EXPECT_EQ(row(*camera, u"Objektiv"_s)->value, u"Ni zapisano v fotografiji"_s);
    EXPECT_EQ(camera->rows.last().value, u"Fotografija ne vsebuje berljivih podatkov EXIF."_s);
    const auto *integrity = section(all, u"Celovitost"_s);
    EXPECT_EQ(integrity->rows.size(), 1);
    EXPECT_TRUE(integrity->rows.first().monospace);
}

TEST(PhotoInfoModel, ProjectTimesAndExif)
{
    PhotoInfoCase c;
    // With a package but no EXIF time, the time taken is credited to the project.
    auto all = c.sections();
    EXPECT_TRUE(
        row(*section(all, u"Fotografija"_s), u"Posneto"_s)->value.endsWith(u" · projekt"_s));
    EXPECT_EQ(
        row(*section(all, u"Podatki o projektu"_s), u"Naslov projekta"_s)->value, u"Ni podatka"_s);
    // An EXIF time takes precedence over the project's. The other values pass through the text
    // formats: 0.008 s becomes 1/125 s and orientation 6 a turn to the right. With metadata
    // present, the closing note must disappear.
    c.inputs.metadata.capturedAt = Instant::fromMilliseconds(1000);
    c.inputs.metadata.exposureTimeSeconds = 0.008;
    c.inputs.metadata.fNumber = 2.8;
    c.inputs.metadata.orientation = 6;
    all = c.sections();
    EXPECT_TRUE(row(*section(all, u"Fotografija"_s), u"Posneto"_s)->value.endsWith(u" · EXIF"_s));
    const auto *camera = section(all, u"Fotoaparat"_s);
    EXPECT_EQ(row(*camera, u"Čas osvetlitve"_s)->value, u"1/125 s"_s);
    EXPECT_EQ(row(*camera, u"Zaslonka"_s)->value, u"f/2,8"_s);
    EXPECT_EQ(row(*camera, u"Usmerjenost"_s)->value, u"Zasukano za 90° v desno"_s);
    EXPECT_NE(camera->rows.last().kind, PhotoInfoRowData::Kind::note);
}

TEST(PhotoInfoModel, ExifCoordinatesBeatTheRecordedLocation)
{
    PhotoInfoCase c;
    KorvaneCaptureLocation location;
    location.latitude = 46.05;
    location.longitude = 14.5;
    location.horizontalAccuracyMeters = 4.5;
    location.altitudeMeters = 300;
    c.inputs.capture->capture.location = location;
    // Copied by value, because the list from sections() is gone after this statement; the rows
    // read below lie in the copy.
    auto recorded = *section(c.sections(), u"Lokacija fotografiranja"_s);
    EXPECT_EQ(row(recorded, u"Vir"_s)->value, u"Podatki zajema Korvane"_s);
    EXPECT_EQ(row(recorded, u"Natančnost"_s)->value, u"±4,5 m"_s);
    EXPECT_EQ(row(recorded, u"Nadmorska višina"_s)->value, u"300 m nad morjem"_s);

    // Two coordinates are enough to switch the whole section to EXIF. Accuracy and altitude of the
    // recorded location must go with it, since they describe a different position.
    c.inputs.metadata.latitude = 45.5;
    c.inputs.metadata.longitude = 13.25;
    const auto exif = *section(c.sections(), u"Lokacija fotografiranja"_s);
    EXPECT_EQ(exif.summary, u"45.500000, 13.250000"_s);
    EXPECT_EQ(row(exif, u"Vir"_s)->value, u"Lokacija iz fotografije (EXIF)"_s);
    EXPECT_FALSE(row(exif, u"Natančnost"_s));
    EXPECT_FALSE(row(exif, u"Nadmorska višina"_s));
}

TEST(PhotoInfoModel, AnnotationsNameUnnamedMarkersByPlace)
{
    PhotoInfoCase c;
    // Starts from the ordinary marker, which has no target. Two spaces count as no label, so the
    // row is named by its place in the list: index 2 gives number 3.
    SketchMarker unnamed = c.inputs.document.markers[1];
    unnamed.id = u"marker-3"_s;
    unnamed.label = u"  "_s;
    unnamed.note.clear();
    unnamed.symbol = SketchMarkerSymbol::valve;
    c.inputs.document.markers.push_back(unnamed);
    const auto annotations = *section(c.sections(), u"Opombe in oznake"_s);
    // Notes come before markers, so rows[0] is the note and the first marker is rows[1]. The label
    // counts from one, but focus keeps the index from zero.
    EXPECT_EQ(annotations.summary, u"1 opomb · 3 markerjev"_s);
    const PhotoInfoRowData &third = annotations.rows.last();
    EXPECT_EQ(third.key, u"photo-info-marker-marker-3"_s);
    EXPECT_EQ(third.label, u"Oznaka 3"_s);
    EXPECT_EQ(third.value, u"Ventil"_s);
    EXPECT_EQ(third.focus, (SketchSelection{ SketchElementKind::marker, 2 }));
    EXPECT_EQ(annotations.rows[1].linkedCaptureId, u"other"_s);
    EXPECT_EQ(annotations.rows[0].key, u"photo-info-text-note-text-1"_s);
    // The value of a note's row is the name of its layer.
    EXPECT_EQ(annotations.rows[0].value, u"Stene"_s);
}

TEST(PhotoInfoModel, MeasurementSectionOnlyForALineInsideTheDocument)
{
    PhotoInfoCase c;
    // The document has two lines, so index 5 is out of range and must give neither a section nor
    // an index.
    c.inputs.selection = SketchSelection{ SketchElementKind::line, 5 };
    EXPECT_FALSE(section(c.sections(), u"Podatki o meritvi"_s));
    EXPECT_FALSE(selectedMeasurementIndex(c.inputs.document, c.inputs.selection));
    // This is the fixture's pending line. Its appearance row keeps the exact width, 2,5 px, where
    // strokeWidthLabel would round to 3 px.
    c.inputs.selection = SketchSelection{ SketchElementKind::line, 1 };
    const QList<PhotoInfoSectionData> all = c.sections(); // the rows below point into it
    const auto *measurement = section(all, u"Podatki o meritvi"_s);
    ASSERT_TRUE(measurement);
    EXPECT_EQ(row(*measurement, u"Videz"_s)->value, u"Polna črta, 2,5 px"_s);
    EXPECT_EQ(row(*measurement, u"Zadnji zapis"_s)->value, u"Ni zabeleženo"_s);
    EXPECT_EQ(row(*measurement, u"ID meritve"_s)->key, u"photo-info-measurement-id"_s);
    EXPECT_EQ(row(*measurement, u"Ime sloja"_s)->value, u"Stene"_s);
}

} // namespace
} // namespace korvane
