#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

struct ViewerTarnelRequest;

// Requests applied on one link that a connection record remembers in "completed", request id
// to the SHA-256 of its file; the oldest goes first once a new one would exceed it.
inline constexpr qsizetype kMaxCompletedTarnelRequests = 64;

// Remembers in `record`'s "completed" that the request was applied: an id seen before keeps
// its place and takes the new digest, a new one is added last and the oldest entries beyond
// kMaxCompletedTarnelRequests are removed. A "completed" that is no object starts anew.
void addCompletedTarnelRequest(Json &record, const QString &requestId, const QString &sha256);

// The index of the first record, in file order, of the request's company and project (and,
// when the request names a connection, of that connection); none when no record matches.
std::optional<qsizetype> matchingTarnelRecord(
    const QList<Json> &records, const ViewerTarnelRequest &request);

} // namespace korvane
