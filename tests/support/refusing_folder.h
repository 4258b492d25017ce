#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

namespace korvane::testing {

// A folder made to refuse new files, in one of the ways a system refuses them: read-only
// (EACCES) or immutable (EPERM). Undone when it goes.
class RefusingFolder
{
public:
    enum class Way { readOnly, immutable };

    RefusingFolder(QString path, Way way)
        : m_path(std::move(path))
        , m_way(way)
    {
        m_made = way == Way::readOnly
            ? QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner)
            : QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), m_path }) == 0;
    }
    ~RefusingFolder()
    {
        if (m_way == Way::immutable) {
            QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), m_path });
        }
        QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    RefusingFolder(const RefusingFolder &) = delete;
    RefusingFolder &operator=(const RefusingFolder &) = delete;

    // Whether the folder refuses here: the administrator writes into a read-only folder, and
    // not every file system or user may make a folder immutable.
    bool refuses() const
    {
        if (!m_made) {
            return false;
        }
        QFile probe(m_path + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }

private:
    QString m_path;
    Way m_way;
    bool m_made = false;
};

} // namespace korvane::testing
