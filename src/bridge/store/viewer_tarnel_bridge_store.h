#pragma once

#include "base/json.h"
#include "base/os_error.h"
#include "bridge/store/tarnel_paths.h"
#include "bridge/store/viewer_tarnel_envelope.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

class AppPaths;
class ViewerTarnelBridgeException;

// The only access to the bridge folder, the private exchange area with the sibling program:
// <local application data>/Ostrel/TarnelKorvane/dev, whose folder "requests" holds the
// sibling's request files and the receipts written beside them. The store refuses every path
// that leaves the folder or passes through a symbolic link or junction, reads a request once
// through one open file within a fixed size, and writes each file through a new temporary
// file beside it and one rename, tried again while another process holds the target. It never
// lists the folder and deletes only its own temporary files.
//
// Under Windows the folder's paths compare without letter case. Elsewhere they compare with
// it, and the local application-data folder is resolved once, when the store is made (homes
// behind links are common); from "Ostrel" down nothing may be redirected.
//
// The store is a plain value holding its root. Every operation but the constructor, root()
// and requests() asks the file system and may wait (a rename onto a held target, up to
// 1,120 ms in all): call them off the UI thread. Failures: ViewerTarnelBridgeException with
// the folder's codes and messages, FormatException for a request that is not UTF-8 JSON, and
// FileException for what the file system refuses.
class ViewerTarnelBridgeStore
{
public:
    // A request file is at least one byte and at most this long.
    static constexpr qint64 kMaxRequestBytes = 262144;
    // The store's own record files are read up to this length.
    static constexpr qint64 kMaxRecordBytes = 1048576;
    // Renames onto a target another process holds: eight attempts, 40 to 280 ms apart.
    static constexpr int kRenameAttempts = 8;
    static constexpr std::chrono::milliseconds kRenameWaitStep{ 40 };

    // What tests replace: the wait between rename attempts (empty: the thread sleeps) and the
    // rename that replaces a target (empty: the platform's durable rename).
    struct Seams
    {
        std::function<void(std::chrono::milliseconds)> wait;
        std::function<std::optional<OsError>(const QString &from, const QString &to)> rename;
    };

    // Fixes the root; without a local application-data folder every operation fails.
    explicit ViewerTarnelBridgeStore(const AppPaths &appPaths, Seams seams = {});

    const QString &root() const { return m_root; }
    QString requests() const;
    const TarnelPaths &paths() const { return m_paths; }

    // Makes sure that the root and its requests folder exist (created owner-only) and that
    // neither, nor the nearest folder of the root that existed before, is redirected. Every
    // operation below runs it first.
    void initialize() const;

    // The request file at `path`, which must be a regular file named "<request id>.json"
    // directly in the requests folder, reached through no link.
    ViewerTarnelEnvelope read(const QString &path) const;

    // Writes the error receipt of the request file at `path` with the failure's code and
    // message, only when the path names a request file of the folder as read() requires;
    // otherwise nothing. A name that is no link identity fails as an invalid request.
    void reject(const QString &path, const ViewerTarnelBridgeException &failure) const;

    // Writes the receipt of the envelope's request: "schemaVersion" 1 and "requestId" first,
    // then `members` (a JSON object) in their order. A later receipt replaces an earlier one.
    void receipt(const ViewerTarnelEnvelope &envelope, const Json &members) const;

    // The receipt of the envelope's request as written there, read as a request file is read
    // (a regular file reached through no link, at most kMaxRequestBytes); none when there is
    // no such file or it holds no JSON object.
    std::optional<Json> readReceipt(const ViewerTarnelEnvelope &envelope) const;

    // The connection records of "connections-v1.json" in the root, each a whole object in file
    // order (members this program does not know included), or none when there is no file.
    // Refused as "invalid_store" when the file is larger than kMaxRecordBytes, redirected, or
    // not an object with "schemaVersion" 1 and an array "connections"; text that is no JSON
    // and an entry that is no object fail as FormatException. A failed read changes nothing.
    QList<Json> grants() const;
    // Writes the whole list as the connections file, replacing it.
    void saveGrants(const QList<Json> &records) const;
    // The retarget record of the operation ("retarget-<operation id>.json"), or none. The id
    // must be a link identity, so the name stays in the folder. Refused as "invalid_store" when
    // too large, redirected, no object with "schemaVersion" 1, or of another operation.
    std::optional<Json> retargetAttempt(const QString &operationId) const;
    // Writes the retarget record: "schemaVersion" 1 and "operationId" first, then `members`
    // (an object) in their order.
    void saveRetargetAttempt(const QString &operationId, const Json &members) const;

    // Writes `object` as compact UTF-8 JSON to `target` in one step; a target that exists
    // and is redirected is refused. A failed write leaves the earlier target as it was.
    void write(const QString &target, const Json &object) const;

private:
    bool isRedirected(const QString &path) const;
    // The path in normal form when its text names a file directly in the requests folder
    // with a request file's name, else empty.
    QString requestFilePath(const QString &path) const;
    QString receiptPath(const QString &requestId) const;
    // The text of a record file of the root; none when there is none. What is too large or
    // reached through a link fails with `invalid` ("invalid_store").
    std::optional<std::string> readRecordFile(const QString &file, const QString &invalid) const;

    TarnelPaths m_paths;
    QString m_root;
    Seams m_seams;
};

} // namespace korvane
