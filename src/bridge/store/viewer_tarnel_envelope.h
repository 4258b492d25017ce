#pragma once

#include "base/instant.h"
#include "bridge/requests/viewer_tarnel_request.h"

#include <QString>

namespace korvane {

// A request as read from its file: the checked request, the file, when the file was last
// changed (UTC, from the same status that gave its size) and the SHA-256 of exactly the bytes
// that were read, which tell a request whose content changed from one read before.
struct ViewerTarnelEnvelope
{
    ViewerTarnelRequest request;
    QString file; // the request file's path in normal form
    Instant modifiedAt;
    QString sha256; // 64 lower-case hexadecimal digits

    bool operator==(const ViewerTarnelEnvelope &) const = default;
};

} // namespace korvane
