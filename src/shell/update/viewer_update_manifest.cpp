/*
 * Decides which addresses the app may contact for updates and whether a decoded manifest offers a
 * newer build. Manifest members are first read leniently into text or integers, then judged
 * together in one condition, so a single broken rule makes the whole manifest unavailable. The
 * installer address passes through the host check, then the path and file name check. Nothing here
 * touches the network or keeps state between calls.
 */
#include "shell/update/viewer_update_manifest.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The manifest format this app reads.
constexpr qint64 kManifestSchemaVersion = 1;
const QString kDefaultMessage = u"Namesti najnovejšo različico Korvane Vovirovu."_s;

const QRegularExpression &versionPattern()
{
    // The pattern is built once, on first use. Anchoring makes it cover the whole text, so
    // "1.2.3-beta" does not pass as "1.2.3".
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[0-9]+\\.[0-9]+\\.[0-9]+"_s));
    return pattern;
}

const QRegularExpression &sha256Pattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-F0-9]{64}"_s));
    return pattern;
}

const QRegularExpression &installerNamePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        u"KorvaneViewer-(DEV|WORK)-[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+-x64-Setup-unsigned\\.exe"_s));
    return pattern;
}

// A member in its text form, trimmed; missing and null are the empty text.
QString textOf(const Json &manifest, const char *key)
{
    const auto found = manifest.find(key);
    if (found == manifest.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return qStringFromJson(*found).trimmed();
    }
    // Other JSON types are compared by their written form: the number 105 becomes "105" and true
    // becomes "true".
    return QString::fromStdString(found->dump()).trimmed();
}

// A JSON integer, or a text that reads as one ("105"); a real such as 105.0 is no integer.
std::optional<qint64> integerOf(const Json &manifest, const char *key)
{
    const auto found = manifest.find(key);
    if (found == manifest.end() || found->is_null()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        // A value above the signed range would turn negative in the conversion below, so it counts
        // as missing.
        if (found->is_number_unsigned()
            && found->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return found->get<qint64>();
    }
    if (found->is_number_float()) {
        return std::nullopt;
    }
    bool ok = false;
    // Text that is no whole number, such as "12a", the empty text or a dumped true, leaves ok
    // false and gives no value.
    const qint64 value = textOf(manifest, key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool fitsBuildNumber(qint64 value)
{
    return value <= std::numeric_limits<int>::max();
}

// The path's segments as a URL parser splits them: on "/" first, each decoded afterwards.
QStringList pathSegments(const QUrl &address)
{
    // Splitting the still encoded path keeps an encoded slash inside its segment:
    // "/downloads/a%2Fb" gives "downloads" and "a/b", not three segments. The second one then
    // fails the installer name pattern.
    QString path = address.path(QUrl::FullyEncoded);
    if (path.isEmpty()) {
        return {};
    }
    // Only one leading slash is dropped, so "//downloads/x" keeps an empty first segment and has
    // three in all, which the installer check refuses.
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    QStringList segments;
    for (const QString &segment : path.split(u'/')) {
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    }
    return segments;
}

} // namespace

QUrl ViewerUpdateOrigin::manifestAddress() const
{
    return QUrl(
        u"https://"_s + updateHost + u"/updates/viewer/"_s + channel.toLower() + u"/latest.json"_s);
}

bool ViewerUpdateOrigin::isOnUpdateHost(const QUrl &address) const
{
    if (!address.isValid() || address.scheme() != u"https"_s || !address.userInfo().isEmpty()) {
        return false;
    }
    QString authority = address.host().toLower();
    // An explicit port is part of the comparison, even the default one: an address with ":443"
    // matches only when the update host setting spells out ":443" too.
    if (address.port() != -1) {
        authority += u':' + QString::number(address.port());
    }
    // The test for empty text keeps an address without a host from matching an update host that is
    // not set.
    return !authority.isEmpty() && authority == updateHost.toLower();
}

bool ViewerUpdateOrigin::isTrustedInstallerUrl(const QUrl &address) const
{
    if (!isOnUpdateHost(address) || address.hasQuery() || address.hasFragment()) {
        return false;
    }
    const QStringList segments = pathSegments(address);
    return segments.size() == 2 && segments[0] == u"downloads"_s
        && installerNamePattern().match(segments[1]).hasMatch();
}

ViewerUpdateCheckResult ViewerUpdateOrigin::parseManifest(
    const Json &manifest, const Instant &checkTime) const
{
    const ViewerUpdateCheckResult unavailable{ ViewerUpdateCheckStatus::unavailable, checkTime,
        std::nullopt };
    if (!manifest.is_object()) {
        return unavailable;
    }
    const std::optional<qint64> schemaVersion = integerOf(manifest, "schemaVersion");
    const QString manifestChannel = textOf(manifest, "channel").toUpper();
    const QString latestVersion = textOf(manifest, "latestVersion");
    const std::optional<qint64> latestBuild = integerOf(manifest, "latestBuild");
    const std::optional<qint64> minimumBuild = integerOf(manifest, "minimumBuild");
    // Strict mode makes a malformed address invalid instead of repairing it, and the host check
    // then refuses it.
    const QUrl installerUrl(textOf(manifest, "installerUrl"), QUrl::StrictMode);
    const QString sha256 = textOf(manifest, "sha256").toUpper();
    const std::optional<qint64> length = integerOf(manifest, "length");
    const QString message = textOf(manifest, "message");

    // The order matters: each optional is tested before it is dereferenced. A missing schema
    // version compares unequal and fails as well. The range check on latestBuild also covers
    // minimumBuild, which may not exceed it, so both conversions to int further down keep their
    // values.
    const bool valid = schemaVersion == kManifestSchemaVersion && textOf(manifest, "appId") == appId
        && manifestChannel == channel.toUpper() && versionPattern().match(latestVersion).hasMatch()
        && latestBuild && *latestBuild > 0 && fitsBuildNumber(*latestBuild) && minimumBuild
        && *minimumBuild >= 0 && *minimumBuild <= *latestBuild
        && !textOf(manifest, "installerUrl").isEmpty() && isTrustedInstallerUrl(installerUrl)
        && sha256Pattern().match(sha256).hasMatch() && length && *length > 0;
    if (!valid) {
        return unavailable;
    }
    // Only the build number decides, not the version text. With build 105 installed, a manifest
    // for 105 or 104 is up to date and 106 is an update.
    if (*latestBuild <= installed.buildNumber) {
        return { ViewerUpdateCheckStatus::upToDate, checkTime, std::nullopt };
    }
    ViewerUpdate update;
    update.channel = manifestChannel;
    update.currentBuild = installed.buildNumber;
    update.latestVersion = latestVersion;
    update.latestBuild = int(*latestBuild);
    // The minimum build is handed on for the caller to use; it is not compared with the installed
    // build here.
    update.minimumBuild = int(*minimumBuild);
    update.installerUrl = installerUrl;
    update.sha256 = sha256;
    update.length = *length;
    update.message = message.isEmpty() ? kDefaultMessage : message;
    return { ViewerUpdateCheckStatus::updateAvailable, checkTime, update };
}

} // namespace korvane
