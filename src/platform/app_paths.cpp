/*
 * Finds the folder for a user's application data from environment variables handed in by the
 * caller. Both factories pass the variables through one helper that turns blank values into none,
 * and keep the result beside a path policy. userDataDir then joins the two fixed folder names onto
 * it, or passes the missing folder on as none.
 */
#include "platform/app_paths.h"

#include "base/text.h"

#include <QProcessEnvironment>

namespace korvane {

namespace {

// The per-user folder of this app inside the local application-data folder.
constexpr char16_t kVendorFolder[] = u"Ostrel";
constexpr char16_t kAppFolder[] = u"KorvaneViewerDev";

// The variable's value, or none when it is missing or blank.
std::optional<QString> nonBlankVariable(const QProcessEnvironment &environment, const QString &name)
{
    const QString value = environment.value(name);
    if (isBlank(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

AppPaths AppPaths::fromWindowsEnvironment(const QProcessEnvironment &environment)
{
    return AppPaths(
        PathPolicy::windows(), nonBlankVariable(environment, QStringLiteral("LOCALAPPDATA")));
}

AppPaths AppPaths::fromPortableEnvironment(const QProcessEnvironment &environment)
{
    const PathPolicy policy = PathPolicy::portable();
    // Taken as it stands, without the absolute-path test that the two variables below must pass.
    if (auto localAppData = nonBlankVariable(environment, QStringLiteral("LOCALAPPDATA"))) {
        return AppPaths(policy, localAppData);
    }
    const auto dataHome = nonBlankVariable(environment, QStringLiteral("XDG_DATA_HOME"));
    // A relative value does not end the search: HOME is tried next, just as when the variable is
    // missing.
    if (dataHome && policy.isAbsolute(*dataHome)) {
        return AppPaths(policy, dataHome);
    }
    const auto home = nonBlankVariable(environment, QStringLiteral("HOME"));
    if (home && policy.isAbsolute(*home)) {
        return AppPaths(policy,
            policy.join(policy.join(*home, QStringLiteral(".local")), QStringLiteral("share")));
    }
    return AppPaths(policy, std::nullopt);
}

std::optional<QString> AppPaths::userDataDir() const
{
    if (!m_localAppDataDir) {
        return std::nullopt;
    }
    return m_policy.join(m_policy.join(*m_localAppDataDir, QString::fromUtf16(kVendorFolder)),
        QString::fromUtf16(kAppFolder));
}

} // namespace korvane
