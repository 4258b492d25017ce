#pragma once

#include "model/viewer_project_package.h"
#include "review/local/local_review_gateway.h"

#include <functional>
#include <memory>

namespace korvane {

// The program's local review gateway: a LocalReviewGateway over the file store in a folder,
// bound to whatever package the page offers for local review at the moment it is asked.
class ViewerLocalReviewGateway : public LocalReviewGateway
{
    Q_OBJECT

public:
    // The package under local review now; none when there is none.
    using PackageSource = std::function<std::shared_ptr<const ViewerProjectPackage>()>;

    // Opens the store in `folder` and reads (on first use creates) its guest identity, waiting
    // for it: the identity's lock is held only while one 1 KiB file is read or written. Throws
    // ReviewException or the file system's failure when the store cannot be opened.
    static std::unique_ptr<ViewerLocalReviewGateway> create(
        const QString &folder, PackageSource packages);

    // The binding of `package` for the guest: its scope with its whole-file SHA-256 as revision
    // key and the pins of all its captures; none when either cannot be formed.
    static std::optional<LocalReviewBinding> bindingFor(
        const ViewerProjectPackage &package, const QString &actorId);

private:
    using LocalReviewGateway::LocalReviewGateway;
};

} // namespace korvane
