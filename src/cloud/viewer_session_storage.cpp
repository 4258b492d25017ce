#include "cloud/viewer_session_storage.h"

#include "base/files.h"
#include "base/sha256.h"
#include "cloud/windows_dpapi_secure_key_value_store.h"
#include "platform/durable_file.h"

#include <filesystem>

namespace korvane {

ViewerSessionStorage::ViewerSessionStorage(
    ViewerSessionStorageMode mode, std::unique_ptr<ViewerSecureKeyValueStore> inner, FileLock lease)
    : m_mode(mode)
    , m_inner(std::move(inner))
    , m_lease(std::move(lease))
{
}

ViewerSessionStorage::~ViewerSessionStorage()
{
    dispose();
}

QString ViewerSessionStorage::leaseFileFor(const QString &folder, const QString &ns)
{
    return joinPath(folder, sha256Hex(ns) + QStringLiteral(".lease"));
}

std::unique_ptr<ViewerSessionStorage> ViewerSessionStorage::open(
    const QString &folder, const QString &ns)
{
    const auto inMemory = [](ViewerSessionStorageMode mode) {
        return std::unique_ptr<ViewerSessionStorage>(
            new ViewerSessionStorage(mode, std::make_unique<WindowSessionStore>(), FileLock()));
    };
    if (createFoldersDurably(std::filesystem::path(folder.toStdU16String()))) {
        return inMemory(ViewerSessionStorageMode::storageUnavailable);
    }
    FileLock lease;
    switch (lease.tryLock(std::filesystem::path(leaseFileFor(folder, ns).toStdU16String()))) {
    case FileLock::Outcome::locked:
        return std::unique_ptr<ViewerSessionStorage>(
            new ViewerSessionStorage(ViewerSessionStorageMode::remembered,
                std::make_unique<WindowsDpapiSecureKeyValueStore>(folder), std::move(lease)));
    case FileLock::Outcome::heldElsewhere: // Windows: error 33, the lock violation
        return inMemory(ViewerSessionStorageMode::windowOnly);
    case FileLock::Outcome::failed:
        break;
    }
    return inMemory(ViewerSessionStorageMode::storageUnavailable);
}

std::optional<QString> ViewerSessionStorage::read(const QString &key)
{
    return m_disposed ? std::nullopt : m_inner->read(key);
}

void ViewerSessionStorage::write(const QString &key, const QString &value)
{
    if (!m_disposed) {
        m_inner->write(key, value);
    }
}

void ViewerSessionStorage::remove(const QString &key)
{
    if (!m_disposed) {
        m_inner->remove(key);
    }
}

void ViewerSessionStorage::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    if (auto *memory = dynamic_cast<WindowSessionStore *>(m_inner.get())) {
        memory->clear();
    }
    m_lease.unlock();
}

} // namespace korvane
