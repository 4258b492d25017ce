#pragma once

#include "base/failure.h"
#include "base/json.h"

#include <QString>

namespace korvane {

// A failed installation report, whatever its cause; it is never shown to the user.
class ViewerInstallationReportingException : public Failure
{
public:
    ViewerInstallationReportingException()
        : Failure(QStringLiteral("Podatka o različici Vovirovu ni bilo mogoče potrditi."))
    {
    }
};

// What an installation tells the backend while it is in use: its id and the build it runs.
// Made only through `make`, which checks it.
struct ViewerInstallationReport
{
    static constexpr qsizetype kMaxVersionLength = 20;

    QString installationId;
    QString version;
    int buildNumber = 0;
    QString channel; // "dev" or "work"
    QString sourceCommit; // 40 lower-case hexadecimal digits

    bool operator==(const ViewerInstallationReport &) const = default;

    // The report of this build (its version, build number and source commit) for `channel`
    // and `installationId`; throws ViewerInstallationReportingException when it is out of
    // shape. `version`, `buildNumber` and `sourceCommit` stand in for the build's in tests.
    static ViewerInstallationReport make(const QString &channel, const QString &installationId);
    static ViewerInstallationReport make(const QString &channel, const QString &installationId,
        const QString &version, qint64 buildNumber, const QString &sourceCommit);

    // Whether a build is well formed: a version of at most 20 characters of three numbers
    // without leading zeros (each up to six digits), a build number of 1 to 2,147,483,647, the
    // channel "dev" or "work", and a commit of 40 lower-case hexadecimal digits. The
    // installations list checks its rows with it too.
    static bool validBuild(
        const QString &version, qint64 buildNumber, const QString &channel, const QString &commit);

    // The procedure's parameters, in order: p_installation_id, p_version, p_build_number,
    // p_channel, p_source_commit.
    Json toRpcParameters() const;
};

} // namespace korvane
