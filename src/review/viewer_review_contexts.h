#pragma once

#include "model/viewer_project_package.h"
#include "review/review_scope.h"
#include "review/review_snapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The review pin of one capture: its id, the layers of its document in document order and
// its photo's SHA-256. Throws ReviewException(invalidInput) when these break the pin's rules.
ReviewCaptureContext viewerReviewCaptureContext(const ViewerCapture &capture);

// The pins of every capture of the package in package order but the excluded ones. Throws
// ReviewException(invalidData) for more than 5,000 pins or two of one capture.
QList<ReviewCaptureContext> viewerReviewContextsForPackage(
    const ViewerProjectPackage &package, const QSet<QString> &excludedCaptureIds = {});

// The review scope of an open package. Throws ReviewException(invalidInput) for ids or a
// revision key the scope refuses, and (conflict) when the package is not that project's
// revision: its project id differs, or its whole-file SHA-256 is not the revision key.
ReviewScope viewerReviewScopeForPackage(const QString &revisionKey, const QString &ownerId,
    const ViewerProjectPackage &package, const std::optional<QString> &teamId = std::nullopt);

// Throws ReviewException(conflict) unless the scope names this package: its project id and
// its whole-file SHA-256 in lower case as revision key.
void validateViewerReviewPackageScope(
    const ViewerProjectPackage &package, const ReviewScope &scope);

// Checks that a review read from the backend belongs on this package: the scope fits the
// package (conflict), the snapshot is of that scope and actor (invalidData), its context was
// registered (contextNotRegistered), and its pins are exactly the package's contexts, or the
// one context of `captureId` (invalidData when that capture is not pinned here).
void validateViewerReviewSnapshotForPackage(const QString &actorId,
    const ViewerProjectPackage &package, const ReviewScope &scope, const ReviewSnapshot &snapshot,
    const std::optional<QString> &captureId = std::nullopt,
    const QSet<QString> &excludedCaptureIds = {});

} // namespace korvane
