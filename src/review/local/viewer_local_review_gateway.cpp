/*
 * Joins the file store to the page's package source: create waits for the guest id, then gives the
 * gateway a function that turns the current package into a binding through bindingFor.
 */
#include "review/local/viewer_local_review_gateway.h"

#include "review/local/viewer_file_local_review_store.h"
#include "review/viewer_review_contexts.h"

namespace korvane {

std::optional<LocalReviewBinding> ViewerLocalReviewGateway::bindingFor(
    const ViewerProjectPackage &package, const QString &actorId)
{
    try {
        return LocalReviewBinding(
            viewerReviewScopeForPackage(package.sha256.toLower(), actorId, package),
            viewerReviewContextsForPackage(package));
    } catch (const ReviewException &) {
        return std::nullopt;
    }
}

std::unique_ptr<ViewerLocalReviewGateway> ViewerLocalReviewGateway::create(
    const QString &folder, PackageSource packages)
{
    auto store = std::make_shared<ViewerFileLocalReviewStore>(folder);
    QFuture<QString> identity = store->localActorId();
    const QString actorId = identity.result(); // rethrows the store's failure
    // The package is asked for at each call, while the actor id stays the one read at creation. An
    // empty source or a null package gives no binding.
    BindingSource bindings = [packages = std::move(packages), actorId] {
        const std::shared_ptr<const ViewerProjectPackage> package = packages ? packages() : nullptr;
        return package ? bindingFor(*package, actorId) : std::nullopt;
    };
    return std::unique_ptr<ViewerLocalReviewGateway>(
        new ViewerLocalReviewGateway(std::move(bindings), actorId, std::move(store)));
}

} // namespace korvane
