#pragma once

#include <QString>

#include <optional>

namespace korvane {

class AppPaths;

// A folder of the app's per-user data, such as its settings or receipts. Without local
// application data it lies under the system temporary folder: the Windows one belongs to the
// user, while elsewhere the temporary folder is shared, so the folder then lies inside a
// private root "Ostrel-<user id>" that only the user may open, never a link another user
// planted there.
class UserDataFolder
{
public:
    UserDataFolder(QString folder, std::optional<QString> privateRoot)
        : m_folder(std::move(folder))
        , m_privateRoot(std::move(privateRoot))
    {
    }

    // `name` inside <local app data>/Ostrel/KorvaneViewerDev, or its stand-in under the
    // system temporary folder; an empty name: that folder itself.
    static UserDataFolder forPaths(const AppPaths &paths, const QString &name = QString());

    const QString &folder() const { return m_folder; }
    const std::optional<QString> &privateRoot() const { return m_privateRoot; }

    // False when the private root exists but is no folder of the user's own (another user's,
    // or a link); what lies in it may then be anything.
    bool isUsable() const;
    // Creates the private root owner-only and the folder with its parents. Throws
    // FileException(createFailed) when the root is not the user's own.
    void prepare() const;

private:
    QString m_folder;
    std::optional<QString> m_privateRoot;
};

} // namespace korvane
