/*
 * Builds captures from a small JSON base, changes one part at a time and checks what reading,
 * copying and writing make of it. The helpers below supply that base and documents with or without
 * annotations, and the tests add the keys they are about. Much of it concerns values that depend
 * on several fields: the purpose on kind, stored value and document, the display name on three
 * names, and prepared doors on kind and floor. The last tests fix the written key order and the
 * input that must be refused.
 */
#include "model/korvane_capture.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The same moment as createdAt and updatedAt in captureJson: 2024-05-01T08:00:00 UTC.
const Instant kCreated = Instant::fromMilliseconds(1714550400000);

MeasurementDocument emptyDocument()
{
    return MeasurementDocument::createEmpty(QStringLiteral("c1"), kCreated);
}

// The note has to name a layer of its own document, so it takes the id of the first layer that
// createEmpty made.
MeasurementDocument documentWithNote()
{
    MeasurementDocument document = emptyDocument();
    document.textNotes.push_back({ QStringLiteral("t1"), { 0.5, 0.5 }, QStringLiteral("Vlaga"),
        document.layers.front().id });
    return document;
}

MeasurementDocument documentWithMarker()
{
    MeasurementDocument document = emptyDocument();
    SketchMarker marker;
    marker.id = QStringLiteral("m1");
    marker.position = { 0.2, 0.3 };
    marker.layerId = document.layers.front().id;
    document.markers.push_back(marker);
    return document;
}

// Leaves out kind and purpose on purpose: a missing purpose is read differently from a null one,
// so tests that need either key add it themselves. The default document shares the id c1 with the
// capture.
Json captureJson(const MeasurementDocument &document = emptyDocument())
{
    Json json = { { "id", "c1" }, { "projectId", "p1" }, { "roomName", "Kuhinja" },
        { "imageAssetName", "captures/c1/source.jpg" }, { "originalFileName", "IMG_1.jpg" },
        { "imageWidth", 4032 }, { "imageHeight", 3024 },
        { "createdAt", "2024-05-01T08:00:00.000Z" }, { "updatedAt", "2024-05-01T08:00:00.000Z" } };
    json["document"] = document.toJson();
    return json;
}

// Only the floor varies, since it is what the capture's floorLevelId is compared with. The hash is
// a filler of 64 characters.
Json doorPlanJson(const std::string &floorId)
{
    return { { "schemaVersion", 1 }, { "sourceCompanyId", "c" }, { "sourceProjectId", "p" },
        { "floorId", floorId }, { "planSha256", std::string(64, 'a') }, { "planRevision", "1" },
        { "doors", Json::array() } };
}

} // namespace

// A floor plan is an annotation whatever is stored. For a photo, a marker in the document makes it
// an annotation; with an empty document a missing purpose gives photoOnly, but a purpose that is
// present and not recognised gives annotation.
TEST(KorvaneCapture, DecidesThePurposeFromKindAndAnnotations)
{
    const struct
    {
        const char *name;
        // A function rather than a finished value, so the JSON is built inside the loop, under the
        // trace that names the case.
        std::function<Json()> source;
        KorvaneCaptureKind kind;
        KorvaneCapturePurpose purpose;
    } cases[] = {
        { "photo without purpose", [] { return captureJson(); }, KorvaneCaptureKind::photo,
            KorvaneCapturePurpose::photoOnly },
        { "photo with a marker", [] { return captureJson(documentWithMarker()); },
            KorvaneCaptureKind::photo, KorvaneCapturePurpose::annotation },
        { "floor plan without purpose",
            [] {
                Json c = captureJson();
                c["kind"] = "floorPlan";
                return c;
            },
            KorvaneCaptureKind::floorPlan, KorvaneCapturePurpose::annotation },
        { "purpose null",
            [] {
                Json c = captureJson();
                // Null is not the same as absent here: the first case, without the key, gives
                // photoOnly, and this one gives annotation. A reader that treats the two alike
                // breaks one of them.
                c["purpose"] = nullptr;
                return c;
            },
            KorvaneCaptureKind::photo, KorvaneCapturePurpose::annotation },
        { "purpose draft",
            [] {
                Json c = captureJson();
                c["purpose"] = "draft";
                return c;
            },
            KorvaneCaptureKind::photo, KorvaneCapturePurpose::annotation },
        { "kind video",
            [] {
                Json c = captureJson();
                // An unknown kind is not refused but read as photo. As the purpose key is missing
                // too, the result is photoOnly.
                c["kind"] = "video";
                return c;
            },
            KorvaneCaptureKind::photo, KorvaneCapturePurpose::photoOnly },
        { "floor plan",
            [] {
                Json c = captureJson();
                c["kind"] = "floorPlan";
                c["purpose"] = "photoOnly";
                return c;
            },
            KorvaneCaptureKind::floorPlan, KorvaneCapturePurpose::annotation },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const KorvaneCapture capture = KorvaneCapture::fromJson(testCase.source());
        EXPECT_EQ(capture.kind, testCase.kind);
        EXPECT_EQ(capture.purpose(), testCase.purpose);
        // The purpose that was worked out is written, not the one that was read: "draft" goes out
        // as the name of annotation.
        EXPECT_EQ(
            qStringFromJson(capture.toJson()["purpose"]), capturePurposeName(testCase.purpose));
    }
}

// The change goes one way: once a capture with annotations has been copied, emptying its document
// no longer brings photoOnly back.
TEST(KorvaneCapture, AnnotationsOverrideAStoredPhotoOnlyPurposeForGood)
{
    Json source = captureJson();
    source["purpose"] = "photoOnly";
    const KorvaneCapture plain = KorvaneCapture::fromJson(source);
    EXPECT_TRUE(plain.isPhotoOnly());

    KorvaneCapture annotated = plain;
    // The document is replaced without copyWith, so purpose() must look at the current document
    // when asked and cannot rely on an answer taken at reading.
    annotated.document = documentWithNote();
    EXPECT_EQ(annotated.purpose(), KorvaneCapturePurpose::annotation);
    EXPECT_EQ(annotated.toJson()["purpose"], "annotation");

    // This copy is made while the note is still there, and that is when annotation has to be
    // carried over. After the next line the document is empty and could no longer show that it was
    // annotated.
    const KorvaneCapture copied = annotated.copyWith({});
    const KorvaneCapture cleared = copied.copyWith({ .document = emptyDocument() });
    EXPECT_EQ(cleared.purpose(), KorvaneCapturePurpose::annotation);
    // The counterpart: copying with an empty document does not itself change the purpose of a
    // capture that had no annotations.
    EXPECT_TRUE(plain.copyWith({ .document = emptyDocument() }).isPhotoOnly());
}

// Names made of blanks count as missing. The photo name and file name come back trimmed, but the
// room name, the last resort, is returned as it is stored, blanks included.
TEST(KorvaneCapture, DisplayNameFallsBackFromPhotoNameToFileToRoom)
{
    KorvaneCapture capture = KorvaneCapture::fromJson(captureJson());
    capture.roomName = QStringLiteral(" Kuhinja ");
    capture.photoName = QStringLiteral("  Stena  ");
    EXPECT_EQ(capture.displayPhotoName(), QStringLiteral("Stena"));
    capture.photoName = QStringLiteral("   ");
    capture.originalFileName = QStringLiteral(" IMG_1.jpg");
    EXPECT_EQ(capture.displayPhotoName(), QStringLiteral("IMG_1.jpg"));
    capture.originalFileName = QStringLiteral("\t");
    EXPECT_EQ(capture.displayPhotoName(), QStringLiteral(" Kuhinja "));
}

TEST(KorvaneCapture, CopiesWithValuesAndClearFlags)
{
    KorvaneCapture capture = KorvaneCapture::fromJson(captureJson());
    capture.folderId = QStringLiteral("f1");
    capture.floorLevelId = QStringLiteral("l1");
    capture.sourceImageAssetName = QStringLiteral("captures/c1/original.jpg");
    capture.perspectiveCorrection =
        PhotoPerspectiveCorrection{ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, kCreated };

    const PhotoPerspectiveCorrection other{ { 0.1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, kCreated };
    // The correction is both given and cleared, and clearing must win. Fields not named here, such
    // as folderId, keep their value, so an empty option means "leave alone" and only a clear flag
    // can remove something.
    const KorvaneCapture copy = capture.copyWith({ .spaceId = QStringLiteral("s1"),
        .perspectiveCorrection = other,
        .clearFloorLevelId = true,
        .clearSourceImageAssetName = true,
        .clearPerspectiveCorrection = true });
    EXPECT_FALSE(copy.perspectiveCorrection.has_value());
    EXPECT_FALSE(copy.floorLevelId.has_value());
    EXPECT_FALSE(copy.sourceImageAssetName.has_value());
    EXPECT_EQ(copy.folderId, QStringLiteral("f1"));
    EXPECT_EQ(copy.spaceId, QStringLiteral("s1"));
    EXPECT_EQ(copy.id, capture.id);
    EXPECT_EQ(capture.copyWith({ .perspectiveCorrection = other }).perspectiveCorrection, other);
}

// Doors are accepted only when the capture is a floor plan and its floorLevelId equals the floorId
// inside the door plan. The photo case has the right floor and still fails, because of its kind.
TEST(KorvaneCapture, PreparedDoorsBelongToTheFloorPlanOfTheirFloor)
{
    const struct
    {
        const char *name;
        const char *kind;
        // Held as Json so that one case can put a real null in the key.
        Json floorLevelId;
        bool belongs;
    } cases[] = {
        { "floor plan of the floor", "floorPlan", "f1", true },
        { "floor plan without floor", "floorPlan", nullptr, false },
        { "floor plan of another floor", "floorPlan", "f2", false },
        { "photo", "photo", "f1", false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Json source = captureJson();
        source["kind"] = testCase.kind;
        source["floorLevelId"] = testCase.floorLevelId;
        source["tarnelDoorPlan"] = doorPlanJson("f1");
        EXPECT_EQ(messageOf([&] { KorvaneCapture::fromJson(source); }),
            testCase.belongs ? "(no failure)" : "Prepared doors do not belong to this floor plan.");
    }
}

// Fills nearly all optional parts, so that a field left out of reading, writing or comparing shows
// up as a difference.
TEST(KorvaneCapture, RoundTripsEveryPartInItsKeyOrder)
{
    Json source = captureJson(documentWithMarker());
    source["kind"] = "floorPlan";
    source["floorLevelId"] = "f1";
    source["folderId"] = "folder-1";
    source["photoName"] = "Tloris";
    source["sortOrder"] = 4;
    source["perspectiveCorrection"] =
        PhotoPerspectiveCorrection{ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, kCreated }.toJson();
    source["location"] =
        json(R"({"latitude":46.05,"longitude":14.5,"capturedAt":"2024-05-01T08:00:00.000Z"})");
    source["tarnelDoorPlan"] = doorPlanJson("f1");
    source["tarnelRoomAnchors"] =
        json(R"([{"id":"a1","label":"P1","kind":"room","number":1,"x":0.5,"y":0.5,
        "sizeFraction":0.1,"roomName":"Kuhinja","roomIconKey":"kitchen"}])");
    // Notes of a schema this code does not support must survive: they are marked as unsupported,
    // yet written back unchanged, as the comparison with the source below checks.
    source["tarnelTextNotes"] = json(R"({"schemaVersion":7,"anything":[1,2]})");
    source["floorPlanContext"] = json(
        R"({"schemaVersion":1,"source":"linkedMeasurement","floorPlanCaptureId":"plan-0","position":{"x":0.5,"y":0.5}})");
    const KorvaneCapture capture = KorvaneCapture::fromJson(source);
    EXPECT_FALSE(capture.tarnelTextNotes->isSupported);
    EXPECT_EQ(KorvaneCapture::fromJson(capture.toJson()), capture);

    std::vector<std::string> keys;
    const Json written = capture.toJson();
    for (auto it = written.begin(); it != written.end(); ++it) {
        keys.push_back(it.key());
    }
    // The order is not alphabetical, so this holds only while Json keeps keys in the order they
    // were added. spaceId is expected although the source never sets it.
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "id", "projectId", "folderId", "spaceId", "floorLevelId",
            "roomName", "photoName", "sortOrder", "kind", "purpose", "imageAssetName",
            "originalFileName", "imageWidth", "imageHeight", "sourceImageAssetName",
            "perspectiveCorrection", "location", "tarnelDoorPlan", "tarnelRoomAnchors",
            "tarnelTextNotes", "floorPlanContext", "document", "createdAt", "updatedAt" }));
    EXPECT_EQ(written["tarnelTextNotes"], source["tarnelTextNotes"]);

    const Json plain = KorvaneCapture::fromJson(captureJson()).toJson();
    // Unset values take two forms: folderId and perspectiveCorrection are written as null, while
    // the door plan and floor-plan context leave no key at all.
    EXPECT_TRUE(plain["folderId"].is_null());
    EXPECT_TRUE(plain["perspectiveCorrection"].is_null());
    EXPECT_FALSE(plain.contains("tarnelDoorPlan"));
    EXPECT_FALSE(plain.contains("floorPlanContext"));
}

TEST(KorvaneCapture, RefusesMissingOrMistypedRequiredValues)
{
    using Edit = std::function<void(Json &)>;
    const Edit edits[] = {
        [](Json &c) { c.erase("id"); },
        [](Json &c) { c.erase("document"); },
        [](Json &c) { c["imageWidth"] = 4032.5; },
        [](Json &c) { c["location"] = "Ljubljana"; },
        [](Json &c) { c["perspectiveCorrection"] = Json::array(); },
        [](Json &c) { c["updatedAt"] = "soon"; },
    };
    for (const Edit &edit : edits) {
        // A fresh source for each edit, so that one broken value cannot hide whether the next is
        // refused.
        Json source = captureJson();
        edit(source);
        EXPECT_TRUE(failureOf([&] { KorvaneCapture::fromJson(source); }).has_value())
            << source.dump();
    }
}
