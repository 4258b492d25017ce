/*
 * Builds backup, head and archive rows as JSON whose fields agree with each other, so a test can
 * break exactly one of them. A head is derived from a finished backup row, so a key changed in the
 * backup beforehand carries over into the head.
 */
#pragma once

#include "base/json.h"

#include <QString>

namespace korvane::testing {

// Rows as the backend writes them, for one owner; tests change single keys.
inline const QString kOwnerId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
inline const QString kOtherOwnerId = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");

// 64 characters is the length of a SHA-256 in hex; the fill must be a hex digit for the result to
// look like one.
inline QString digestOf(char fill)
{
    return QString(64, QChar::fromLatin1(fill));
}

// A revision id with `n` in its last group.
inline QString revisionId(int n)
{
    // The number is padded to twelve decimal digits: 12 gives a last group of 000000000012.
    return QStringLiteral("1b4e28ba-2fa1-41d2-883f-%1").arg(n, 12, 10, QChar(u'0'));
}

inline Json backupRow(const QString &id, const QString &projectId, const QString &name, char digest,
    const QString &createdAt, const QString &owner = kOwnerId)
{
    // One digest serves as revision key, checksum and file name in the storage path.
    const QString sha = digestOf(digest);
    Json row = Json::object();
    row["id"] = jsonString(id);
    row["user_id"] = jsonString(owner);
    row["project_id"] = jsonString(projectId);
    row["project_name"] = jsonString(name);
    row["storage_path"] =
        jsonString(owner + u'/' + projectId + u'/' + sha + QStringLiteral(".korvane"));
    row["revision_key"] = jsonString(sha);
    row["byte_length"] = 1024;
    row["sha256"] = jsonString(sha);
    row["project_updated_at"] = jsonString(createdAt);
    row["created_at"] = jsonString(createdAt);
    return row;
}

inline Json headRow(const Json &backup, qint64 generation = 1)
{
    Json row = Json::object();
    row["user_id"] = backup["user_id"];
    row["project_id"] = backup["project_id"];
    row["backup_id"] = backup["id"];
    row["revision_key"] = backup["revision_key"];
    row["generation"] = generation;
    row["updated_at"] = backup["created_at"];
    row["writer_device_id"] = nullptr;
    return row;
}

// The owner is fixed to kOwnerId, unlike in backupRow.
inline Json archiveRow(const QString &projectId, const char *type, const QString &itemId)
{
    Json row = Json::object();
    row["user_id"] = jsonString(kOwnerId);
    row["project_id"] = jsonString(projectId);
    row["item_type"] = type;
    row["item_id"] = jsonString(itemId);
    row["archived_at"] = "2026-03-01T10:00:00Z";
    return row;
}

} // namespace korvane::testing
