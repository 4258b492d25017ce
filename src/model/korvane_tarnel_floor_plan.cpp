/*
 * Describes one floor-plan image and ties it to the image bytes through length, SHA-256 and PNG
 * header. A plan may carry a room overlay, made of a second plan as background, its anchors and
 * optional notes, and validate() decides which combinations may exist. fromJson ends with
 * validate() and verifyBytes starts with it, while toJson and the id methods take the plan as it
 * is. The id methods hash owner, project, source and floor, so equal input gives equal ids on each
 * run.
 */
#include "model/korvane_tarnel_floor_plan.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "base/text.h"
#include "model/record_json_p.h"

#include <QByteArray>
#include <QRegularExpression>

namespace korvane {

using namespace recordjson;

namespace {

constexpr qsizetype kMaxTarnelPlanNameLength = 80;
// A PNG of a plan: at least signature, IHDR and IEND; at most 20 MiB and 16 megapixels.
constexpr qint64 kMinByteLength = 67;
constexpr qint64 kMaxByteLength = 20971520;
constexpr qint64 kMaxSide = 4096;
// 4096 * 4096 = 16777216, so this limit takes effect only if kMaxSide is raised.
constexpr qint64 kMaxPixels = 16777216;

[[noreturn]] void failTarnelFloorPlan(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

bool isFloorId(const QString &id)
{
    // The pattern allows dots, so "." and "..", which have a special meaning as parts of a path,
    // are excluded by name.
    return matches(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"), id) && id != QLatin1String(".")
        && id != QLatin1String("..");
}

bool isLowerUuid(const QString &text)
{
    return matches(
        QStringLiteral("^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$"), text);
}

bool hasTarnelPlanControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() <= 0x1F) {
            return true;
        }
    }
    return false;
}

bool isValidTarnelPlanName(const QString &name)
{
    return !isBlank(name) && name.size() <= kMaxTarnelPlanNameLength
        && !hasTarnelPlanControlCharacter(name);
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype offset)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // would overwrite the higher bits. The bytes 00 00 02 80 give 2 * 256 + 128 = 640. The
        // caller has to make sure that four bytes exist from the offset on.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// SHA-256 over the UTF-8 of the compact JSON text of a list, as 64 lower-case hex digits.
QString digestOf(const Json &list)
{
    return sha256Hex(writeJsonBytes(list));
}

} // namespace

bool KorvaneTarnelFloorPlan::operator==(const KorvaneTarnelFloorPlan &other) const
{
    // Backgrounds are compared by content, because two separate reads create two objects for equal
    // plans. The pointer test covers two absent backgrounds and a shared one without going deeper.
    const bool sameBackground = background == other.background
        || (background && other.background && *background == *other.background);
    return floorId == other.floorId && name == other.name
        && sourceCompanyId == other.sourceCompanyId && sourceProjectId == other.sourceProjectId
        && sha256 == other.sha256 && mimeType == other.mimeType && byteLength == other.byteLength
        && width == other.width && height == other.height && updatedAt == other.updatedAt
        && sameBackground && anchors == other.anchors && textNotes == other.textNotes;
}

void KorvaneTarnelFloorPlan::validate() const
{
    // Background and anchors come together or not at all, and an empty anchor list counts as
    // present. The code below relies on this when it dereferences anchors.
    if (bool(background) != anchors.has_value()) {
        failTarnelFloorPlan("Incomplete Tarnel room overlay.");
    }
    if (background) {
        background->validate();
        // The background may not have a background itself, so the nesting ends after one level. It
        // must agree in floor, source and pixel size, while its name, hash, length and time may
        // differ.
        if (background->background || background->floorId != floorId
            || background->sourceCompanyId != sourceCompanyId
            || background->sourceProjectId != sourceProjectId || background->width != width
            || background->height != height) {
            failTarnelFloorPlan("Tarnel room overlay identity differs.");
        }
        // Anchors built in code pass the same checks as anchors read from JSON.
        parseTarnelRoomAnchors(tarnelRoomAnchorsToJson(*anchors));
    }
    if (textNotes && !background) {
        failTarnelFloorPlan("Tarnel notes require a paired background.");
    }
    // The chain runs from left to right, so both sides are known to lie in 1..4096 before they are
    // multiplied.
    const bool valid = isFloorId(floorId) && isValidTarnelPlanName(name)
        && isLowerUuid(sourceCompanyId) && isLowerUuid(sourceProjectId) && isSha256Hex(sha256)
        && mimeType == QLatin1String("image/png") && byteLength >= kMinByteLength
        && byteLength <= kMaxByteLength && width >= 1 && width <= kMaxSide && height >= 1
        && height <= kMaxSide && width * height <= kMaxPixels;
    if (!valid) {
        failTarnelFloorPlan("Invalid Tarnel floor-plan metadata.");
    }
}

void KorvaneTarnelFloorPlan::verifyBytes(const QByteArray &bytes) const
{
    validate();
    // With an overlay the bytes expected are those of the background image, so this plan's own
    // sha256 and byteLength are not compared with them. validate() has ruled out a deeper
    // background, so the call goes down exactly once.
    if (background) {
        background->verifyBytes(bytes);
        return;
    }
    // The signature fills the first 8 bytes. The IHDR chunk follows, with its length of 13 at
    // offset 8, its type at 12, the width at 16 and the height at 20. Nothing is decoded; the hash
    // covers the rest of the image.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The length is checked first: validate() guarantees at least 67 bytes for the header.
    const bool valid = bytes.size() == byteLength && sha256Hex(bytes) == sha256
        && bytes.startsWith(signature) && bigEndian32(bytes, 8) == 13
        && bytes.mid(12, 4) == QByteArrayLiteral("IHDR") && bigEndian32(bytes, 16) == width
        && bigEndian32(bytes, 20) == height;
    if (!valid) {
        failTarnelFloorPlan("Tarnel floor-plan bytes do not match.");
    }
}

QString KorvaneTarnelFloorPlan::identity(const QString &ownerId, const QString &projectId) const
{
    // The order and number of the parts belong to the id, so a change to either gives existing
    // plans new ids. The JSON array keeps the parts apart: "ab", "c" and "a", "bc" do not give the
    // same text.
    return digestOf(
        Json::array({ jsonString(ownerId), jsonString(projectId), jsonString(sourceCompanyId),
            jsonString(sourceProjectId), jsonString(floorId), jsonString(sha256) }));
}

QString KorvaneTarnelFloorPlan::importIdentity(
    const QString &ownerId, const QString &projectId) const
{
    const QString plain = identity(ownerId, projectId);
    // The plain identity covers this plan's own image hash but not the overlay. With a background
    // the overlay is hashed in as well, so that a moved anchor gives another result.
    if (!background) {
        return plain;
    }
    Json parts = Json::array({ jsonString(plain), background->toJson(),
        tarnelRoomAnchorsToJson(anchors.value_or(QList<TarnelRoomAnchor>())) });
    // Added only when present, so a plan without notes keeps the digest of the three parts above.
    if (textNotes) {
        parts.push_back(textNotes->toJson());
    }
    return digestOf(parts);
}

// Leaves out sha256, unlike identity(): a new image for the same floor keeps its folder but gets a
// new captureId.
QString KorvaneTarnelFloorPlan::folderId(const QString &ownerId, const QString &projectId) const
{
    return QStringLiteral("tarnel-plans-")
        + digestOf(Json::array({ jsonString(ownerId), jsonString(projectId),
            jsonString(sourceCompanyId), jsonString(sourceProjectId), jsonString(floorId) }));
}

QString KorvaneTarnelFloorPlan::captureId(const QString &ownerId, const QString &projectId) const
{
    return QStringLiteral("tarnel-plan-") + identity(ownerId, projectId);
}

KorvaneTarnelFloorPlan KorvaneTarnelFloorPlan::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A Tarnel floor plan");
    const Json *overlay = member(object, "roomOverlay");
    // The form of the overlay is settled before any field is read, because the code below looks up
    // "background" without testing again that the overlay is an object with that key.
    if (overlay != nullptr) {
        const Json *schema = overlay->is_object() ? member(*overlay, "schemaVersion") : nullptr;
        const Json *background = overlay->is_object() ? member(*overlay, "background") : nullptr;
        if (schema == nullptr || !schema->is_number() || *schema != 1 || background == nullptr
            || !background->is_object()) {
            failTarnelFloorPlan("Invalid Tarnel room overlay.");
        }
    }
    KorvaneTarnelFloorPlan plan;
    plan.floorId = requiredString(object, "floorId");
    plan.name = requiredString(object, "name");
    plan.sourceCompanyId = requiredString(object, "sourceCompanyId");
    plan.sourceProjectId = requiredString(object, "sourceProjectId");
    plan.sha256 = requiredString(object, "sha256");
    plan.byteLength = requiredInteger(object, "byteLength");
    plan.mimeType = requiredString(object, "mimeType");
    plan.width = requiredInteger(object, "width");
    plan.height = requiredInteger(object, "height");
    plan.updatedAt = requiredTime(object, "updatedAt").toUtc();
    if (overlay != nullptr) {
        // The background's "artwork" marker is not one of its keys and is ignored.
        plan.background =
            std::make_shared<const KorvaneTarnelFloorPlan>(fromJson((*overlay)["background"]));
        // Missing anchors are not reported here; they stay absent, and validate() then rejects the
        // background that has none.
        if (const Json *anchors = member(*overlay, "anchors")) {
            plan.anchors = parseTarnelRoomAnchors(*anchors);
        }
        if (const Json *notes = member(*overlay, "textNotes")) {
            plan.textNotes = TarnelTextNotes::fromJson(*notes);
        }
    }
    plan.validate();
    return plan;
}

Json KorvaneTarnelFloorPlan::toJson() const
{
    Json json = Json::object();
    if (background) {
        Json backgroundJson = background->toJson();
        // The marker goes into this JSON and not into the plan, so importIdentity(), which calls
        // the background's toJson() directly, hashes the background without it.
        backgroundJson["artwork"] = "background";
        // Nothing has validated the plan at this point, so a background without anchors is written
        // with an empty list and an absent optional is not dereferenced.
        Json overlay = { { "schemaVersion", 1 }, { "background", std::move(backgroundJson) },
            { "anchors", tarnelRoomAnchorsToJson(anchors.value_or(QList<TarnelRoomAnchor>())) } };
        if (textNotes) {
            overlay["textNotes"] = textNotes->toJson();
        }
        json["roomOverlay"] = std::move(overlay);
    }
    json["floorId"] = jsonString(floorId);
    json["name"] = jsonString(name);
    json["sourceCompanyId"] = jsonString(sourceCompanyId);
    json["sourceProjectId"] = jsonString(sourceProjectId);
    json["sha256"] = jsonString(sha256);
    json["byteLength"] = byteLength;
    json["mimeType"] = jsonString(mimeType);
    json["width"] = width;
    json["height"] = height;
    json["updatedAt"] = timeJson(updatedAt);
    return json;
}

} // namespace korvane
