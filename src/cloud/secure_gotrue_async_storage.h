#pragma once

#include "cloud/backend_auth_client.h"

namespace korvane {

class ViewerSessionStorage;

// Where the sign-in client keeps its PKCE code verifier: the session storage, under one fixed
// key (the prefix, ".", and the client's verifier name) whatever key the client passes.
class SecureGotrueAsyncStorage : public BackendAuthStorage
{
public:
    SecureGotrueAsyncStorage(ViewerSessionStorage &storage, QString keyPrefix);

    QString storageKey() const;

    std::optional<QString> getItem(const QString &key) override;
    void setItem(const QString &key, const QString &value) override;
    void removeItem(const QString &key) override;

private:
    ViewerSessionStorage &m_storage;
    QString m_keyPrefix;
};

} // namespace korvane
