/*
 * Covers the metadata of a published floor plan: its own limits, the optional room overlay with
 * its paired background, the check of fetched image bytes, and the ids derived from it. pngHeader
 * makes just enough of an image, planJson describes such an image with matching digest and length,
 * and overlayPlanJson nests one description in another. The tests start from these good values and
 * change one part. Where the overlay is present, the background rather than the plan's own image
 * is the one that gets fetched and verified.
 */
#include "model/korvane_tarnel_floor_plan.h"

#include "base/sha256.h"
#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Both ids are in lower case because the upper-case form is refused.
const char *const kCompany = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char *const kProject = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Writes the most significant byte first, as PNG stores its integers: 640 is 0x280 and becomes 00
// 00 02 80.
void appendBigEndian(QByteArray &bytes, quint32 value)
{
    // The counter must be signed, since the loop ends when it drops from 0 to -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The start of a PNG file as the check reads it: signature and IHDR, padded to 80 bytes.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The length is given so that exactly the eight signature bytes are taken, without the
    // terminating zero of the literal.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // PNG fixes the IHDR data at 13 bytes, and this length stands before the chunk type.
    appendBigEndian(bytes, 13);
    bytes.append("IHDR");
    appendBigEndian(bytes, width);
    appendBigEndian(bytes, height);
    // 24 bytes are written by now (8 signature, 4 length, 4 type, 4 width, 4 height), so 56 zeros
    // follow. The total of 80 stays above the 67 bytes that the metadata requires at least.
    bytes.append(QByteArray(80 - bytes.size(), '\0'));
    return bytes;
}

// Digest and length come from the image, but width and height are always 640 and 480. Passing a
// header with other dimensions therefore gives metadata that matches the bytes and contradicts the
// picture, which VerifiesImageBytes relies on.
Json planJson(const QByteArray &image = pngHeader(640, 480))
{
    return { { "floorId", "floor-1" }, { "name", "Pritličje" }, { "sourceCompanyId", kCompany },
        { "sourceProjectId", kProject }, { "sha256", sha256Hex(image).toStdString() },
        { "byteLength", image.size() }, { "mimeType", "image/png" }, { "width", 640 },
        { "height", 480 }, { "updatedAt", "2024-05-01T10:00:00+02:00" } };
}

// Label and number belong together: P1 with number 1 passes, while the label P01 is refused
// further down.
Json anchorJson()
{
    return { { "id", "a1" }, { "label", "P1" }, { "kind", "room" }, { "number", 1 }, { "x", 0.5 },
        { "y", 0.5 }, { "sizeFraction", 0.1 }, { "roomName", "Kuhinja" },
        { "roomIconKey", "kitchen" } };
}

// A published plan whose rooms lie over a plain background image.
Json overlayPlanJson(const QByteArray &background = pngHeader(640, 480))
{
    Json backgroundJson = planJson(background);
    // The mark stands only in the nested form; a background written by itself does not carry it.
    backgroundJson["artwork"] = "background";
    // The added bytes give the plan another digest than its background. Both stay at 640 by 480,
    // because the pair must agree in size.
    Json plan = planJson(pngHeader(640, 480).append("rooms"));
    plan["roomOverlay"] = { { "schemaVersion", 1 }, { "background", backgroundJson },
        { "anchors", Json::array({ anchorJson() }) },
        { "textNotes",
            { { "schemaVersion", 1 },
                { "items",
                    Json::array({ { { "id", "n1" }, { "x", 0.1 }, { "y", 0.2 }, { "text", "Vlaga" },
                        { "visibleIn", { "viewer" } } } }) } } } };
    return plan;
}

} // namespace

TEST(KorvaneTarnelFloorPlan, ChecksItsMetadata)
{
    using Edit = std::function<void(Json &)>;
    // A null message means that the metadata is accepted. Only the description is judged here:
    // byteLength and sha256 are changed without any image at hand, so 67 bytes passes although the
    // digest belongs to an image of 80.
    const struct
    {
        const char *name;
        Edit edit;
        const char *message;
    } cases[] = {
        { "4096 x 4096",
            [](Json &p) {
                p["width"] = 4096;
                p["height"] = 4096;
            },
            nullptr },
        { "4096 x 4097",
            [](Json &p) {
                p["width"] = 4096;
                // One row more than the accepted 4096 by 4096.
                p["height"] = 4097;
            },
            "Invalid Tarnel floor-plan metadata." },
        { "width 0", [](Json &p) { p["width"] = 0; }, "Invalid Tarnel floor-plan metadata." },
        { "67 bytes", [](Json &p) { p["byteLength"] = 67; }, nullptr },
        { "66 bytes", [](Json &p) { p["byteLength"] = 66; },
            "Invalid Tarnel floor-plan metadata." },
        { "over 20 MiB", [](Json &p) { p["byteLength"] = 20971521; },
            "Invalid Tarnel floor-plan metadata." },
        { "floor .", [](Json &p) { p["floorId"] = "."; }, "Invalid Tarnel floor-plan metadata." },
        { "floor ..", [](Json &p) { p["floorId"] = ".."; }, "Invalid Tarnel floor-plan metadata." },
        { "floor with a slash", [](Json &p) { p["floorId"] = "a/b"; },
            "Invalid Tarnel floor-plan metadata." },
        { "upper-case digest",
            [](Json &p) {
                // The same digest value with its letters in upper case; only the lower-case
                // spelling is accepted.
                p["sha256"] =
                    QString::fromStdString(p["sha256"].get<std::string>()).toUpper().toStdString();
            },
            "Invalid Tarnel floor-plan metadata." },
        { "upper-case company",
            [](Json &p) {
                p["sourceCompanyId"] = QString::fromLatin1(kCompany).toUpper().toStdString();
            },
            "Invalid Tarnel floor-plan metadata." },
        { "name with a line feed", [](Json &p) { p["name"] = "Prit\nličje"; },
            "Invalid Tarnel floor-plan metadata." },
        { "name of 81", [](Json &p) { p["name"] = std::string(81, 'n'); },
            "Invalid Tarnel floor-plan metadata." },
        { "JPEG", [](Json &p) { p["mimeType"] = "image/jpeg"; },
            "Invalid Tarnel floor-plan metadata." },
        { "null overlay", [](Json &p) { p["roomOverlay"] = nullptr; }, nullptr },
        { "overlay of schema 2",
            [](Json &p) {
                // The background is empty as well, yet the failure names the overlay and not the
                // floor-plan metadata of the background.
                p["roomOverlay"] = { { "schemaVersion", 2 }, { "background", Json::object() } };
            },
            "Invalid Tarnel room overlay." },
        { "overlay without background",
            [](Json &p) {
                p["roomOverlay"] = { { "schemaVersion", 1 } };
            },
            "Invalid Tarnel room overlay." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Json source = planJson();
        testCase.edit(source);
        EXPECT_EQ(messageOf([&] { KorvaneTarnelFloorPlan::fromJson(source); }),
            testCase.message ? testCase.message : "(no failure)");
    }
}

TEST(KorvaneTarnelFloorPlan, PairsTheOverlayWithItsBackground)
{
    const KorvaneTarnelFloorPlan plan = KorvaneTarnelFloorPlan::fromJson(overlayPlanJson());
    ASSERT_TRUE(plan.background);
    // The addresses are compared: media hands out the background object itself, not a copy of it.
    EXPECT_EQ(&plan.media(), plan.background.get());
    EXPECT_TRUE(plan.updatedAt.isUtc);
    // The input says 10:00 at +02:00, which is 08:00 in UTC.
    EXPECT_EQ(formatIso8601Utc(plan.updatedAt), QStringLiteral("2024-05-01T08:00:00.000Z"));
    const Json written = plan.toJson();
    EXPECT_EQ(written["roomOverlay"]["background"]["artwork"], "background");
    // Json keeps keys in the order of insertion, so this pins that the overlay is written ahead of
    // the plan's plain fields.
    EXPECT_EQ(written.begin().key(), "roomOverlay");
    const KorvaneTarnelFloorPlan reread = KorvaneTarnelFloorPlan::fromJson(written);
    // The reread plan has a background object of its own, so equality has to look at the contents
    // and not at the pointers.
    EXPECT_EQ(reread, plan);
    // The artwork mark is added by the enclosing plan when it writes its overlay.
    EXPECT_FALSE(reread.background->toJson().contains("artwork"));

    KorvaneTarnelFloorPlan noNotes = plan;
    // Anchors and background need each other, while the notes may be absent from a complete
    // overlay.
    noNotes.textNotes.reset();
    EXPECT_NO_THROW(noNotes.validate());

    const struct
    {
        const char *name;
        std::function<void(KorvaneTarnelFloorPlan &)> edit;
        const char *message;
    } cases[] = {
        { "background without anchors", [](KorvaneTarnelFloorPlan &p) { p.anchors.reset(); },
            "Incomplete Tarnel room overlay." },
        { "anchors without background",
            [](KorvaneTarnelFloorPlan &p) {
                // The notes go too, since notes without a background have a failure of their own,
                // which the next case checks.
                p.background.reset();
                p.textNotes.reset();
            },
            "Incomplete Tarnel room overlay." },
        { "notes without background",
            [](KorvaneTarnelFloorPlan &p) {
                p.background.reset();
                p.anchors.reset();
            },
            "Tarnel notes require a paired background." },
        { "background of another width",
            [](KorvaneTarnelFloorPlan &p) {
                // Copies of a plan share one background through the pointer. The change is made on
                // a new object, because a change in place would reach plan and with it the later
                // cases.
                auto other = std::make_shared<KorvaneTarnelFloorPlan>(*p.background);
                other->width = 641;
                p.background = other;
            },
            "Tarnel room overlay identity differs." },
        { "background with a background",
            [plan](KorvaneTarnelFloorPlan &p) {
                // The nested plan agrees with the outer one in floor, source and size, and is
                // wrong only in having a background itself.
                auto other = std::make_shared<KorvaneTarnelFloorPlan>(plan);
                p.background = other;
            },
            "Tarnel room overlay identity differs." },
        { "anchor breaking its rule",
            [](KorvaneTarnelFloorPlan &p) { (*p.anchors)[0].label = QStringLiteral("P01"); },
            "Invalid Tarnel room anchor." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        KorvaneTarnelFloorPlan edited = plan;
        testCase.edit(edited);
        EXPECT_EQ(messageOf([&] { edited.validate(); }), testCase.message);
    }

    Json otherWidth = overlayPlanJson();
    // The same mismatch as in the table, this time from JSON, which shows that fromJson applies
    // the pairing rules too.
    otherWidth["roomOverlay"]["background"]["width"] = 641;
    EXPECT_EQ(messageOf([&] { KorvaneTarnelFloorPlan::fromJson(otherWidth); }),
        "Tarnel room overlay identity differs.");
}

TEST(KorvaneTarnelFloorPlan, VerifiesImageBytes)
{
    const QByteArray image = pngHeader(640, 480);
    const KorvaneTarnelFloorPlan plan = KorvaneTarnelFloorPlan::fromJson(planJson(image));
    EXPECT_FALSE(failureOf([&] { plan.verifyBytes(image); }));

    QByteArray changed = image;
    // Byte 40 lies in the zero padding behind the 24 header bytes, so length and dimensions still
    // fit and only the digest can tell.
    changed[40] = 1;
    QByteArray longer = image + '\0';
    // 80 bytes with one changed, 81 bytes, and 70 bytes.
    for (const QByteArray &bytes : { changed, longer, image.left(70) }) {
        EXPECT_EQ(
            messageOf([&] { plan.verifyBytes(bytes); }), "Tarnel floor-plan bytes do not match.");
    }
    // Length and digest match, the header does not.
    const struct
    {
        // The offsets follow the layout of pngHeader: bytes 1 to 3 spell PNG, byte 11 is the low
        // byte of the chunk length (13 becomes 14), and bytes 12 to 15 hold the chunk type.
        const char *name;
        QByteArray bytes;
    } headers[] = {
        { "width", pngHeader(641, 480) },
        { "height", pngHeader(640, 481) },
        { "signature", QByteArray(image).replace(1, 3, "JPG") },
        { "chunk length", QByteArray(image).replace(11, 1, "\x0e") },
        { "chunk type", QByteArray(image).replace(12, 4, "IDAT") },
    };
    for (const auto &header : headers) {
        SCOPED_TRACE(header.name);
        // The metadata is made from the altered bytes, so only the comparison of the header with
        // the format and the declared 640 by 480 is left to refuse them.
        const KorvaneTarnelFloorPlan matching =
            KorvaneTarnelFloorPlan::fromJson(planJson(header.bytes));
        EXPECT_EQ(messageOf([&] { matching.verifyBytes(header.bytes); }),
            "Tarnel floor-plan bytes do not match.");
    }

    // With an overlay the fetched image is the background.
    const QByteArray background = pngHeader(640, 480).append("plain");
    const KorvaneTarnelFloorPlan overlay =
        KorvaneTarnelFloorPlan::fromJson(overlayPlanJson(background));
    EXPECT_FALSE(failureOf([&] { overlay.verifyBytes(background); }));
    // This is the plan's own image. It has the same 85 bytes in length as the background, but
    // another digest.
    EXPECT_EQ(messageOf([&] { overlay.verifyBytes(pngHeader(640, 480).append("rooms")); }),
        "Tarnel floor-plan bytes do not match.");
}

TEST(KorvaneTarnelFloorPlan, DerivedIdentitiesAreDigestsOfCompactJson)
{
    const QByteArray image = pngHeader(640, 480);
    const std::string sha = sha256Hex(image).toStdString();
    const KorvaneTarnelFloorPlan plan = KorvaneTarnelFloorPlan::fromJson(planJson(image));
    const QString owner = QStringLiteral("owner-1");
    // The quotes in the project id make sure that the hashed text is escaped as JSON and not
    // merely joined with commas.
    const QString project = QStringLiteral("project \"1\"");

    // The hashed text is an array of owner, project, source company, source project, floor and
    // image digest, with no blanks. Changing the order or the spacing would change ids that are
    // derived from it.
    const std::string identityText = std::string(R"(["owner-1","project \"1\"",")") + kCompany
        + R"(",")" + kProject + R"(","floor-1",")" + sha + R"("])";
    const QString identity = sha256Hex(QByteArray::fromStdString(identityText));
    EXPECT_EQ(plan.identity(owner, project), identity);
    // Without an overlay the two identities are the same.
    EXPECT_EQ(plan.importIdentity(owner, project), identity);
    EXPECT_EQ(plan.captureId(owner, project), QStringLiteral("tarnel-plan-") + identity);
    // The image digest is left out here, so successive images of one floor lead to the same
    // folder.
    const std::string folderText = std::string(R"(["owner-1","project \"1\"",")") + kCompany
        + R"(",")" + kProject + R"(","floor-1"])";
    EXPECT_EQ(plan.folderId(owner, project),
        QStringLiteral("tarnel-plans-") + sha256Hex(QByteArray::fromStdString(folderText)));

    const QByteArray background = pngHeader(640, 480).append("plain");
    const KorvaneTarnelFloorPlan overlay =
        KorvaneTarnelFloorPlan::fromJson(overlayPlanJson(background));
    const std::string overlayIdentity = overlay.identity(owner, project).toStdString();
    // With an overlay the import identity hashes the plain identity together with the background,
    // the anchors and the notes. The background appears without its artwork mark, with its time
    // already turned into UTC, and with a length of 85: the 80 header bytes plus five for "plain".
    const std::string importText = R"([")" + overlayIdentity + R"(",)"
        + R"({"floorId":"floor-1","name":"Pritličje","sourceCompanyId":")" + kCompany
        + R"(","sourceProjectId":")" + kProject + R"(","sha256":")"
        + sha256Hex(background).toStdString()
        + R"(","byteLength":85,"mimeType":"image/png","width":640,"height":480,"updatedAt":"2024-05-01T08:00:00.000Z"},)"
        + R"([{"id":"a1","label":"P1","kind":"room","number":1,"x":0.5,"y":0.5,"sizeFraction":0.1,"roomName":"Kuhinja","roomIconKey":"kitchen"}],)"
        + R"({"schemaVersion":1,"items":[{"id":"n1","x":0.1,"y":0.2,"text":"Vlaga","visibleIn":["viewer"]}]}])";
    EXPECT_EQ(
        overlay.importIdentity(owner, project), sha256Hex(QByteArray::fromStdString(importText)));

    // A new background changes only the import identity.
    const KorvaneTarnelFloorPlan redrawn =
        KorvaneTarnelFloorPlan::fromJson(overlayPlanJson(pngHeader(640, 480).append("again")));
    // The plain identity uses the digest of the plan's own image, which is the same in both plans;
    // only the import identity takes in the background.
    EXPECT_NE(redrawn.importIdentity(owner, project), overlay.importIdentity(owner, project));
    EXPECT_EQ(redrawn.identity(owner, project), overlay.identity(owner, project));
    EXPECT_EQ(redrawn.captureId(owner, project), overlay.captureId(owner, project));
    EXPECT_EQ(redrawn.folderId(owner, project), overlay.folderId(owner, project));
}
