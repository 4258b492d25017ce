#pragma once

#include <QString>

namespace korvane {

// The cloud backend this build talks to: constants of the build (CMake cache settings
// KORVANE_CLOUD_*), not user settings. An empty address or key means a build without cloud.
struct CloudBuildSettings
{
    QString address; // https address of the backend
    QString hostSuffix; // the backend's host is this name or one below it ("localhost" in tests)
    QString publishableKey;
    QString publishableKeyPrefix; // a key with it is accepted without further checks
    QString secretKeyPrefix; // a key with it is refused: secret keys never enable the cloud
    QString extraCaFile; // development only: one more trusted authority (PEM), else empty
    // The address app invitations are sent from, as the invitation's preview names it.
    QString invitationSender;

    // The values this build was configured with.
    static CloudBuildSettings current();
};

} // namespace korvane
