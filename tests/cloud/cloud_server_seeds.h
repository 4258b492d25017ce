/*
 * Puts a project's published state straight into the database, so that tests can start from it
 * without uploading anything. It stores the revision first and then points the project's head at
 * it.
 */
#pragma once

#include "support/cloud_test_server.h"

#include <QString>

namespace korvane::testing {

// A published revision of the user's project and its head, as the publishing code leaves them;
// gives the revision's row id. The revision key is 64 times `digest`.
inline QString seedRevision(const CloudTestServer &server, const QString &userId,
    const QString &projectId, const QString &name, char digest,
    const char *createdAt = "2026-03-01T10:00:00Z")
{
    // With 'a' this is "aaa…", 64 characters long, used as the revision key, the checksum and the
    // file name in the storage path.
    const std::string sha(64, digest);
    const std::string user = userId.toStdString();
    const std::string project = projectId.toStdString();
    const SqlRows rows = server.sql(
        "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name, "
        "storage_path,"
        " revision_key, byte_length, sha256, project_updated_at, created_at)"
        " VALUES ($1::uuid, $2::text, $3::text, $1::text || '/' || $2::text || '/' || $4::text || "
        "'.korvane',"
        " $4::text, 2048, $4::text, $5::timestamptz, $5::timestamptz) RETURNING id::text",
        { user, project, name.toStdString(), sha, std::string(createdAt) });
    const std::string backupId = *rows.at(0).at(0);
    // A first call sets generation 1; another for the same project moves the head to the new
    // revision and makes it 2.
    server.sql("INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, "
               "revision_key, generation)"
               " VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1) ON CONFLICT (user_id, "
               "project_id) DO UPDATE"
               " SET backup_id = EXCLUDED.backup_id, revision_key = EXCLUDED.revision_key,"
               " generation = public.korvane_project_heads.generation + 1",
        { user, project, backupId, sha });
    return QString::fromStdString(backupId);
}

} // namespace korvane::testing
