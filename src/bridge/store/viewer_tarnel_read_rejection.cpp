/*
 * Sorts a failed read by its exception type and passes it to the store as a bridge failure.
 */
#include "bridge/store/viewer_tarnel_read_rejection.h"

#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"

namespace korvane {

void rejectFailedTarnelRead(
    const ViewerTarnelBridgeStore &store, const QString &path, const std::exception_ptr &failure)
{
    try {
        // Rethrowing recovers the concrete type; `failure` must not be null. What reject() throws
        // in a handler leaves the function, past the catch-all below.
        std::rethrow_exception(failure);
    } catch (const ViewerTarnelBridgeException &bridgeFailure) {
        store.reject(path, bridgeFailure);
    } catch (...) {
        store.reject(path,
            ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::invalidRequest,
                QStringLiteral("Zahteva povezave Tarnel ni veljavna.")));
    }
}

} // namespace korvane
