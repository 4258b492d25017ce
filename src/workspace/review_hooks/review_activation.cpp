/*
 * Opens the local review store on demand and then activates the review controller. The package
 * provider is asked first; a store is opened only when it returns a package and none is held yet,
 * and the gateway is then kept for the life of the object. When the opening fails, the call
 * returns before the activation and the member stays null.
 */
#include "workspace/review_hooks/review_activation.h"

#include "base/failure.h"
#include "base/files.h"
#include "review/review_gateway.h"
#include "shell/page/page_liveness.h"
#include "workspace/composition/workspace_review_controller.h"

namespace korvane {

using namespace Qt::StringLiterals;

ReviewActivation::ReviewActivation(AppPaths paths, LocalReviewGatewayOpener opener, Options options)
    : m_paths(std::move(paths))
    , m_opener(std::move(opener))
    , m_options(options)
{
}

ReviewActivation::ReviewActivation(AppPaths paths, LocalReviewGatewayOpener opener)
    : ReviewActivation(std::move(paths), std::move(opener), Options{})
{
}

ReviewActivation::~ReviewActivation() = default;

void ReviewActivation::activate(bool background, bool panelOpen, const PageLiveness &liveness,
    WorkspaceReviewController &controller, const ReviewPackageProvider &localPackage)
{
    if (localPackage() && !m_localGateway) {
        if (m_options.refuseLocalStore) {
            controller.invalidate(u"Lokalni pregled v preizkusu zahteva ločeno shrambo."_s);
            return;
        }
        try {
            const std::optional<QString> dataDir = m_paths.userDataDir();
            // Calling an empty std::function would throw std::bad_function_call, so the opener is
            // tested together with the folder.
            if (!dataDir || !m_opener) {
                throw Failure(u"Local storage unavailable"_s);
            }
            m_localGateway = m_opener(joinPath(*dataDir, u"local-review"_s), localPackage);
            if (!m_localGateway) {
                throw Failure(u"Local storage unavailable"_s);
            }
        } catch (const std::exception &) {
            if (liveness.isActive()) {
                controller.invalidate(u"Lokalne shrambe pregleda ni bilo mogoče odpreti."_s);
            }
            return;
        }
    }
    // With the panel closed and no background call, the store may have been opened above while the
    // controller is not activated.
    if (liveness.isActive() && (panelOpen || background)) {
        controller.activate();
    }
}

} // namespace korvane
