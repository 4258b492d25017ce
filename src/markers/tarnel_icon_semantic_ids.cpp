/*
 * Derives the names under which room and door icons are looked up, and checks whether a name is
 * well formed. Door names are a digest over canonical JSON, so doors with the same settings share
 * one name. The deriving functions do not run the validity check on their results; a room key with
 * illegal characters passes through unchanged.
 */
#include "markers/tarnel_icon_semantic_ids.h"

#include "base/text.h"
#include "markers/tarnel_icon_canonical_json.h"

namespace korvane {

namespace {

bool isLowerAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Door symbol settings that have a default when they are missing or not of their type.
void defaultText(Json &door, const char *key, const char *fallback)
{
    // Only a missing value or one of another type is replaced; an unknown or empty string stays
    // and so gives a different digest.
    if (!door.contains(key) || !door[key].is_string()) {
        door[key] = fallback;
    }
}

void defaultFlag(Json &door, const char *key)
{
    // Missing, false and non-boolean values all become false and so lead to the same name.
    const bool set = door.contains(key) && door[key].is_boolean() && door[key].get<bool>();
    door[key] = set;
}

} // namespace

bool tarnelIconSemanticIdIsValid(const QString &text)
{
    // The emptiness test must come first, because `front()` needs at least one character.
    if (text.isEmpty() || text.size() > kMaxTarnelIconSemanticIdLength
        || !isLowerAlphanumeric(text.front())) {
        return false;
    }
    for (QChar c : text) {
        if (!isLowerAlphanumeric(c) && c != u'.' && c != u'_' && c != u'-') {
            return false;
        }
    }
    return true;
}

QString tarnelRoomIconSemanticId(const QString &key)
{
    return key.startsWith(QLatin1String("room.")) ? key : QStringLiteral("room.") + key;
}

bool tarnelRoomIconIsGeneric(const QString &key)
{
    return key == QLatin1String("generic") || key == QLatin1String("room.generic");
}

QString tarnelRoomNameAlias(const QString &name)
{
    QString folded = trimmedText(name).toLower();
    // Folding follows lower-casing, so the capital forms are covered as well.
    folded.replace(u'č', u'c').replace(u'š', u's').replace(u'ž', u'z');
    QString slug;
    bool inRun = false;
    for (QChar c : folded) {
        if (isLowerAlphanumeric(c)) {
            slug += c;
            inRun = false;
        } else if (!inRun) {
            // "Kopalnica / WC" becomes "kopalnica_wc": the space, slash and space form one run.
            slug += u'_';
            inRun = true;
        }
    }
    qsizetype begin = 0;
    qsizetype end = slug.size();
    while (begin < end && slug[begin] == u'_') {
        ++begin;
    }
    while (end > begin && slug[end - 1] == u'_') {
        --end;
    }
    return QStringLiteral("room.name.") + slug.mid(begin, end - begin);
}

QString tarnelDoorVariantAlias(const Json &doorSettings)
{
    // Works on a copy that keeps settings not named below, so a difference in any of those still
    // gives another name.
    Json door = doorSettings.is_object() ? doorSettings : Json::object();
    defaultText(door, "type", "wrap_frame");
    defaultText(door, "opening", "left_inward");
    defaultText(door, "alignment", "center");
    defaultFlag(door, "sliding_glass");
    defaultFlag(door, "has_transom");
    defaultText(door, "sidelight", "none");
    door.erase("rotation");
    return QStringLiteral("door.variant.") + tarnelIconSha256(tarnelIconCanonicalJson(door));
}

} // namespace korvane
