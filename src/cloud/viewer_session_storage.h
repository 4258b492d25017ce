#pragma once

#include "cloud/viewer_secure_key_value_store.h"
#include "platform/file_lock.h"

#include <memory>

namespace korvane {

// Whether this window keeps the sign-in across restarts.
enum class ViewerSessionStorageMode {
    remembered, // this window holds the lease; values live in protected files
    windowOnly, // another window holds the lease; values live in this window's memory
    storageUnavailable, // the folder or the lease could not be used; values live in memory
};

// The store of the cloud sign-in session for one window. Only one window of a user and
// namespace at a time remembers the session: it holds an exclusive lock on the first byte of
// a lease file in the folder for as long as it lives; every later window keeps its sign-in in
// memory and forgets it when it ends. The mode is decided once, by `open`.
class ViewerSessionStorage : public ViewerSecureKeyValueStore
{
public:
    // Never fails on the file system: what cannot be used selects a mode without the files.
    static std::unique_ptr<ViewerSessionStorage> open(const QString &folder, const QString &ns);
    ~ViewerSessionStorage() override;

    ViewerSessionStorageMode mode() const { return m_mode; }
    // The lease file of a namespace: the folder, the namespace's SHA-256 in hex, ".lease".
    static QString leaseFileFor(const QString &folder, const QString &ns);

    // After disposal a read gives nothing and writes and removals change nothing.
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // Forgets the values held in memory and gives the lease back; later calls do nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    ViewerSessionStorage(ViewerSessionStorageMode mode,
        std::unique_ptr<ViewerSecureKeyValueStore> inner, FileLock lease);

    ViewerSessionStorageMode m_mode;
    std::unique_ptr<ViewerSecureKeyValueStore> m_inner;
    FileLock m_lease;
    bool m_disposed = false;
};

} // namespace korvane
