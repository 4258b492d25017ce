#pragma once

#include "base/json.h"
#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_preview_metadata.h"
#include "teams/viewer_team_shared_project.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane {

// The card of a shared project as the backend describes it now: the shared project, the
// published preview of its revision and the owner's chosen card image (either may be absent)
// and the revision's capture count.
struct ViewerTeamProjectPreviewMetadata
{
    static constexpr int kMaxCaptureCount = 500;

    ViewerTeamSharedProject project;
    std::optional<ViewerCloudPreviewMetadata> preview;
    std::optional<ViewerCloudProjectCardImageMetadata> cardImage;
    std::optional<int> captureCount;

    bool operator==(const ViewerTeamProjectPreviewMetadata &) const = default;

    // Two readings describe the same card exactly when their fingerprints are equal: the
    // identity, the revision's id and SHA-256, the card image's id and generation, the
    // preview's SHA-256, the access end (UTC) and the sorted archived photo ids, joined by ":"
    // with "null" for what is absent.
    QString fingerprint() const;

    // Fails with ViewerTeamException invalidData; the shared project's, the preview's and the
    // card image's own readers' failures pass unchanged.
    static ViewerTeamProjectPreviewMetadata fromJson(const Json &value);
};

// The picture a shared project's card shows: the card image itself, or a cover cut from the
// published preview.
struct ViewerTeamProjectPreview
{
    QString identity;
    QString packageSha256;
    QByteArray imageBytes;
    std::optional<int> captureCount;

    bool operator==(const ViewerTeamProjectPreview &) const = default;
};

} // namespace korvane
