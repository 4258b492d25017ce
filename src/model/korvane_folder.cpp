/*
 * Holds the rules for one folder of a project tree: reading, checking, copying and writing it.
 * fromJson fills the fields, turns the kind and origin texts into enum values and ends with
 * validate(), so a folder that breaks a rule is not returned. Both copyWith and toJson take the
 * origin from origin(), so one that was derived from the ids becomes explicit as soon as the
 * folder is copied or written. Neither of these two validates, so a caller that changes a folder
 * has to call validate() itself.
 */
#include "model/korvane_folder.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

#include <QRegularExpression>

namespace korvane {

using namespace recordjson;

namespace {

constexpr qsizetype kMaxNameLength = 80;
constexpr qsizetype kMaxReferenceLength = 100; // floor level id, icon key, source room id
constexpr qsizetype kMaxIconSvgLength = 32768;

bool isAbsentOrNotBlank(const std::optional<QString> &text)
{
    return !text || !isBlank(*text);
}

bool isAbsentOrAtMost(const std::optional<QString> &text, qsizetype maxLength)
{
    return !text || text->size() <= maxLength;
}

KorvaneFolderKind readKind(const Json &object)
{
    const Json *value = member(object, "kind");
    // A missing kind counts as standard, while any other value that member() finds, including one
    // that is not a text, ends in the throw below.
    if (value == nullptr || *value == "standard") {
        return KorvaneFolderKind::standard;
    }
    if (*value == "door") {
        return KorvaneFolderKind::door;
    }
    throw FormatException(QStringLiteral("Folder kind is invalid."));
}

std::optional<KorvaneFolderOrigin> readOrigin(const Json &object)
{
    const Json *value = member(object, "origin");
    // Absence is kept as nullopt and not replaced by a default, so that origin() can still work
    // out the answer from the ids.
    if (value == nullptr) {
        return std::nullopt;
    }
    if (*value == "korvane") {
        return KorvaneFolderOrigin::korvane;
    }
    if (*value == "tarnel") {
        return KorvaneFolderOrigin::tarnel;
    }
    throw FormatException(QStringLiteral("Folder origin is invalid."));
}

} // namespace

// Must stay the inverse of readKind: a new kind needs a branch in both, because anything but door
// is written as "standard" here.
QString folderKindName(KorvaneFolderKind kind)
{
    return kind == KorvaneFolderKind::door ? QStringLiteral("door") : QStringLiteral("standard");
}

QString folderOriginName(KorvaneFolderOrigin origin)
{
    return origin == KorvaneFolderOrigin::tarnel ? QStringLiteral("tarnel")
                                                 : QStringLiteral("korvane");
}

KorvaneFolderOrigin KorvaneFolder::origin() const
{
    if (storedOrigin) {
        return *storedOrigin;
    }
    static const QRegularExpression siblingFolderId(
        QStringLiteral("^tarnel-folder-[0-9a-fA-F-]{36}$"));
    // A cloud id takes the place of the id even if it has another form: with cloudFolderId "f1"
    // the result is korvane, whatever the id looks like.
    return siblingFolderId.match(cloudFolderId.value_or(id)).hasMatch()
        ? KorvaneFolderOrigin::tarnel
        : KorvaneFolderOrigin::korvane;
}

void KorvaneFolder::validate() const
{
    // Measured without the outer blanks, so 80 letters with a space on either side pass; the name
    // itself stays untrimmed.
    const qsizetype nameLength = trimmedText(name).size();
    // An absent parent is unequal to the id, so a top-level folder passes the parent test. That
    // test catches a folder that is its own direct parent; a longer loop can be seen only with the
    // other folders at hand.
    const bool valid = !isBlank(id) && isAbsentOrNotBlank(cloudFolderId) && !isBlank(projectId)
        && nameLength > 0 && nameLength <= kMaxNameLength && sortOrder >= 0
        && isAbsentOrAtMost(floorLevelId, kMaxReferenceLength)
        && isAbsentOrAtMost(iconKey, kMaxReferenceLength)
        && isAbsentOrAtMost(sourceRoomId, kMaxReferenceLength)
        && isAbsentOrAtMost(iconSvg, kMaxIconSvgLength) && parentFolderId != id
        && !(isProjectRoot && parentFolderId) && isAbsentOrNotBlank(parentFolderId);
    if (!valid) {
        throw FormatException(QStringLiteral("Folder metadata is invalid."));
    }
}

KorvaneFolder KorvaneFolder::copyWith(const Changes &changes) const
{
    KorvaneFolder copy = *this;
    // Because of this line even a copy without changes can differ from its source under ==, as
    // storedOrigin goes from absent to a value.
    copy.storedOrigin = origin();
    copy.name = changes.name.value_or(name);
    // An absent parent in the changes means "keep the old one", so moving a folder to the top
    // level needs the separate flag.
    copy.parentFolderId = changes.clearParentFolderId
        ? std::nullopt
        : (changes.parentFolderId ? changes.parentFolderId : parentFolderId);
    copy.sortOrder = changes.sortOrder.value_or(sortOrder);
    // Absent means unchanged here too, but there is no clearing flag: a copy can replace the floor
    // level, not remove it.
    if (changes.floorLevelId) {
        copy.floorLevelId = changes.floorLevelId;
    }
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    return copy;
}

KorvaneFolder KorvaneFolder::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A folder");
    KorvaneFolder folder;
    folder.id = requiredString(object, "id");
    folder.cloudFolderId = optionalString(object, "cloudFolderId");
    folder.projectId = requiredString(object, "projectId");
    folder.name = requiredString(object, "name");
    folder.kind = readKind(object);
    folder.storedOrigin = readOrigin(object);
    folder.parentFolderId = optionalString(object, "parentFolderId");
    folder.isProjectRoot = isTrue(object, "isProjectRoot");
    folder.sortOrder = integerOr(object, "sortOrder", 0);
    folder.floorLevelId = optionalString(object, "floorLevelId");
    folder.iconKey = optionalString(object, "iconKey");
    folder.iconSvg = optionalString(object, "iconSvg");
    folder.sourceRoomId = optionalString(object, "sourceRoomId");
    folder.structureManaged = isTrue(object, "structureManaged");
    folder.createdAt = requiredTime(object, "createdAt").toLocal();
    folder.updatedAt = requiredTime(object, "updatedAt").toLocal();
    folder.validate();
    return folder;
}

Json KorvaneFolder::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    if (cloudFolderId) {
        json["cloudFolderId"] = jsonString(*cloudFolderId);
    }
    json["projectId"] = jsonString(projectId);
    json["name"] = jsonString(name);
    json["kind"] = jsonString(folderKindName(kind));
    json["origin"] = jsonString(folderOriginName(origin()));
    // Written on every call, also for a top-level folder, unlike the optional texts below, which
    // are left out when absent.
    json["parentFolderId"] = optionalStringJson(parentFolderId);
    json["isProjectRoot"] = isProjectRoot;
    json["sortOrder"] = sortOrder;
    // The table points at this folder's own members and gives the four keys one rule. A new
    // optional text needs a line here and one in fromJson.
    const std::pair<const char *, const std::optional<QString> *> references[] = {
        { "floorLevelId", &floorLevelId },
        { "iconKey", &iconKey },
        { "iconSvg", &iconSvg },
        { "sourceRoomId", &sourceRoomId },
    };
    for (const auto &[key, text] : references) {
        if (*text) {
            json[key] = jsonString(**text);
        }
    }
    if (structureManaged) {
        json["structureManaged"] = true;
    }
    json["createdAt"] = timeJson(createdAt);
    json["updatedAt"] = timeJson(updatedAt);
    return json;
}

} // namespace korvane
