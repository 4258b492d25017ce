#pragma once

#include "base/instant.h"
#include "editing/drafts/viewer_draft_scope.h"
#include "model/measurement_document.h"
#include "model/viewer_project_package.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One edited capture of a draft, taken from its edit controller. Base and current have the
// same capture id and belong to the draft's project; the saved document belongs to that id.
struct ViewerDraftCapture
{
    // The capture as the cloud last acknowledged it: the record with the controller's cloud
    // document, bound to the cloud's corrected photo or else the package's photo.
    ViewerCapture base;
    // The capture with the current document, bound to the pending corrected photo or else
    // the package's photo.
    ViewerCapture current;
    MeasurementDocument locallySavedDocument; // the controller's saved document
    std::optional<QString> locallySavedPhotoSha256;
    bool isNewCapture = false; // never reached the cloud; publishing must create it

    bool operator==(const ViewerDraftCapture &) const = default;
};

// A revision package built for publishing that the cloud has not acknowledged yet.
struct ViewerDraftUpload
{
    QString file; // the package file
    QString sha256;
    qint64 byteLength = 0;
    Instant projectUpdatedAt;
    QString baseRevisionSha256;
    QList<ViewerDraftCapture> captures; // what the package was built from

    bool operator==(const ViewerDraftUpload &) const = default;
};

// A tab's unpublished edits as the draft journal keeps them.
struct ViewerEditDraft
{
    ViewerDraftScope scope;
    QString baseRevisionSha256; // SHA-256 of the package file the edits are based on
    QList<ViewerDraftCapture> captures;
    std::optional<ViewerDraftUpload> upload;

    bool operator==(const ViewerEditDraft &) const = default;
};

} // namespace korvane
