#include "gateway/storage_routes.h"

#include "gateway/crypto.h"
#include "gateway/failure_replies.h"
#include "gateway/identity.h"
#include "gateway/object_files.h"
#include "gateway/object_read_pause.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace korvane::server {
namespace {

constexpr int maxNameBytes = 1024;
// A signed link is a bearer secret in an address: it lives a day at most.
constexpr int maxSignedSeconds = 24 * 3600;

struct ObjectAddress
{
    std::string bucket;
    std::string name;
};

std::optional<ObjectAddress> addressOf(const QStringList &segments)
{
    if (segments.size() < 2) {
        return std::nullopt;
    }
    const auto bucket = safeObjectName(segments.mid(0, 1));
    const auto name = safeObjectName(segments.mid(1));
    if (!bucket || !name) {
        return std::nullopt;
    }
    return ObjectAddress{ *bucket, *name };
}

HttpReply invalidPath()
{
    return storageFailure(400, "InvalidKey", "Invalid key");
}

HttpReply notFound()
{
    return storageFailure(404, "not_found", "Object not found");
}

// Resolves the bearer and asks SQL whether it may act on the object; replies on refusal.
std::optional<HttpReply> refuseUnlessAllowed(PgConnection &connection, const QByteArray &token,
    const ObjectAddress &address, const char *check, std::optional<Identity> &identity)
{
    if (token.isEmpty()) {
        return storageFailure(401, "Unauthorized", "Missing authorization header");
    }
    identity = identityForToken(connection, token);
    if (!identity) {
        return storageFailure(401, "InvalidJWT", "invalid JWT");
    }
    actAs(connection, identity);
    const bool allowed = connection
                             .exec(std::string("SELECT storage.") + check + "($1, $2)",
                                 { address.bucket, address.name })
                             .scalar()
        == "t";
    connection.exec("RESET ROLE");
    if (!allowed) {
        return storageFailure(403, "Unauthorized", "new row violates row-level security policy");
    }
    if (connection.exec("SELECT 1 FROM storage.buckets WHERE id = $1", { address.bucket })
            .empty()) {
        return storageFailure(404, "Bucket not found", "Bucket not found");
    }
    return std::nullopt;
}

// How often a read looks its object's row up for a file that is gone. The look takes the file's
// lock (shared) with the row, and the housekeeping deletes no file whose lock it cannot take,
// so the file stays until the read's transaction ends, however slow its opening; only a
// replacement and its file's deletion that both fall within the look itself, between its
// reading of the row and its taking of the lock, leave it a file that is gone. The row, read
// again, names the new file.
constexpr int maxRowLooks = 5;

// Call in a transaction, which holds the file's lock until the file is open.
HttpReply serveFile(PgConnection &connection, const ObjectAddress &address,
    const QString &stateFolder, const std::shared_ptr<ObjectReadPause> &readPause)
{
    std::string missingFile;
    for (int look = 0; look < maxRowLooks; ++look) {
        const PgRows rows =
            connection.exec("SELECT file, coalesce(content_type, 'application/octet-stream'), "
                            "coalesce(cache_control, 'no-cache'), "
                            "pg_advisory_xact_lock_shared("
                    + objectFileLock("file")
                    + ") FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                { address.bucket, address.name });
        if (rows.empty()) {
            return notFound();
        }
        if (*rows.rows[0][0] == missingFile) {
            break; // the row still names the file that is gone: no replacement explains it
        }
        if (readPause) {
            readPause->pauseRead();
        }
        auto file = std::make_shared<QFile>(
            QDir(stateFolder).filePath(QString::fromStdString(*rows.rows[0][0])));
        if (!file->open(QIODevice::ReadOnly)) {
            missingFile = *rows.rows[0][0];
            continue;
        }
        // Read in blocks on the connection's thread while the reply goes out.
        file->moveToThread(QCoreApplication::instance()->thread());
        HttpReply reply;
        reply.streamedLength = file->size();
        reply.streamedBody = std::move(file);
        reply.contentType = QByteArray::fromStdString(*rows.rows[0][1]);
        reply.headers.emplace_back("Cache-Control", QByteArray::fromStdString(*rows.rows[0][2]));
        // The stored type came from the uploader: a browser must neither guess nor show it as
        // a page of the API's origin.
        reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
        reply.headers.emplace_back("Content-Disposition", "attachment");
        return reply;
    }
    return internalError();
}

// Every upload of an owner takes the owner's lock first, before it reads or writes any row: the
// writers of a path (its owner, see storage.korvane_storage_can_write) wait for each other
// here, so each sees what the one before it committed, and none holds a row another waits for.
void lockOwner(PgConnection &connection, const std::string &owner)
{
    connection.exec(
        "SELECT pg_advisory_xact_lock(hashtextextended('korvane-quota:' || $1, 0))", { owner });
}

// Whether the owner's objects, the one at the address replaced by `bytes`, would hold more than
// the quota. Call with the owner's lock held.
bool exceedsQuota(
    PgConnection &connection, const std::string &owner, const ObjectAddress &address, qint64 bytes)
{
    return connection
               .exec("SELECT coalesce(sum(byte_length), 0) + $4::bigint > "
                     "(SELECT owner_quota_bytes FROM storage.settings) FROM storage.objects "
                     "WHERE owner = $1::uuid AND NOT (bucket_id = $2 AND name = $3)",
                   { owner, address.bucket, address.name, std::to_string(bytes) })
               .scalar()
        == "t";
}

// The row naming the new file; a replaced row's file is released by the same statement (a
// trigger on storage.objects), so every replaced file is released exactly when its replacement
// commits. Empty when a create-once finds the path taken.
PgRows storeRow(PgConnection &connection, const PgParams &params, bool upsert)
{
    const std::string insert = "INSERT INTO storage.objects (bucket_id, name, owner, byte_length, "
                               "sha256, content_type, cache_control, file) VALUES ($1, $2, $3, $4, "
                               "$5, $6, $7, $8) ON CONFLICT (bucket_id, name) ";
    return connection.exec(insert
            + (upsert ? "DO UPDATE SET owner = EXCLUDED.owner, byte_length = "
                        "EXCLUDED.byte_length, sha256 = EXCLUDED.sha256, content_type = "
                        "EXCLUDED.content_type, cache_control = EXCLUDED.cache_control, file = "
                        "EXCLUDED.file, updated_at = now() RETURNING name"
                      : "DO NOTHING RETURNING name"),
        params);
}

Routed upload(
    const GatewayRequest &request, const ObjectAddress &address, const QString &stateFolder)
{
    const bool upsert = request.method == "PUT" || request.header("x-upsert").toLower() == "true";
    const QByteArray token = request.bearerToken();
    QByteArray contentType = request.header("content-type");
    const QByteArray cacheControl = request.header("cache-control");
    const QByteArray bytes = request.body;
    return Routed::later([=](PgConnection &connection) -> HttpReply {
        std::string writtenFile;
        try {
            HttpReply reply = inTransaction(connection, [&]() -> HttpReply {
                std::optional<Identity> identity;
                if (auto refusal = refuseUnlessAllowed(
                        connection, token, address, "korvane_storage_can_write", identity)) {
                    return *refusal;
                }
                lockOwner(connection, identity->userId);
                // The lock may have waited for the account's deletion, which ended its sessions.
                if (!identityForToken(connection, token)) {
                    return storageFailure(401, "InvalidJWT", "invalid JWT");
                }
                if (!upsert
                    && !connection
                            .exec(
                                "SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                                { address.bucket, address.name })
                            .empty()) {
                    return storageFailure(409, "Duplicate", "The resource already exists");
                }
                if (exceedsQuota(connection, identity->userId, address, bytes.size())) {
                    return storageFailure(
                        413, "Payload too large", "The owner's storage quota is used up");
                }
                writtenFile = writeObjectFile(connection, stateFolder, bytes);
                const PgParams params{ address.bucket, address.name, identity->userId,
                    std::to_string(bytes.size()), sha256Hex(bytes),
                    contentType.isEmpty() ? PgValue() : contentType.toStdString(),
                    cacheControl.isEmpty() ? PgValue() : cacheControl.toStdString(), writtenFile };
                if (storeRow(connection, params, upsert).empty()) { // a parallel create-once won
                    return storageFailure(409, "Duplicate", "The resource already exists");
                }
                return HttpReply::json(200, Json{ { "Key", address.bucket + "/" + address.name } });
            });
            if (reply.status != 200 && !writtenFile.empty()) {
                removeObjectFile(stateFolder, writtenFile);
            }
            return reply;
        } catch (...) {
            if (!writtenFile.empty()) {
                removeObjectFile(stateFolder, writtenFile);
            }
            return internalError();
        }
    });
}

Routed download(const GatewayRequest &request, const ObjectAddress &address,
    const QString &stateFolder, const std::shared_ptr<ObjectReadPause> &readPause)
{
    const QByteArray token = request.bearerToken();
    return Routed::later([=](PgConnection &connection) -> HttpReply {
        return inTransaction(connection, [&]() -> HttpReply {
            connection.declareReadOnly();
            std::optional<Identity> identity;
            if (auto refusal = refuseUnlessAllowed(
                    connection, token, address, "korvane_storage_can_read", identity)) {
                return *refusal;
            }
            return serveFile(connection, address, stateFolder, readPause);
        });
    });
}

Routed createSignedLink(const GatewayRequest &request, const ObjectAddress &address)
{
    const auto body = parseObjectBody(request.body);
    const auto expires = body ? body->find("expiresIn") : Json::const_iterator();
    if (!body || expires == body->end() || !expires->is_number_integer()
        || expires->get<long long>() < 1 || expires->get<long long>() > maxSignedSeconds) {
        return Routed::now(
            storageFailure(400, "InvalidRequest", "expiresIn must be a whole number of seconds"));
    }
    const long long seconds = expires->get<long long>();
    const QByteArray token = request.bearerToken();
    return Routed::later([=](PgConnection &connection) -> HttpReply {
        return inTransaction(connection, [&]() -> HttpReply {
            std::optional<Identity> identity;
            if (auto refusal = refuseUnlessAllowed(
                    connection, token, address, "korvane_storage_can_read", identity)) {
                return *refusal;
            }
            if (connection
                    .exec("SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                        { address.bucket, address.name })
                    .empty()) {
                return notFound();
            }
            const QByteArray secret = randomToken();
            connection.exec("INSERT INTO storage.signed_links (hash, bucket_id, name, expires_at) "
                            "VALUES ($1, $2, $3, now() + make_interval(secs => $4::integer))",
                { sha256Hex(secret), address.bucket, address.name, std::to_string(seconds) });
            const QString path = QString::fromStdString(address.bucket + "/" + address.name);
            return HttpReply::json(200,
                Json{ { "signedURL",
                    "/object/sign/" + QUrl::toPercentEncoding(path, "/").toStdString()
                        + "?token=" + secret.toStdString() } });
        });
    });
}

Routed serveSignedLink(const GatewayRequest &request, const ObjectAddress &address,
    const QString &stateFolder, const std::shared_ptr<ObjectReadPause> &readPause)
{
    const QByteArray secret = request.query.queryItemValue(QStringLiteral("token")).toUtf8();
    if (secret.isEmpty() || secret.size() > 128) {
        return Routed::now(storageFailure(400, "InvalidSignature", "Missing or invalid token"));
    }
    return Routed::later([=](PgConnection &connection) -> HttpReply {
        return inTransaction(connection, [&]() -> HttpReply {
            connection.declareReadOnly();
            const bool valid =
                !connection
                     .exec("SELECT 1 FROM storage.signed_links WHERE hash = $1 AND bucket_id = $2 "
                           "AND name = $3 AND expires_at > now()",
                         { sha256Hex(secret), address.bucket, address.name })
                     .empty();
            if (!valid) {
                return storageFailure(
                    400, "InvalidSignature", "The signature is invalid or has expired");
            }
            return serveFile(connection, address, stateFolder, readPause);
        });
    });
}

} // namespace

std::optional<std::string> safeObjectName(const QStringList &encodedSegments)
{
    std::string name;
    for (const QString &encoded : encodedSegments) {
        const QByteArray segment = QByteArray::fromPercentEncoding(encoded.toLatin1());
        const QString text = QString::fromUtf8(segment);
        if (segment.isEmpty() || segment == "." || segment == ".." || segment.contains('/')
            || segment.contains('\\') || text.toUtf8() != segment) {
            return std::nullopt;
        }
        for (const char c : segment) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return std::nullopt;
            }
        }
        if (!name.empty()) {
            name += '/';
        }
        name += segment.toStdString();
    }
    if (name.empty() || name.size() > maxNameBytes) {
        return std::nullopt;
    }
    return name;
}

Routed routeStorage(const GatewayRequest &request, const QString &rest, const QString &stateFolder,
    const std::shared_ptr<ObjectReadPause> &readPause)
{
    QStringList segments = rest.split(u'/');
    if (segments.size() < 3 || segments.front() != u"object") {
        return Routed::now(storageFailure(404, "not_found", "Not found"));
    }
    segments.removeFirst();
    const bool signedRoute = segments.front() == u"sign";
    if (signedRoute || segments.front() == u"authenticated") {
        segments.removeFirst();
    }
    const auto address = addressOf(segments);
    if (!address) {
        return Routed::now(invalidPath());
    }
    if (signedRoute) {
        return request.method == "POST" ? createSignedLink(request, *address)
            : request.method == "GET"
            ? serveSignedLink(request, *address, stateFolder, readPause)
            : Routed::now(storageFailure(405, "InvalidRequest", "Method not allowed"));
    }
    if (request.method == "GET") {
        return download(request, *address, stateFolder, readPause);
    }
    if (request.method == "POST" || request.method == "PUT") {
        return upload(request, *address, stateFolder);
    }
    return Routed::now(storageFailure(405, "InvalidRequest", "Method not allowed"));
}

} // namespace korvane::server
