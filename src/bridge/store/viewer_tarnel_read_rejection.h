#pragma once

#include <QString>

#include <exception>

namespace korvane {

class ViewerTarnelBridgeStore;

// Answers a request whose file could not be read with an error receipt beside it: a failure
// of the sibling link with its own code and message, any other failure (a format or file
// system failure) as "invalid_request" with "Zahteva povezave Tarnel ni veljavna.". Nothing
// is written for a path that is no request file of the bridge folder; what writing the
// receipt throws reaches the caller.
void rejectFailedTarnelRead(
    const ViewerTarnelBridgeStore &store, const QString &path, const std::exception_ptr &failure);

} // namespace korvane
