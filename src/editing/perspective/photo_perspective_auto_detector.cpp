/*
 * Turns the result of the perspective analysis into a suggested correction with a confidence
 * level. The asynchronous entry point answers empty input itself and hands the rest to a
 * background worker, which analyses the photo, copies the corners, checks them and grades the
 * score.
 */
#include "editing/perspective/photo_perspective_auto_detector.h"

#include "base/async.h"

#include <QFuture>

#include <algorithm>

namespace korvane {

namespace {

constexpr double kHighConfidence = 0.76;
constexpr double kMediumConfidence = 0.5;

} // namespace

PhotoPerspectiveConfidence photoPerspectiveConfidenceForScore(double score)
{
    // Clamping does not move the thresholds, which are inclusive: 0.76 is high, 0.75 medium and
    // 0.49 low.
    const double clamped = std::clamp(score, 0.0, 1.0);
    if (clamped >= kHighConfidence) {
        return PhotoPerspectiveConfidence::high;
    }
    if (clamped >= kMediumConfidence) {
        return PhotoPerspectiveConfidence::medium;
    }
    return PhotoPerspectiveConfidence::low;
}

QFuture<BackgroundOutcome<std::optional<PhotoPerspectiveSuggestion>>>
LocalPhotoPerspectiveAutoDetector::detect(
    PhotoPerspectiveAutoMode mode, const QByteArray &photoBytes, bool ultraWideHint) const
{
    using Outcome = BackgroundOutcome<std::optional<PhotoPerspectiveSuggestion>>;
    // Empty bytes give a finished result without a suggestion and occupy no worker. detectNow has
    // no such shortcut, so a direct caller meets the analysis's own handling of an unreadable
    // header.
    if (photoBytes.isEmpty()) {
        return QtFuture::makeReadyFuture(Outcome::success(std::nullopt));
    }
    return runInBackground([mode, photoBytes, ultraWideHint] {
        return Outcome::capture([&] { return detectNow(mode, photoBytes, ultraWideHint); });
    });
}

std::optional<PhotoPerspectiveSuggestion> LocalPhotoPerspectiveAutoDetector::detectNow(
    PhotoPerspectiveAutoMode mode, const QByteArray &photoBytes, bool ultraWideHint)
{
    const std::optional<PerspectiveAnalysisResult> analysis =
        analysePhotoPerspective(photoBytes, mode, ultraWideHint);
    if (!analysis) {
        return std::nullopt;
    }
    // The indices follow the analysis order, clockwise from the top left; swapping two would twist
    // or mirror the quadrilateral.
    const auto &corners = analysis->corners;
    PhotoPerspectiveSuggestion suggestion;
    suggestion.correction.topLeft = { corners[0].x(), corners[0].y() };
    suggestion.correction.topRight = { corners[1].x(), corners[1].y() };
    suggestion.correction.bottomRight = { corners[2].x(), corners[2].y() };
    suggestion.correction.bottomLeft = { corners[3].x(), corners[3].y() };
    suggestion.correction.appliedAt = Instant::now().toLocal();
    // Corners that fail this check throw, so they surface as a failed outcome, whereas an analysis
    // without a result gives none.
    suggestion.correction.validate();
    suggestion.confidence = photoPerspectiveConfidenceForScore(analysis->score);
    return suggestion;
}

} // namespace korvane
