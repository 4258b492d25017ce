#pragma once

#include "model/viewer_project_package.h"
#include "platform/app_paths.h"

#include <QString>

#include <functional>
#include <memory>

namespace korvane {

class PageLiveness;
class ReviewGateway;
class WorkspaceReviewController;

using ReviewPackageProvider = std::function<std::shared_ptr<const ViewerProjectPackage>()>;
// Opens the local review store in a folder; throws when it cannot be opened.
using LocalReviewGatewayOpener = std::function<std::unique_ptr<ReviewGateway>(
    const QString &folder, ReviewPackageProvider packageProvider)>;

// Switches the review of the shown capture on: opens the page's local review store the first
// time a file package needs it (in "local-review" of the app's data folder), then activates
// the controller while the review panel is open or for a background activation. A store that
// cannot be opened invalidates the controller, and the next activation tries again.
class ReviewActivation
{
public:
    struct Options
    {
        // A test run that would otherwise share the user's store refuses the local review.
        bool refuseLocalStore = false;
    };

    ReviewActivation(AppPaths paths, LocalReviewGatewayOpener opener, Options options);
    ReviewActivation(AppPaths paths, LocalReviewGatewayOpener opener);
    ~ReviewActivation();

    // `localPackage` is the package under local review now, none when there is none.
    void activate(bool background, bool panelOpen, const PageLiveness &liveness,
        WorkspaceReviewController &controller, const ReviewPackageProvider &localPackage);

    // The page's local review gateway, none until a local review was activated.
    ReviewGateway *localGateway() const { return m_localGateway.get(); }

private:
    AppPaths m_paths;
    LocalReviewGatewayOpener m_opener;
    Options m_options;
    std::unique_ptr<ReviewGateway> m_localGateway;
};

} // namespace korvane
