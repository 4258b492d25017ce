#pragma once

#include "cloud/cloud_build_settings.h"
#include "platform/app_paths.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudService;

// What the cloud start takes from the system, so that tests hand in folders and TLS settings.
struct ViewerCloudEnvironment
{
    AppPaths paths = AppPaths::system();
    std::optional<QSslConfiguration> tls; // none: the system's trusted authorities
    // The cloud cache root; none: the app's folder in the local application data, else the
    // platform's application-support folder.
    std::optional<QString> cacheRoot;
};

// Decides whether the build carries a usable cloud configuration and builds the service.
class ViewerCloudConfiguration
{
public:
    static constexpr const char16_t *kNamespace = u"korvane.viewer.dev";

    // The address parses, is https and its host is the suffix or lies below it (a dot before
    // the suffix), and the key passes `isAcceptedKey`.
    static bool isConfigured(const CloudBuildSettings &settings = CloudBuildSettings::current());
    // A publishable key (by prefix, at once), or an older signed token whose payload names the
    // anonymous role; never a secret key.
    static bool isAcceptedKey(const CloudBuildSettings &settings);

    // The service, or none when the build is not configured. Throws StateFailure "Windows
    // LOCALAPPDATA is unavailable." without a local application-data folder, and whatever a
    // later step throws; the caller then runs without cloud. The stored session is restored
    // without waiting for the network.
    static std::unique_ptr<ViewerCloudService> initializeIfConfigured(
        const CloudBuildSettings &settings = CloudBuildSettings::current(),
        const ViewerCloudEnvironment &environment = {});

    // The secure session folder: <local app data>/Ostrel/KorvaneViewerDev/secure_session.
    static QString secureSessionFolder(const AppPaths &paths);
    // The cloud cache root when none is injected.
    static QString defaultCacheRoot(const AppPaths &paths);
};

} // namespace korvane
