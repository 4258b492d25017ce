#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace korvane {

// Text values under text keys, kept for this user. The values are a few kilobytes (a sign-in
// session), so the operations run on the caller's thread and take effect in call order.
class ViewerSecureKeyValueStore
{
public:
    virtual ~ViewerSecureKeyValueStore() = default;

    // The value, or none when there is none or it cannot be read back.
    virtual std::optional<QString> read(const QString &key) = 0;
    // Throws when the value could not be stored; the previous value then stays.
    virtual void write(const QString &key, const QString &value) = 0;
    // Throws when an existing value could not be removed.
    virtual void remove(const QString &key) = 0;
};

// Values in this window's memory only; they go when the window ends.
class WindowSessionStore : public ViewerSecureKeyValueStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        const auto found = m_values.constFind(key);
        return found == m_values.constEnd() ? std::nullopt : std::optional(*found);
    }
    void write(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    void clear() { m_values.clear(); }

private:
    QHash<QString, QString> m_values;
};

} // namespace korvane
