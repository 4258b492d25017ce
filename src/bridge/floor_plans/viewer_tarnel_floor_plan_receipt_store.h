#pragma once

#include "platform/user_data_folder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

class AppPaths;

// The receipts of sibling floor plans imported and published into a cloud project by this
// user: one file "<identity>.receipt" holding the 64 characters of the identity, nothing
// else. The folder is the user's own ("tarnel-plan-receipts-v1" in the app's per-user data
// folder); the floor-plan holds and download cache lie in its subfolder "transfers".
// Several app processes share it: each receipt is written into a new folder "receipt-…"
// first and renamed into place, so a reader never sees half a receipt. Receipts are never
// deleted. Runs on the UI thread; the files are small.
class ViewerTarnelFloorPlanReceiptStore
{
public:
    static constexpr int kIdentityLength = 64;

    explicit ViewerTarnelFloorPlanReceiptStore(const AppPaths &paths);
    // A store over a folder of the caller's (tests).
    explicit ViewerTarnelFloorPlanReceiptStore(UserDataFolder folder);

    const QString &folder() const { return m_folder.folder(); }
    const UserDataFolder &userDataFolder() const { return m_folder; }

    // The receipt file of an identity. Throws FormatException "Neveljavna identiteta
    // tlorisa." unless it is 64 lower-case hex digits.
    QString file(const QString &identity) const;
    // True when the receipt file is a regular file (not a link) holding exactly the
    // identity. Throws like file() for a malformed identity; file-system failures pass on.
    bool contains(const QString &identity) const;
    // Writes the receipts in list order, skipping those that exist. Throws FormatException
    // "Projekt se je spremenil." when `isCurrent` stops answering true; receipts written
    // before stay.
    void commit(const QStringList &identities, const std::function<bool()> &isCurrent) const;

private:
    UserDataFolder m_folder;
};

} // namespace korvane
