#pragma once

#include "base/failure.h"

#include <exception>

namespace korvane {

// Why a cloud read failed; the cloud dialogs and the page's cloud messages word each one.
enum class ViewerCloudLoadIssue {
    signInRequired,
    accountBlocked,
    unavailable,
    integrity,
    unexpected
};

QString viewerCloudLoadIssueName(ViewerCloudLoadIssue issue); // "signInRequired"
QString viewerCloudLoadIssueText(
    ViewerCloudLoadIssue issue); // "ViewerCloudLoadIssue.signInRequired"

// A cloud read that failed for one of the five reasons.
class ViewerCloudLoadException : public KindedFailure<ViewerCloudLoadIssue>
{
public:
    explicit ViewerCloudLoadException(ViewerCloudLoadIssue issue);
    ViewerCloudLoadIssue issue() const noexcept { return kind(); }
};

// The one rule that maps any failure to its load issue.
ViewerCloudLoadIssue classifyViewerCloudLoadIssue(const std::exception_ptr &failure);

} // namespace korvane
