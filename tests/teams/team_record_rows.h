#pragma once

#include "base/json.h"
#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"

#include <QString>

namespace korvane::testing {

// Team answers as the backend writes them, for one owner's project shared with one team; tests
// change single keys.
inline const QString kTeamId = QStringLiteral("0a5e2b7c-1d3f-4e6a-8b9c-0d1e2f3a4b5c");
inline const QString kTeamOwnerId = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");
inline const QString kTeamRevisionId = QStringLiteral("1b4e28ba-2fa1-41d2-883f-000000000007");
inline const QString kTeamSha = QString(64, u'c');

inline Json teamBackupRow(const QString &projectId = QStringLiteral("hisa"))
{
    Json row = Json::object();
    row["id"] = jsonString(kTeamRevisionId);
    row["user_id"] = jsonString(kTeamOwnerId);
    row["project_id"] = jsonString(projectId);
    row["project_name"] = "Hiša";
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
    row["expires_at"] = nullptr;
    row["backup"] = teamBackupRow();
    row["archived_photo_ids"] = Json::array();
    row["access_expires_at"] = "2026-06-01T08:00:00Z";
    return row;
}

inline Json teamPreviewRow(int captureCount)
{
    ViewerCloudPreviewMetadata preview;
    preview.backupId = kTeamRevisionId;
    preview.userId = kTeamOwnerId;
    preview.projectId = QStringLiteral("hisa");
    preview.revisionKey = kTeamSha;
    preview.sha256 = QString(64, u'e');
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
    image.storagePath = kTeamOwnerId + QStringLiteral("/hisa/card-images/v1/") + captureId + u'-'
        + image.sha256 + QStringLiteral(".jpg");
    image.byteLength = 3000;
    image.generation = 4;
    image.assetCreatedAt = Instant::fromMilliseconds(1772000000000);
    image.selectedAt = Instant::fromMilliseconds(1772000000000);
    return image.toCacheJson();
}

} // namespace korvane::testing
