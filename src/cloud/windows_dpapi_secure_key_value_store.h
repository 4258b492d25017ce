#pragma once

#include "cloud/viewer_secure_key_value_store.h"

namespace korvane {

// Values in files of one folder, one file per key named by the SHA-256 of the key (so the
// folder shows no key), each holding the value protected for this user (platform's
// protectSecret: DPAPI on Windows; elsewhere the plain value in an owner-only file, which
// `isEncrypted` then says). Writes go through a temporary file beside the value file, named
// with the process id and random digits so that writers never share one, and one rename.
class WindowsDpapiSecureKeyValueStore : public ViewerSecureKeyValueStore
{
public:
    explicit WindowsDpapiSecureKeyValueStore(QString folder);

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // The value file of a key: the folder, the key's SHA-256 in hex, ".dpapi".
    QString fileFor(const QString &key) const;
    // Whether the values are encrypted, or only kept from others by the files' mode.
    static bool isEncrypted();

private:
    QString m_folder;
};

} // namespace korvane
