#pragma once

#include "base/failure.h"

#include <QString>

namespace korvane {

// The failures of the link with the sibling program, each with the code a receipt carries.
enum class ViewerTarnelBridgeFailure {
    accessDenied,
    accountMismatch,
    busy,
    cancelled,
    conflict,
    folderLimit,
    invalidPath,
    invalidProject,
    invalidRequest,
    invalidStore,
    liveUnavailable,
    mappingConflict,
    needsConfirmation,
    needsSignIn,
    ownerConnectionRequired,
    packageLimit,
    projectUnavailable,
    readOnly,
    requiresInteraction,
    retargetConflict,
    retargetUnconfirmed,
    roomUnavailable,
    sharedBindingLimit,
    sourceAuthorityRequired,
    staleSnapshot,
    targetIncompatible,
    unknownConnection,
};

// The code as receipts write it: lower-case English with underscores ("invalid_request").
QString viewerTarnelBridgeCode(ViewerTarnelBridgeFailure kind);

// A failure of the sibling link. Its message is a Slovenian sentence for the user of the
// sibling program; code and message reach that user only through a receipt.
class ViewerTarnelBridgeException : public KindedFailure<ViewerTarnelBridgeFailure>
{
public:
    using KindedFailure::KindedFailure;

    QString code() const { return viewerTarnelBridgeCode(kind()); }
};

} // namespace korvane
