#pragma once

#include "base/json.h"
#include "transfer/viewer_capture_move_exceptions.h"
#include "transfer/viewer_cloud_capture_move_publisher.h"

#include <exception>
#include <optional>

namespace korvane {

// The pure rules of publishing a move: what a request must be, which commit failures are
// worth one resend or name a moved head, the commit's parameters and what its reply must be.
namespace captureMoveRules {

inline constexpr int kMaxCaptureIds = 5000;
inline constexpr int kMaxCaptureIdLength = 160;
inline constexpr int kMaxProjectNameLength = 80;

// The first failing check throws FormatException "Premik nima veljavne identitete
// projektov."; `request.targetProjectName` is taken as already trimmed.
void validateRequest(const ViewerCloudCaptureMoveRequest &request, const QString &ownerId);

// A socket failure, a time-out, a failure of the HTTP client, or a procedure failure whose
// code is three digits starting with 2 or 5: the one kind of failure that is sent again.
bool isTransientFailure(const std::exception_ptr &failure);

// The side a refusal with code "40001" or "PT409" and one of the three head messages names.
std::optional<ViewerCloudCaptureMoveConflictSide> conflictSideOf(const std::exception_ptr &failure);

// The procedure's parameters in their order; the capture ids sorted by UTF-16 code units.
Json commitParameters(const ViewerCloudCaptureMoveRequest &request,
    const QString &sourceStoragePath, const QString &targetStoragePath);

// Both rows of the reply, each read for the owner and equal to the side that was sent;
// anything else throws ViewerCloudCaptureMoveUncertainException.
ViewerCloudCaptureMoveResult readReply(
    const Json &reply, const Json &parameters, const QString &ownerId);

} // namespace captureMoveRules

} // namespace korvane
