/*
 * Adapts the session storage to the sign-in client's storage interface, sending reads, writes and
 * removals to one computed key.
 */
#include "cloud/secure_gotrue_async_storage.h"

#include "cloud/viewer_session_storage.h"

namespace korvane {

// Only a reference to the storage is kept, so the storage must outlive this object.
SecureGotrueAsyncStorage::SecureGotrueAsyncStorage(ViewerSessionStorage &storage, QString keyPrefix)
    : m_storage(storage)
    , m_keyPrefix(std::move(keyPrefix))
{
}

QString SecureGotrueAsyncStorage::storageKey() const
{
    return m_keyPrefix + u'.' + backendCodeVerifierKey();
}

std::optional<QString> SecureGotrueAsyncStorage::getItem(const QString &)
{
    return m_storage.read(storageKey());
}

void SecureGotrueAsyncStorage::setItem(const QString &, const QString &value)
{
    m_storage.write(storageKey(), value);
}

void SecureGotrueAsyncStorage::removeItem(const QString &)
{
    m_storage.remove(storageKey());
}

} // namespace korvane
