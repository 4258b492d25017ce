#pragma once

#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "support/cloud_test_server.h"

#include <QDir>
#include <QTemporaryDir>

namespace korvane::testing {

inline const QString kEmail = QStringLiteral("ana@example.com");
inline const QString kPassword = QStringLiteral("geslo-123");
inline const QString kNamespace = QString::fromUtf16(ViewerCloudConfiguration::kNamespace);
inline const QString kSessionKey = kNamespace + QStringLiteral(".session");

// The build's settings pointing at this test's server.
inline CloudBuildSettings cloudSettingsOf(const CloudTestServer &server)
{
    return CloudBuildSettings{ server.url().toString(), CloudTestServer::hostSuffix(),
        QString::fromLatin1(server.publishableKey()), CloudTestServer::publishableKeyPrefix(),
        QStringLiteral("kv_secret_"), QString() };
}

// A machine whose user's folders lie in `home`, trusting this test's server.
inline ViewerCloudEnvironment cloudEnvironmentIn(const CloudTestServer &server, const QDir &home)
{
    ViewerCloudEnvironment environment;
    environment.paths = AppPaths(PathPolicy::portable(), home.path());
    environment.tls = server.sslConfiguration();
    environment.cacheRoot = home.filePath(QStringLiteral("cache"));
    return environment;
}

// One user's machine: a home folder for the session files and the build's settings pointing
// at this test's server.
struct ClientMachine
{
    CloudTestServer server;
    QTemporaryDir home;
    QString userId = server.createUser(kEmail, kPassword);

    CloudBuildSettings settings() const { return cloudSettingsOf(server); }

    ViewerCloudEnvironment environment() const
    {
        return cloudEnvironmentIn(server, QDir(home.path()));
    }

    std::unique_ptr<ViewerCloudService> start() const
    {
        auto service = ViewerCloudConfiguration::initializeIfConfigured(settings(), environment());
        if (!service) {
            throw std::runtime_error("the test server's settings were not accepted");
        }
        return service;
    }

    // The stored session as the next start would read it (no window may hold the lease).
    std::optional<QString> storedSession() const
    {
        const auto storage = ViewerSessionStorage::open(
            ViewerCloudConfiguration::secureSessionFolder(environment().paths), kNamespace);
        return storage->read(kSessionKey);
    }

    int storageRequests() const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            count += entry["family"] == "storage" ? 1 : 0;
        }
        return count;
    }
};

} // namespace korvane::testing
