/*
 * Keeps proof that a floor plan was imported, as one small file per identity whose name and
 * content both are that identity. Each path is built by file(), which rejects malformed identities
 * before they reach the file system. commit() walks its list, asks isCurrent around the folder
 * preparation, skips receipts that contains() confirms, and moves each new one into place from a
 * temporary folder. Nothing is kept in memory, so each query reflects the disk.
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_receipt_store.h"

#include "base/files.h"
#include "platform/app_paths.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QRegularExpression>

namespace korvane {

namespace {

// The fixed alphabet and length also keep separators and dots out of the file name built from the
// identity.
void requireIdentity(const QString &identity)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    if (!pattern.match(identity).hasMatch()) {
        throw FormatException(QStringLiteral("Neveljavna identiteta tlorisa."));
    }
}

void requireCurrent(const std::function<bool()> &isCurrent)
{
    if (!isCurrent()) {
        throw FormatException(QStringLiteral("Projekt se je spremenil."));
    }
}

} // namespace

ViewerTarnelFloorPlanReceiptStore::ViewerTarnelFloorPlanReceiptStore(const AppPaths &paths)
    : m_folder(UserDataFolder::forPaths(paths, QStringLiteral("tarnel-plan-receipts-v1")))
{
}

ViewerTarnelFloorPlanReceiptStore::ViewerTarnelFloorPlanReceiptStore(UserDataFolder folder)
    : m_folder(std::move(folder))
{
}

QString ViewerTarnelFloorPlanReceiptStore::file(const QString &identity) const
{
    requireIdentity(identity);
    return joinPath(m_folder.folder(), identity + QStringLiteral(".receipt"));
}

bool ViewerTarnelFloorPlanReceiptStore::contains(const QString &identity) const
{
    // The path is built before the folder is judged, so a malformed identity throws even when the
    // folder is unusable.
    const QString path = file(identity);
    if (!m_folder.isUsable()) {
        return false; // another user's folder: nothing in it counts
    }
    RegularFile receipt;
    switch (receipt.open(path.toStdU16String())) {
    case RegularFile::Outcome::notRegular:
        return false;
    case RegularFile::Outcome::failed:
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2")
                .arg(path, QString::fromStdString(receipt.error().message())));
    case RegularFile::Outcome::opened:
        break;
    }
    if (receipt.size() != kIdentityLength) {
        return false;
    }
    // Asking for 65 bytes, one more than a valid receipt has, lets a file that grew after the size
    // check fail the comparison below.
    std::string bytes;
    if (const std::error_code error = receipt.read(kIdentityLength + 1, bytes)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2")
                .arg(path, QString::fromStdString(error.message())));
    }
    return bytes == identity.toStdString();
}

void ViewerTarnelFloorPlanReceiptStore::commit(
    const QStringList &identities, const std::function<bool()> &isCurrent) const
{
    for (const QString &identity : identities) {
        requireCurrent(isCurrent);
        const QString target = file(identity);
        m_folder.prepare();
        // Asked again because preparing the folder touches the disk and the project may have
        // changed since the first answer.
        requireCurrent(isCurrent);
        if (contains(identity)) {
            continue;
        }
        const QString temporary =
            createPrivateTempDir(QStringLiteral("receipt-"), m_folder.folder());
        try {
            AtomicWriteOptions options;
            options.temporaryPath = joinPath(temporary, QStringLiteral("marker"));
            writeFileAtomically(target, identity.toUtf8(), options);
        } catch (const FileException &) {
            // The temporary folder goes first, since contains can itself throw and would leave the
            // folder behind.
            QDir(temporary).removeRecursively();
            // Another process may have written the same receipt meanwhile.
            if (!contains(identity)) {
                throw;
            }
            continue;
        }
        QDir(temporary).removeRecursively();
    }
}

} // namespace korvane
