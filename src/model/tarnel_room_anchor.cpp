/*
 * Reads, checks and writes the numbered room badges of a plan. Reading a list goes entry by entry
 * through TarnelRoomAnchor::fromJson(), which settles the field types before it takes values out
 * and then calls validate() for their ranges. A single bad entry throws and no partial list is
 * returned. Writing checks nothing, so anchors built in code need validate() before they are
 * written.
 */
#include "model/tarnel_room_anchor.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace korvane {

using namespace recordjson;

namespace {

constexpr size_t kMaxAnchors = 500;
constexpr qsizetype kMaxAnchorIdLength = 160;
constexpr qsizetype kMaxRoomNameLength = 240;
constexpr qint64 kMaxNumber = 100000;
// A badge may be drawn larger than the plan, but not without bound.
constexpr double kMaxAnchorSizeFraction = 4;

[[noreturn]] void failRoomAnchor(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

bool isAnchorFraction(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

// contains() must come first: operator[] on a const object has no defined result for a missing
// key.
bool isString(const Json &object, const char *key)
{
    return object.contains(key) && object[key].is_string();
}

bool isNumber(const Json &object, const char *key)
{
    return object.contains(key) && object[key].is_number();
}

} // namespace

void TarnelRoomAnchor::validate() const
{
    static const QRegularExpression iconKeyPattern(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,159}$"));
    // The label repeats the number, so number 7 needs exactly "P7", and "P07" fails; changing one
    // means changing the other. Both plan edges, 0 and 1, are valid positions, whereas a size of 0
    // is not.
    const bool valid = !id.isEmpty() && id.size() <= kMaxAnchorIdLength && trimmedText(id) == id
        && number >= 1 && number <= kMaxNumber && label == QStringLiteral("P%1").arg(number)
        && roomName.size() <= kMaxRoomNameLength && iconKeyPattern.match(roomIconKey).hasMatch()
        && (!roomId || (!roomId->isEmpty() && roomId->size() <= kMaxAnchorIdLength))
        && isAnchorFraction(x) && isAnchorFraction(y) && std::isfinite(sizeFraction)
        && sizeFraction > 0 && sizeFraction <= kMaxAnchorSizeFraction;
    if (!valid) {
        failRoomAnchor("Invalid Tarnel room anchor.");
    }
}

TarnelRoomAnchor TarnelRoomAnchor::fromJson(const Json &value)
{
    const Json *roomId = value.is_object() ? member(value, "roomId") : nullptr;
    // The type tests guard the get calls below, which would otherwise throw the JSON library's own
    // exception instead of FormatException. Only roomId may be missing; when member() finds it, it
    // must be a string. "kind" is required but not stored, since toJson() writes it as a constant.
    const bool shaped = value.is_object() && value.contains("kind") && value["kind"] == "room"
        && isString(value, "id") && isString(value, "label") && isString(value, "roomName")
        && isString(value, "roomIconKey") && value.contains("number") && isInteger(value["number"])
        && isNumber(value, "x") && isNumber(value, "y") && isNumber(value, "sizeFraction")
        && (roomId == nullptr || roomId->is_string());
    if (!shaped) {
        failRoomAnchor("Invalid Tarnel room anchor fields.");
    }
    TarnelRoomAnchor anchor;
    anchor.id = qStringFromJson(value["id"]);
    anchor.label = qStringFromJson(value["label"]);
    anchor.roomName = qStringFromJson(value["roomName"]);
    anchor.roomIconKey = qStringFromJson(value["roomIconKey"]);
    anchor.roomId = optionalString(value, "roomId");
    anchor.number = value["number"].get<qint64>();
    anchor.x = value["x"].get<double>();
    anchor.y = value["y"].get<double>();
    anchor.sizeFraction = value["sizeFraction"].get<double>();
    anchor.validate();
    return anchor;
}

Json TarnelRoomAnchor::toJson() const
{
    Json json = { { "id", jsonString(id) }, { "label", jsonString(label) }, { "kind", "room" },
        { "number", number }, { "x", x }, { "y", y }, { "sizeFraction", sizeFraction } };
    // Without a room id the key is left out, not written as null.
    if (roomId) {
        json["roomId"] = jsonString(*roomId);
    }
    json["roomName"] = jsonString(roomName);
    json["roomIconKey"] = jsonString(roomIconKey);
    return json;
}

QList<TarnelRoomAnchor> parseTarnelRoomAnchors(const Json &value)
{
    // The count is tested before an entry is read: 500 entries pass, 501 fail, and an empty array
    // gives an empty list.
    if (!value.is_array() || value.size() > kMaxAnchors) {
        failRoomAnchor("Invalid Tarnel room anchor packet.");
    }
    QList<TarnelRoomAnchor> anchors;
    QSet<QString> ids;
    for (const Json &entry : value) {
        // JSON object keys are always texts, so an object is a well-formed entry.
        if (!entry.is_object()) {
            failRoomAnchor("Invalid Tarnel room anchor entry.");
        }
        TarnelRoomAnchor anchor = TarnelRoomAnchor::fromJson(entry);
        // Only ids must be unique; two anchors may share a number and so a label. An entry is
        // compared after it has passed its own checks, so a faulty duplicate reports its own fault
        // first.
        if (ids.contains(anchor.id)) {
            failRoomAnchor("Duplicate Tarnel room anchor.");
        }
        // The id is stored before the move, which may leave anchor.id empty.
        ids.insert(anchor.id);
        anchors.append(std::move(anchor));
    }
    return anchors;
}

// Keeps the list order, on which nothing else in the result depends; the limit on the count and
// the unique ids are rules of parsing, not of writing.
Json tarnelRoomAnchorsToJson(const QList<TarnelRoomAnchor> &anchors)
{
    Json list = Json::array();
    for (const TarnelRoomAnchor &anchor : anchors) {
        list.push_back(anchor.toJson());
    }
    return list;
}

} // namespace korvane
