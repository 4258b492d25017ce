#pragma once

#include "gateway/routed.h"

#include <memory>

namespace korvane::server {

class ObjectReadPause;

// /storage/v1/object/…: objects live as files in <state>/objects, their rows in storage.objects.
// Who may read or write a path is SQL's answer (storage.korvane_storage_can_read/can_write).
// `readPause` (test hooks only, else null) may hold reads before they open a file.
Routed routeStorage(const GatewayRequest &request, const QString &rest, const QString &stateFolder,
    const std::shared_ptr<ObjectReadPause> &readPause);

// An object path the storage accepts: segments that are not empty, "." or "..", no "\", no
// control characters; absent for anything else.
std::optional<std::string> safeObjectName(const QStringList &encodedSegments);

constexpr qsizetype maxObjectBytes = 48 * 1024 * 1024;

} // namespace korvane::server
