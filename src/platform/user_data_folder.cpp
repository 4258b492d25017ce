/*
 * Chooses the folder for the app's per-user data and creates it on demand. forPaths prefers local
 * application data and otherwise falls back to the temporary folder; only the fallback outside
 * Windows carries a private root. isUsable and prepare guard that root, and without one there is
 * nothing to check, so prepare just creates the folder.
 */
#include "platform/user_data_folder.h"

#include "base/files.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvane {

namespace {

constexpr char16_t kTempVendorFolder[] = u"Ostrel";
constexpr char16_t kTempAppFolder[] = u"KorvaneViewerDev";

QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

// The user's id as the file system records owners; 0 where there is none to compare.
uint currentUserId()
{
#ifdef Q_OS_UNIX
    return uint(::getuid());
#else
    return 0;
#endif
}

} // namespace

UserDataFolder UserDataFolder::forPaths(const AppPaths &paths, const QString &name)
{
    const PathPolicy &policy = paths.pathPolicy();
    const auto inside = [&policy, &name](const QString &folder) {
        return name.isEmpty() ? folder : policy.join(folder, name);
    };
    if (const auto userDataDir = paths.userDataDir()) {
        return UserDataFolder(inside(*userDataDir), std::nullopt);
    }
    const QString temp = QDir::toNativeSeparators(QDir::tempPath());
    const QString appFolder = QString::fromUtf16(kTempAppFolder);
    if (policy.isWindows()) {
        return UserDataFolder(
            inside(
                policy.join(policy.join(temp, QString::fromUtf16(kTempVendorFolder)), appFolder)),
            std::nullopt);
    }
    // The id gives each user a separate root in the shared temporary folder: for id 1000 the name
    // ends in "-1000".
    const QString root = policy.join(
        temp, QString::fromUtf16(kTempVendorFolder) + u'-' + QString::number(currentUserId()));
    return UserDataFolder(inside(policy.join(root, appFolder)), root);
}

bool UserDataFolder::isUsable() const
{
    if (!m_privateRoot) {
        return true;
    }
    const QFileInfo info(*m_privateRoot);
    // exists() follows links and is false for one that leads nowhere, so without the link test
    // such a link would pass as a root not yet made.
    if (!info.exists() && !info.isSymLink()) {
        return true; // made on the first write
    }
    return info.isDir() && !info.isSymLink() && info.ownerId() == currentUserId();
}

void UserDataFolder::prepare() const
{
    if (m_privateRoot) {
        // Made owner-only from the start, so no other user can put anything into it.
        if (!QFileInfo::exists(*m_privateRoot) && !QFileInfo(*m_privateRoot).isSymLink()) {
            QDir().mkdir(*m_privateRoot, ownerOnly());
        }
        // The result of mkdir is not needed: if it failed, either the root is still missing and
        // setPermissions fails, or someone else made it and isUsable finds another owner. Setting
        // the permissions again narrows a root that already existed with a wider mode.
        if (!isUsable() || !QFile::setPermissions(*m_privateRoot, ownerOnly())) {
            throw FileException(FileFailure::createFailed,
                QStringLiteral("The folder %1 is not the user's own.").arg(*m_privateRoot));
        }
    }
    createFolders(m_folder);
}

} // namespace korvane
