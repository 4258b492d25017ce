/*
 * Checks when the viewer's cloud service counts as configured and what its start does with the
 * settings. One helper varies the address and key and keeps the rest fixed, so the outcome of a
 * row comes from those two values. The first test asks for the yes or no answer alone. The other
 * two go through the start itself, which gives null for unconfigured settings, throws without a
 * local data folder, and otherwise returns a signed-out service that is disposed at the end.
 */
#include "base/service_failures.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Joins header, payload and signature with dots, in base64url without padding, as a JWT is
// written. The third part is just an encoded word, so the anon and service_role rows differ in
// nothing but the role in their payload.
QString tokenWithPayload(const QByteArray &payload)
{
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part("{\"alg\":\"HS256\"}") + u'.' + part(payload) + u'.' + part("signature");
}

CloudBuildSettings settings(const QString &address, const QString &key)
{
    return CloudBuildSettings{ address, QStringLiteral("korvane.example"), key,
        QStringLiteral("kv_publishable_"), QStringLiteral("kv_secret_"), QString() };
}

TEST(ViewerCloudConfiguration, IsConfiguredOnlyForAnHttpsBackendOfTheSuffixAndAPublicKey)
{
    const QString good = QStringLiteral("https://project.korvane.example");
    const QString publishable = QStringLiteral("kv_publishable_abcdefghijklmnopqrstuvwxyz01234");
    // The suffix has to match at a dot: project.korvane.example and korvane.example itself pass,
    // while evilkorvane.example ends in the same letters and is refused.
    const struct
    {
        const char *name;
        QString address;
        QString key;
        bool configured;
    } rows[] = {
        { "publishable key, no decoding", good, publishable, true },
        { "white space around the key", good, u"  "_qs + publishable + u"\n"_qs, true },
        { "the suffix itself", QStringLiteral("https://korvane.example"), publishable, true },
        { "empty build settings", QString(), QString(), false },
        { "http", QStringLiteral("http://project.korvane.example"), publishable, false },
        { "does not parse", QStringLiteral("https://exa mple:port"), publishable, false },
        { "host outside the suffix", QStringLiteral("https://project.other.example"), publishable,
            false },
        { "suffix glued to another name", QStringLiteral("https://evilkorvane.example"),
            publishable, false },
        { "empty key", good, QString(), false },
        { "secret key", good, QStringLiteral("kv_secret_abcdefghijklmnopqrstuvwxyz0123456"),
            false },
        { "token naming anon", good, tokenWithPayload(R"({"role":"anon"})"), true },
        { "token naming service_role", good, tokenWithPayload(R"({"role":"service_role"})"),
            false },
        { "token payload not an object", good, tokenWithPayload(R"(["anon"])"), false },
        { "token of two parts", good, QStringLiteral("abc.def"), false },
        { "token of four parts", good, tokenWithPayload(R"({"role":"anon"})") + u".x"_qs, false },
        { "token payload not base64", good, QStringLiteral("a.@@@.c"), false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            ViewerCloudConfiguration::isConfigured(settings(row.address, row.key)), row.configured);
    }
}

TEST(ViewerCloudConfiguration, StartGivesNoServiceUnconfiguredAndFailsWithoutLocalData)
{
    const CloudBuildSettings unconfigured = settings(QString(), QString());
    EXPECT_EQ(ViewerCloudConfiguration::initializeIfConfigured(unconfigured), nullptr);

    // One character after the prefix is enough for these settings to count as configured, so the
    // start goes on to the data folder, which is what must fail here.
    const CloudBuildSettings configured = settings(
        QStringLiteral("https://project.korvane.example"), QStringLiteral("kv_publishable_x"));
    ViewerCloudEnvironment blank;
    blank.paths = AppPaths(PathPolicy::portable(), std::nullopt); // LOCALAPPDATA blanks
    try {
        // The absent folder is reported by an exception, since a null result already stands for
        // unconfigured settings.
        ViewerCloudConfiguration::initializeIfConfigured(configured, blank);
        FAIL() << "started without a local application-data folder";
    } catch (const StateFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Windows LOCALAPPDATA is unavailable."));
    }
}

TEST(ViewerCloudConfiguration, StartsSignedOutWithTheSessionFolderAndInjectedCacheRoot)
{
    // Declared first and so destroyed last: the folder outlives the service and the environment
    // that point into it.
    QTemporaryDir local;
    ViewerCloudEnvironment environment;
    environment.paths = AppPaths(PathPolicy::native(), local.path());
    environment.cacheRoot = local.filePath(QStringLiteral("cache"));
    auto service = ViewerCloudConfiguration::initializeIfConfigured(
        settings(
            QStringLiteral("https://project.korvane.example"), QStringLiteral("kv_publishable_x")),
        environment);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->account(), std::nullopt);
    EXPECT_EQ(service->sessionStorageMode(), ViewerSessionStorageMode::remembered);
    EXPECT_EQ(service->defaultCacheDirectory(), local.filePath(QStringLiteral("cache")));
    // The session folder hangs from the user data directory, not from the injected cache root, so
    // moving the cache leaves the session where it was.
    const QString folder = ViewerCloudConfiguration::secureSessionFolder(environment.paths);
    EXPECT_EQ(folder,
        PathPolicy::native().join(
            *environment.paths.userDataDir(), QStringLiteral("secure_session")));
    EXPECT_TRUE(QFile::exists(
        ViewerSessionStorage::leaseFileFor(folder, QStringLiteral("korvane.viewer.dev"))));
    service->dispose();
}

} // namespace
} // namespace korvane
