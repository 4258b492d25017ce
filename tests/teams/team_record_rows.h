/*
 * Builds valid backend answers as JSON and reports how a reader takes them. A test starts from a
 * fresh row, lets an AnswerChange alter it, and compares the text from readingOf() with the
 * expected outcome. The rows share the same ids and hash, so a backup, its preview, the grants and
 * the members refer to one another. Larger answers are put together from the smaller rows, so a
 * change to a small row reaches each answer that contains it.
 */
#pragma once

#include "base/failure.h"
#include "base/json.h"
#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"
#include "cloud/viewer_team_exception.h"

#include <QString>

#include <functional>

namespace korvane::testing {

// "accepted", "invalidData", or the text of another failure.
template <typename Read>
QString readingOf(Read read)
{
    // The value read is dropped; only whether reading throws counts. Exceptions of neither caught
    // type pass on to the test.
    try {
        read();
        return QStringLiteral("accepted");
    } catch (const ViewerTeamException &failure) {
        // Only invalidData becomes a fixed word. A team failure of another kind gives its message,
        // so a comparison with "invalidData" fails and shows what happened instead.
        return failure.failure() == ViewerTeamFailure::invalidData ? QStringLiteral("invalidData")
                                                                   : failure.message();
    } catch (const Failure &failure) {
        return failure.message();
    }
}

// One row of a table: what changes in an answer and what reading it gives.
struct AnswerChange
{
    // Names the case in a failure message; the change below edits the row in place.
    const char *what;
    std::function<void(Json &)> change;
    QString outcome;
};

// Team answers as the backend writes them, for one owner's project shared with one team; tests
// change single keys.
inline const QString kTeamId = QStringLiteral("0a5e2b7c-1d3f-4e6a-8b9c-0d1e2f3a4b5c");
inline const QString kTeamOwnerId = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");
inline const QString kTeamRevisionId = QStringLiteral("1b4e28ba-2fa1-41d2-883f-000000000007");
// 64 characters is the length of a SHA-256 in hex, and c is a hex digit, so the form is valid
// though no content was hashed. The preview uses e and the card image d, so mixed-up hashes show.
inline const QString kTeamSha = QString(64, u'c');

inline Json teamBackupRow(const QString &projectId = QStringLiteral("hisa"))
{
    Json row = Json::object();
    row["id"] = jsonString(kTeamRevisionId);
    row["user_id"] = jsonString(kTeamOwnerId);
    row["project_id"] = jsonString(projectId);
    row["project_name"] = "Hiša";
    // The path repeats the owner, project and hash of the other keys, as in
    // owner/hisa/ccc….korvane, the layout publishAsOwner() stores under. A test that changes only
    // one of these keys makes the row contradict itself.
    row["storage_path"] =
        jsonString(kTeamOwnerId + u'/' + projectId + u'/' + kTeamSha + QStringLiteral(".korvane"));
    row["revision_key"] = jsonString(kTeamSha);
    row["byte_length"] = 4096;
    row["sha256"] = jsonString(kTeamSha);
    row["project_updated_at"] = "2026-03-01T10:00:00Z";
    row["created_at"] = "2026-03-01T10:00:00Z";
    return row;
}

inline Json sharedProjectRow()
{
    Json row = Json::object();
    row["team_id"] = jsonString(kTeamId);
    row["team_name"] = "Ekipa Sever";
    row["owner_id"] = jsonString(kTeamOwnerId);
    row["project_id"] = "hisa";
    row["project_name"] = "Hiša";
    // The share itself has no end, while access_expires_at below ends the access on 1 June; a
    // reader must keep the two apart.
    row["expires_at"] = nullptr;
    row["backup"] = teamBackupRow();
    row["archived_photo_ids"] = Json::array();
    row["access_expires_at"] = "2026-06-01T08:00:00Z";
    return row;
}

inline const QString kInvitationId = QStringLiteral("5b1e7c3a-9d2f-4a6b-8c0d-1e2f3a4b5c6d");
inline const QString kMemberId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

inline Json teamRow(const char *role = "owner")
{
    return Json{ { "id", kTeamId.toStdString() }, { "name", "Ekipa Sever" }, { "role", role } };
}

// A project reference of the owner's "hisa" as the team procedures write it.
inline Json projectRefRow(const char *expiresAt = nullptr)
{
    Json row = Json::object();
    row["owner_id"] = jsonString(kTeamOwnerId);
    row["project_id"] = "hisa";
    row["project_name"] = "Hiša";
    // Both branches are wrapped in Json so that they have one type, and a null pointer becomes a
    // JSON null instead of being read as text.
    row["expires_at"] = expiresAt ? Json(expiresAt) : Json(nullptr);
    return row;
}

// A pending invitation of the team to ana@primer.si, its e-mail sent once.
inline Json invitationRow()
{
    Json row = Json::object();
    row["id"] = jsonString(kInvitationId);
    row["team_id"] = jsonString(kTeamId);
    row["team_name"] = "Ekipa Sever";
    row["email"] = "ana@primer.si";
    row["status"] = "pending";
    row["expires_at"] = "2026-03-15T10:00:00Z";
    row["projects"] = Json::array({ projectRefRow("2026-06-01T08:00:00Z") });
    // Must equal the length of projects above, here 1.
    row["project_count"] = 1;
    row["email_status"] = "sent";
    row["email_sent_at"] = "2026-03-01T10:05:00Z";
    row["version"] = 3;
    row["created_at"] = "2026-03-01T10:00:00Z";
    row["updated_at"] = "2026-03-01T10:05:00Z";
    row["accepted_at"] = nullptr;
    row["revoked_at"] = nullptr;
    // The attempt starts half a second before the sent time of 10:05:00, so the row also covers a
    // time with a fraction.
    row["email_attempted_at"] = "2026-03-01T10:04:59.5Z";
    row["email_last_sent_at"] = "2026-03-01T10:05:00Z";
    // Exactly one day after the last sent e-mail. The count of 0 fits the history, whose single
    // entry is not a reminder.
    row["email_next_reminder_at"] = "2026-03-02T10:05:00Z";
    row["email_reminder_count"] = 0;
    row["email_history"] = Json::array({ Json{ { "attempted_at", "2026-03-01T10:04:59.5Z" },
        { "status", "sent" }, { "is_reminder", false }, { "finished_at", "2026-03-01T10:05:00Z" },
        { "sent_at", "2026-03-01T10:05:00Z" } } });
    return row;
}

inline Json memberRow(const QString &userId, const char *role, const char *email)
{
    Json row = Json::object();
    row["user_id"] = jsonString(userId);
    row["email"] = email;
    row["role"] = role;
    row["status"] = "active";
    // Has blanks at both ends, so a reader meets a name that is not trimmed. Each member gets this
    // same name, the owner included.
    row["display_name"] = "  Ana Novak ";
    row["joined_at"] = "2026-03-02T09:00:00Z";
    row["revoked_at"] = nullptr;
    return row;
}

// The owner's administration view: the owner and one member with access to "hisa" until June.
inline Json adminSnapshotRow()
{
    Json row = Json::object();
    row["team"] = teamRow();
    // The ids tie in with the rows below: the grant is for the second member, on a project of the
    // first.
    row["members"] = Json::array({ memberRow(kTeamOwnerId, "owner", "lastnik@primer.si"),
        memberRow(kMemberId, "member", "ana@primer.si") });
    row["invitations"] = Json::array({ invitationRow() });
    row["projects"] = Json::array({ projectRefRow() });
    // The end date lies on the grant; the project entry above has none. Access of this member ends
    // on 1 June, the share does not.
    row["grants"] = Json::array(
        { Json{ { "user_id", kMemberId.toStdString() }, { "owner_id", kTeamOwnerId.toStdString() },
            { "project_id", "hisa" }, { "expires_at", "2026-06-01T08:00:00Z" } } });
    // The audit entry names people by e-mail and the project by name, without ids, so it cannot be
    // matched to the other rows by id.
    row["audit"] = Json::array({ Json{ { "action", "grant" },
        { "created_at", "2026-03-02T09:00:00Z" }, { "actor_email", "lastnik@primer.si" },
        { "target_email", "ana@primer.si" }, { "project_name", "Hiša" } } });
    return row;
}

// What revoking the member would take: "hisa", also seen through another team.
inline Json accessReviewRow()
{
    // Extends a copy of the plain reference with keys that only the review has, so projectRefRow()
    // elsewhere stays without them.
    Json project = projectRefRow();
    project["is_owner"] = false;
    project["other_access_may_exist"] = false;
    project["other_teams"] =
        Json::array({ Json{ { "team_id", "7c9e6679-7425-40de-944b-e07fc1f90ae7" },
            { "team_name", "Ekipa Jug" }, { "expires_at", nullptr } } });
    return Json{ { "team_id", kTeamId.toStdString() }, { "user_id", kMemberId.toStdString() },
        { "projects", Json::array({ project }) } };
}

// Made through the program's own metadata type, so the keys are whatever toCacheJson() writes and
// are not spelled out here.
inline Json teamPreviewRow(int captureCount)
{
    ViewerCloudPreviewMetadata preview;
    // The same revision id and key as in teamBackupRow(), so the preview belongs to that backup.
    preview.backupId = kTeamRevisionId;
    preview.userId = kTeamOwnerId;
    preview.projectId = QStringLiteral("hisa");
    preview.revisionKey = kTeamSha;
    preview.sha256 = QString(64, u'e');
    // Built from the fields above, giving owner/hisa/ccc…/preview-v1-eee….jpg. sha256 must be set
    // before this line, since the path takes it from preview.
    preview.storagePath = kTeamOwnerId + QStringLiteral("/hisa/") + kTeamSha
        + QStringLiteral("/preview-v1-") + preview.sha256 + QStringLiteral(".jpg");
    preview.byteLength = 2000;
    preview.captureCount = captureCount;
    preview.createdAt = Instant::fromMilliseconds(1772000000000);
    return preview.toCacheJson();
}

inline Json teamCardImageRow(const QString &captureId)
{
    ViewerCloudProjectCardImageMetadata image;
    image.assetId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    image.userId = kTeamOwnerId;
    image.projectId = QStringLiteral("hisa");
    image.sourceRevisionKey = kTeamSha;
    image.captureId = captureId;
    image.sha256 = QString(64, u'd');
    // Unlike the preview's path, this one has no revision folder; the revision stands only in
    // sourceRevisionKey. The captureId goes into both the field and the file name, so the two
    // agree for whatever id a test passes.
    image.storagePath = kTeamOwnerId + QStringLiteral("/hisa/card-images/v1/") + captureId + u'-'
        + image.sha256 + QStringLiteral(".jpg");
    image.byteLength = 3000;
    image.generation = 4;
    image.assetCreatedAt = Instant::fromMilliseconds(1772000000000);
    image.selectedAt = Instant::fromMilliseconds(1772000000000);
    return image.toCacheJson();
}

} // namespace korvane::testing
