#pragma once

#include "base/sha256.h"
#include "support/cloud_test_server.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>

namespace korvane::testing {

// Stores `bytes` at `path` of the project bucket as the owner whose token is `ownerBearer`.
inline void storeAsOwner(const CloudTestServer &server, const QByteArray &ownerBearer,
    const QString &path, const QByteArray &bytes)
{
    const TestHttpReply reply = server.send("POST",
        QStringLiteral("/storage/v1/object/korvane-project-backups/") + path, bytes, ownerBearer,
        { { "x-upsert", "true" }, { "content-type", "application/octet-stream" } });
    if (reply.status != 200) {
        throw std::runtime_error("the object was not stored: " + reply.body.toStdString());
    }
}

// The owner publishes `bytes` as the project's current revision, as the publishing code leaves
// it; gives the revision's row id.
inline QString publishAsOwner(const CloudTestServer &server, const QString &ownerId,
    const QByteArray &ownerBearer, const QByteArray &bytes, const QString &projectId)
{
    const QString sha = sha256Hex(bytes);
    const QString path = ownerId + u'/' + projectId + u'/' + sha + QStringLiteral(".korvane");
    storeAsOwner(server, ownerBearer, path, bytes);
    const std::string id =
        *server
             .sql("INSERT INTO public.korvane_project_backups (user_id, project_id, "
                  "project_name, storage_path, revision_key,"
                  " byte_length, sha256, project_updated_at) VALUES ($1::uuid, $2::text, "
                  "'Hiša', $3::text, $4::text,"
                  " $5::bigint, $4::text, now()) RETURNING id::text",
                 { ownerId.toStdString(), projectId.toStdString(), path.toStdString(),
                     sha.toStdString(), std::to_string(bytes.size()) })
             .at(0)
             .at(0);
    server.sql("INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, "
               "revision_key, generation)"
               " VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1) ON CONFLICT (user_id, "
               "project_id) DO UPDATE"
               " SET backup_id = EXCLUDED.backup_id, revision_key = EXCLUDED.revision_key,"
               " generation = public.korvane_project_heads.generation + 1",
        { ownerId.toStdString(), projectId.toStdString(), id, sha.toStdString() });
    return QString::fromStdString(id);
}

// A team "Ekipa" of the owner with `memberId` as a member, sharing the owner's project
// `projectId` with the team and granting it to the member; gives the team's id.
inline QString shareWithTeamMember(const CloudTestServer &server, const QString &ownerId,
    const QString &memberId, const QString &projectId)
{
    const std::string team =
        *server.sql("INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")
             .at(0)
             .at(0);
    server.sql("INSERT INTO public.korvane_team_members (team_id, user_id, role) VALUES "
               "($1::uuid, $2::uuid, 'owner'), ($1::uuid, $3::uuid, 'member')",
        { team, ownerId.toStdString(), memberId.toStdString() });
    server.sql("INSERT INTO public.korvane_team_project_shares (team_id, owner_id, project_id) "
               "VALUES ($1::uuid, $2::uuid, $3::text)",
        { team, ownerId.toStdString(), projectId.toStdString() });
    server.sql("INSERT INTO public.korvane_team_grants (team_id, user_id, owner_id, project_id) "
               "VALUES ($1::uuid, $2::uuid, $3::uuid, $4::text)",
        { team, memberId.toStdString(), ownerId.toStdString(), projectId.toStdString() });
    return QString::fromStdString(team);
}

} // namespace korvane::testing
