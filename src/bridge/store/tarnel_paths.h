#pragma once

#include "platform/path_policy.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The path rules of the bridge folder, pure text rules that never ask the file system. The
// Windows form joins with backslashes, takes a drive letter with a slash or backslash or two
// leading backslashes as absolute, and compares normal forms without letter case; the POSIX
// form joins with "/", takes a leading "/" as absolute and compares with letter case, as
// PathPolicy does, since a folder that differs only in case is another folder there.
class TarnelPaths
{
public:
    explicit TarnelPaths(const PathPolicy &policy)
        : m_windows(policy.isWindows())
    {
    }

    bool isWindows() const { return m_windows; }

    // The non-empty parts joined with one separator each.
    QString join(const QStringList &parts) const;
    bool isAbsolute(const QString &path) const;
    // Forward slashes become backslashes (Windows), empty and "." segments go, and each ".."
    // removes itself and the segment before it (never the root: a drive, a share or "/").
    QString normalize(const QString &path) const;
    // The normal forms are the same (Windows: once lower-cased).
    bool equals(const QString &first, const QString &second) const;
    // The last segment of the normal form, and the path of its parent folder (the root for a
    // root's child; the root itself for the root).
    QString basename(const QString &path) const;
    QString dirname(const QString &path) const;

private:
    QChar separator() const { return m_windows ? QChar(u'\\') : QChar(u'/'); }
    // The root of a path in normal form: "C:\", "\\server\share\", "/" or nothing.
    qsizetype rootLength(const QString &normal) const;

    bool m_windows;
};

} // namespace korvane
