#pragma once

#include "platform/path_policy.h"

#include <QString>

#include <optional>

class QProcessEnvironment;

namespace korvane {

// Where this user's application data lives. Stores take an AppPaths instead of reading the
// environment themselves, so tests hand them folders of their own. The local application-data
// folder may be missing (a Windows account without LOCALAPPDATA); every store decides what it
// does then. Both forms are built from an environment given to them, so the tests run the
// Windows form on any system; system() picks this system's form over the process environment.
class AppPaths
{
public:
    AppPaths(PathPolicy policy, std::optional<QString> localAppDataDir)
        : m_policy(policy)
        , m_localAppDataDir(std::move(localAppDataDir))
    {
    }

    // Windows: LOCALAPPDATA when set and not blank, else none.
    static AppPaths fromWindowsEnvironment(const QProcessEnvironment &environment);
    // Elsewhere: LOCALAPPDATA when set and not blank, else the XDG data home (XDG_DATA_HOME,
    // else $HOME/.local/share; relative values are ignored, as XDG asks), else none.
    static AppPaths fromPortableEnvironment(const QProcessEnvironment &environment);
    // This system's form over the process environment.
    static AppPaths system();

    const PathPolicy &pathPolicy() const { return m_policy; }
    const std::optional<QString> &localAppDataDir() const { return m_localAppDataDir; }

    // The app's own folder in it: <local app data>\Ostrel\KorvaneViewerDev, or none.
    std::optional<QString> userDataDir() const;

    bool operator==(const AppPaths &) const = default;

private:
    PathPolicy m_policy;
    std::optional<QString> m_localAppDataDir;
};

} // namespace korvane
