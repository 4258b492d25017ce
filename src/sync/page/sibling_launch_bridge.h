#pragma once

#include "base/json.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// A receipt read back from the bridge folder after a request was carried out: the request
// file's path as its envelope names it (a repeat is carried out on that file) and the receipt
// object.
struct SiblingLaunchReceipt
{
    QString requestFile;
    Json receipt;
};

// What a sibling launch needs of the bridge folder and of the service that carries out the
// requests. Every future ends on any thread; a failure is an exception in it.
class SiblingLaunchBridge
{
public:
    virtual ~SiblingLaunchBridge();

    // Restores the window and brings it to the front (the host's "show").
    virtual QFuture<void> show() = 0;
    // Carries out the request of the file at `path`. `answeredOnItsOwn` runs on the UI thread
    // when the service answers the request itself (a capability query), before the future ends.
    virtual QFuture<void> handle(
        const QString &path, bool background, std::function<void()> answeredOnItsOwn) = 0;
    // Reads the request at `path` and writes its receipt with `members` after "schemaVersion"
    // and "requestId".
    virtual QFuture<void> writeReceipt(const QString &path, const Json &members) = 0;
    // Reads the request at `path` again and then its receipt, read as a request file is read
    // (a regular file reached through no link, at most 262,144 bytes) and decoded as a JSON
    // object; none when there is no such receipt.
    virtual QFuture<std::optional<SiblingLaunchReceipt>> readReceipt(const QString &path) = 0;
};

} // namespace korvane
