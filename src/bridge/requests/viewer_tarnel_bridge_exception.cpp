/*
 * Turns each failure kind into the fixed text code that a receipt carries.
 * ViewerTarnelBridgeException::code() calls this with its own kind, so the code is worked out when
 * asked for. The message plays no part: two exceptions with different sentences but the same kind
 * give the same code.
 */
#include "bridge/requests/viewer_tarnel_bridge_exception.h"

namespace korvane {

QString viewerTarnelBridgeCode(ViewerTarnelBridgeFailure kind)
{
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // that was added without a code. The strings are written out and not built from the enumerator
    // names, so renaming mappingConflict, for example, would leave "mapping_conflict" in receipts
    // as it was.
    switch (kind) {
    case ViewerTarnelBridgeFailure::accessDenied:
        return QStringLiteral("access_denied");
    case ViewerTarnelBridgeFailure::accountMismatch:
        return QStringLiteral("account_mismatch");
    case ViewerTarnelBridgeFailure::busy:
        return QStringLiteral("busy");
    case ViewerTarnelBridgeFailure::cancelled:
        return QStringLiteral("cancelled");
    case ViewerTarnelBridgeFailure::conflict:
        return QStringLiteral("conflict");
    case ViewerTarnelBridgeFailure::folderLimit:
        return QStringLiteral("folder_limit");
    case ViewerTarnelBridgeFailure::invalidPath:
        return QStringLiteral("invalid_path");
    case ViewerTarnelBridgeFailure::invalidProject:
        return QStringLiteral("invalid_project");
    case ViewerTarnelBridgeFailure::invalidRequest:
        return QStringLiteral("invalid_request");
    case ViewerTarnelBridgeFailure::invalidStore:
        return QStringLiteral("invalid_store");
    case ViewerTarnelBridgeFailure::liveUnavailable:
        return QStringLiteral("live_unavailable");
    case ViewerTarnelBridgeFailure::mappingConflict:
        return QStringLiteral("mapping_conflict");
    case ViewerTarnelBridgeFailure::needsConfirmation:
        return QStringLiteral("needs_confirmation");
    case ViewerTarnelBridgeFailure::needsSignIn:
        return QStringLiteral("needs_sign_in");
    case ViewerTarnelBridgeFailure::ownerConnectionRequired:
        return QStringLiteral("owner_connection_required");
    case ViewerTarnelBridgeFailure::packageLimit:
        return QStringLiteral("package_limit");
    case ViewerTarnelBridgeFailure::projectUnavailable:
        return QStringLiteral("project_unavailable");
    case ViewerTarnelBridgeFailure::readOnly:
        return QStringLiteral("read_only");
    case ViewerTarnelBridgeFailure::requiresInteraction:
        return QStringLiteral("requires_interaction");
    case ViewerTarnelBridgeFailure::retargetConflict:
        return QStringLiteral("retarget_conflict");
    case ViewerTarnelBridgeFailure::retargetUnconfirmed:
        return QStringLiteral("retarget_unconfirmed");
    case ViewerTarnelBridgeFailure::roomUnavailable:
        return QStringLiteral("room_unavailable");
    case ViewerTarnelBridgeFailure::sharedBindingLimit:
        return QStringLiteral("shared_binding_limit");
    case ViewerTarnelBridgeFailure::sourceAuthorityRequired:
        return QStringLiteral("source_authority_required");
    case ViewerTarnelBridgeFailure::staleSnapshot:
        return QStringLiteral("stale_snapshot");
    case ViewerTarnelBridgeFailure::targetIncompatible:
        return QStringLiteral("target_incompatible");
    case ViewerTarnelBridgeFailure::unknownConnection:
        return QStringLiteral("unknown_connection");
    }
    // Reached only when kind holds a value outside the listed enumerators, such as one cast from
    // an integer. The caller then gets a null string, which also counts as empty.
    return QString();
}

} // namespace korvane
