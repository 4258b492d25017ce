/*
 * Decides from the build settings whether the cloud can be used and, if so, puts the cloud service
 * together. The address must be https on an accepted host and the key must be of a public kind;
 * otherwise no service is made and no session storage is opened. The parts are built from the
 * bottom up: session storage, HTTP, client, transport, service. Each takes over or points to
 * earlier ones, so the order of construction matters.
 */
#include "cloud/viewer_cloud_configuration.h"

#include "base/files.h"
#include "base/json.h"
#include "base/service_failures.h"
#include "cloud/backend_client.h"
#include "cloud/qt_backend_http.h"
#include "cloud/qt_bounded_http_get.h"
#include "cloud/realtime/backend_realtime_client.h"
#include "cloud/realtime/qt_backend_realtime_socket.h"
#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"

#include <QFile>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QUrl>

namespace korvane {

namespace {

// Leading dots are dropped, so ".example.org" and "example.org" mean the same and both accept
// "a.example.org". An empty suffix matches no host, so a build without one has no usable address.
bool hostBelongsTo(const QString &host, QString suffix)
{
    while (suffix.startsWith(u'.')) {
        suffix.remove(0, 1);
    }
    if (suffix.isEmpty() || host.isEmpty()) {
        return false;
    }
    // "evil<suffix>" must not pass: only the suffix itself or a name below it.
    return host.compare(suffix, Qt::CaseInsensitive) == 0
        || host.endsWith(u'.' + suffix, Qt::CaseInsensitive);
}

// Reads the role from the middle part of a three-part JWT and accepts only "anon". This tells
// kinds of key apart; the signature part is not looked at.
bool isAnonymousToken(const QString &key)
{
    const QStringList parts = key.split(u'.');
    if (parts.size() != 3) {
        return false;
    }
    // Without the abort option Qt skips invalid characters and decodes the rest, so a damaged key
    // could still yield a payload.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return false;
    }
    try {
        const Json payload = parseJson(*decoded); // strict UTF-8
        const auto role = payload.is_object() ? payload.find("role") : payload.end();
        return payload.is_object() && role != payload.end() && role->is_string()
            && role->get<std::string>() == "anon";
    } catch (...) {
        return false;
    }
}

// A configuration from the environment wins over the extra CA file. The file's certificates are
// added to the default ones, so ordinary servers still verify; with neither set the result is
// empty.
std::optional<QSslConfiguration> tlsFor(
    const CloudBuildSettings &settings, const ViewerCloudEnvironment &environment)
{
    if (environment.tls) {
        return environment.tls;
    }
    if (settings.extraCaFile.isEmpty()) {
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(settings.extraCaFile));
    return tls;
}

} // namespace

// The order decides: the publishable prefix accepts at once, a blank key or the secret prefix
// refuses, and the rest must be an anonymous token. Empty prefixes are skipped, because every
// string starts with an empty one.
bool ViewerCloudConfiguration::isAcceptedKey(const CloudBuildSettings &settings)
{
    const QString key = settings.publishableKey.trimmed();
    if (!settings.publishableKeyPrefix.isEmpty() && key.startsWith(settings.publishableKeyPrefix)) {
        return true;
    }
    if (key.isEmpty()) {
        return false;
    }
    if (!settings.secretKeyPrefix.isEmpty() && key.startsWith(settings.secretKeyPrefix)) {
        return false;
    }
    return isAnonymousToken(key);
}

bool ViewerCloudConfiguration::isConfigured(const CloudBuildSettings &settings)
{
    const QUrl address(settings.address, QUrl::TolerantMode);
    if (settings.address.isEmpty() || !address.isValid()) {
        return false;
    }
    if (address.scheme() != u"https") {
        return false;
    }
    if (!hostBelongsTo(address.host(), settings.hostSuffix)) {
        return false;
    }
    return isAcceptedKey(settings);
}

// Throws when there is no user data folder, while defaultCacheRoot falls back to Qt's application
// data location.
QString ViewerCloudConfiguration::secureSessionFolder(const AppPaths &paths)
{
    const std::optional<QString> folder = paths.userDataDir();
    if (!folder) {
        throw StateFailure(QStringLiteral("Windows LOCALAPPDATA is unavailable."));
    }
    return paths.pathPolicy().join(*folder, QStringLiteral("secure_session"));
}

QString ViewerCloudConfiguration::defaultCacheRoot(const AppPaths &paths)
{
    if (const std::optional<QString> folder = paths.userDataDir()) {
        return paths.pathPolicy().join(*folder, QStringLiteral("korvane_cloud_cache"));
    }
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QStringLiteral("korvane_cloud_cache"));
}

// Returns null for settings that are not usable, but throws when a later step fails, such as
// finding the session folder.
std::unique_ptr<ViewerCloudService> ViewerCloudConfiguration::initializeIfConfigured(
    const CloudBuildSettings &settings, const ViewerCloudEnvironment &environment)
{
    if (!isConfigured(settings)) {
        return nullptr;
    }
    const QString folder = secureSessionFolder(environment.paths);
    // One namespace serves the session storage and, with the suffixes .pkce and .session, keeps
    // the two names derived from it apart.
    const QString ns = QString::fromUtf16(kNamespace);
    std::unique_ptr<ViewerSessionStorage> storage = ViewerSessionStorage::open(folder, ns);
    // Each part is owned by the next as soon as it is made, so a failure releases them in
    // the reverse order: client, then the session storage with its lease.
    auto verifierStorage =
        std::make_unique<SecureGotrueAsyncStorage>(*storage, ns + QStringLiteral(".pkce"));
    auto http = std::make_unique<QtBackendHttp>(BackendConnection{
        QUrl(settings.address), settings.publishableKey.trimmed(), tlsFor(settings, environment) });
    // The client keeps only a plain pointer to the verifier storage. It stays valid when the
    // unique pointer is moved into the transport below, as the object itself does not move.
    auto client = std::make_unique<BackendClient>(std::move(http), verifierStorage.get());
    client->setRealtime(std::make_unique<BackendRealtimeClient>(client->auth(),
        [connection = BackendConnection{ QUrl(settings.address), settings.publishableKey.trimmed(),
             tlsFor(settings, environment) }] {
            return std::make_unique<QtBackendRealtimeSocket>(connection);
        }));
    auto transport = SupabaseViewerCloudTransport::initialize(std::move(client),
        ns + QStringLiteral(".session"), std::move(storage), std::move(verifierStorage));
    transport->setStorageHttpClientFactory(
        [tls = tlsFor(settings, environment)] { return std::make_unique<QtBoundedHttpGet>(tls); });
    // Copied, since the service keeps the function below after `environment` may be gone. The
    // default cache root is worked out only when that function is called.
    const AppPaths paths = environment.paths;
    const std::optional<QString> cacheRoot = environment.cacheRoot;
    return std::make_unique<ViewerCloudService>(std::move(transport),
        [paths, cacheRoot] { return cacheRoot ? *cacheRoot : defaultCacheRoot(paths); });
}

} // namespace korvane
