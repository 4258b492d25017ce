/*
 * Reads, checks, copies and writes one space of a folder. fromJson collects the fields and ends
 * with validate(), which gives one message for whichever rule is broken. copyWith and toJson do
 * not check anything, so a changed space has to be validated by the caller.
 */
#include "model/korvane_space.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

namespace korvane {

using namespace recordjson;

namespace {

constexpr qsizetype kMaxSpaceNameLength = 80;
constexpr qsizetype kMaxNotesLength = 2000;
constexpr qsizetype kMaxTags = 20;
constexpr qsizetype kMaxTagLength = 30;

bool tagsAreValid(const QStringList &tags)
{
    if (tags.size() > kMaxTags) {
        return false;
    }
    for (const QString &tag : tags) {
        // A tag is measured without its outer blanks: 30 letters with a space on either side pass,
        // and a tag of spaces alone has length 0 and fails. Repeated tags are accepted.
        const qsizetype length = trimmedText(tag).size();
        if (length == 0 || length > kMaxTagLength) {
            return false;
        }
    }
    return true;
}

} // namespace

void KorvaneSpace::validate() const
{
    const qsizetype nameLength = trimmedText(name).size();
    // The name is limited after trimming but the notes by their full size, so blanks at the end of
    // the notes count towards the 2000.
    const bool valid = !isBlank(id) && (!cloudSpaceId || !isBlank(*cloudSpaceId))
        && !isBlank(projectId) && !isBlank(folderId) && nameLength > 0
        && nameLength <= kMaxSpaceNameLength && notes.size() <= kMaxNotesLength && sortOrder >= 0
        && tagsAreValid(tags);
    if (!valid) {
        throw FormatException(QStringLiteral("Space metadata is invalid."));
    }
}

KorvaneSpace KorvaneSpace::copyWith(const Changes &changes) const
{
    KorvaneSpace copy = *this;
    // This field and the next have no "unchanged" state. A caller that just renames a space must
    // pass the current folder id and a time as well, or the copy loses its folder.
    copy.folderId = changes.folderId;
    copy.updatedAt = changes.updatedAt;
    copy.name = changes.name.value_or(name);
    copy.projectId = changes.projectId.value_or(projectId);
    copy.sortOrder = changes.sortOrder.value_or(sortOrder);
    return copy;
}

KorvaneSpace KorvaneSpace::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A space");
    KorvaneSpace space;
    space.id = requiredString(object, "id");
    space.cloudSpaceId = optionalString(object, "cloudSpaceId");
    space.projectId = requiredString(object, "projectId");
    space.folderId = requiredString(object, "folderId");
    space.name = requiredString(object, "name");
    space.notes = stringOr(object, "notes");
    space.tags = stringList(object, "tags");
    space.sortOrder = integerOr(object, "sortOrder", 0);
    space.createdAt = requiredTime(object, "createdAt").toLocal();
    space.updatedAt = requiredTime(object, "updatedAt").toLocal();
    space.validate();
    return space;
}

Json KorvaneSpace::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonString(id);
    // Without a cloud id the key is left out, whereas notes and tags are written even when empty.
    if (cloudSpaceId) {
        json["cloudSpaceId"] = jsonString(*cloudSpaceId);
    }
    json["projectId"] = jsonString(projectId);
    json["folderId"] = jsonString(folderId);
    json["name"] = jsonString(name);
    json["notes"] = jsonString(notes);
    json["tags"] = stringListJson(tags);
    json["sortOrder"] = sortOrder;
    json["createdAt"] = timeJson(createdAt);
    json["updatedAt"] = timeJson(updatedAt);
    return json;
}

} // namespace korvane
