/*
 * Checks what an installation reports about itself and turns it into the parameters of the backend
 * procedure. The short make fills in this build's own values and hands them to the long one, which
 * is where the checks run. A value that fails a check throws before a report exists.
 */
#include "admin/viewer_installation_report.h"

#include "build_constants.h"
#include "cloud/viewer_installation_identity.h"

#include <QRegularExpression>

namespace korvane {

namespace {

constexpr qsizetype kInstallationIdLength = 43;
constexpr qsizetype kCommitLength = 40;
constexpr qint64 kMaxBuildNumber = 2147483647;

bool matchesWhole(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

} // namespace

bool ViewerInstallationReport::validBuild(
    const QString &version, qint64 buildNumber, const QString &channel, const QString &commit)
{
    static const QRegularExpression versionPattern(
        QStringLiteral("^(0|[1-9][0-9]{0,5})\\.(0|[1-9][0-9]{0,5})\\.(0|[1-9][0-9]{0,5})$"));
    // `$` also matches before a final line break, so the size check below is needed to hold the
    // commit to 40 characters.
    static const QRegularExpression commitPattern(QStringLiteral("^[a-f0-9]{40}$"));
    // Three numbers of six digits and two dots make exactly the 20 characters allowed. "1.20.3"
    // passes; "01.2.3" and "1.2" do not.
    return version.size() <= kMaxVersionLength && matchesWhole(versionPattern, version)
        && buildNumber >= 1 && buildNumber <= kMaxBuildNumber
        && (channel == u"dev" || channel == u"work") && commit.size() == kCommitLength
        && matchesWhole(commitPattern, commit);
}

ViewerInstallationReport ViewerInstallationReport::make(
    const QString &channel, const QString &installationId)
{
    return make(
        channel, installationId, build::version(), build::buildNumber, build::sourceCommit());
}

ViewerInstallationReport ViewerInstallationReport::make(const QString &channel,
    const QString &installationId, const QString &version, qint64 buildNumber,
    const QString &sourceCommit)
{
    if (installationId.size() != kInstallationIdLength
        || !ViewerInstallationIdentity::valid(installationId)
        || !validBuild(version, buildNumber, channel, sourceCommit)) {
        throw ViewerInstallationReportingException();
    }
    // The narrowing to int loses nothing, as validBuild has refused numbers above 2147483647.
    return { installationId, version, int(buildNumber), channel, sourceCommit };
}

Json ViewerInstallationReport::toRpcParameters() const
{
    Json parameters = Json::object();
    parameters["p_installation_id"] = jsonString(installationId);
    parameters["p_version"] = jsonString(version);
    parameters["p_build_number"] = buildNumber;
    parameters["p_channel"] = jsonString(channel);
    parameters["p_source_commit"] = jsonString(sourceCommit);
    return parameters;
}

} // namespace korvane
