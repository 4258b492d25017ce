#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The numbered badge of one room on a sibling floor plan.
struct TarnelRoomAnchor
{
    QString id; // 1..160 characters, without surrounding white space
    QString label; // exactly "P" + number
    QString roomName; // at most 240 characters, may be empty
    QString roomIconKey; // ^[a-z0-9][a-z0-9._-]{0,159}$
    std::optional<QString> roomId; // 1..160 characters when present
    qint64 number = 1; // 1..100000
    double x = 0; // 0..1 of the plan width
    double y = 0; // 0..1 of the plan height
    double sizeFraction = 0.055; // above 0, at most 4

    bool operator==(const TarnelRoomAnchor &) const = default;

    // Throws FormatException "Invalid Tarnel room anchor." unless every field follows its
    // rule. Code that builds an anchor calls it.
    void validate() const;

    // Checks the field types ("Invalid Tarnel room anchor fields."), then validate().
    static TarnelRoomAnchor fromJson(const Json &value);
    Json toJson() const;
};

// A list of at most 500 room anchors with unique ids.
QList<TarnelRoomAnchor> parseTarnelRoomAnchors(const Json &value);
Json tarnelRoomAnchorsToJson(const QList<TarnelRoomAnchor> &anchors);

} // namespace korvane
