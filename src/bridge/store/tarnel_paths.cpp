/*
 * Works on paths purely as text, in a Windows or a POSIX form fixed when the object is made.
 * `normalize` is the base: comparing, `basename` and `dirname` first bring their input to normal
 * form and then measure the root, so that no step cuts into it. `join` and `isAbsolute` take the
 * text as it stands.
 */
#include "bridge/store/tarnel_paths.h"

#include <algorithm>

namespace korvane {

namespace {

bool isDriveLetter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// The root as written ("C:\", "C:", "\\server\share\", "\" or "/") and where the rest starts.
struct PathRoot
{
    QString text;
    qsizetype restStart = 0;
};

// Expects backslashes only, so `normalize` replaces forward slashes before calling it. "C:\x"
// gives "C:\" and 3, "C:x" gives "C:" and 2, and a relative path gives an empty root and 0.
PathRoot windowsRootOf(const QString &path)
{
    if (path.size() >= 2 && isDriveLetter(path.at(0)) && path.at(1) == u':') {
        const bool rooted = path.size() >= 3 && path.at(2) == u'\\';
        return rooted ? PathRoot{ path.left(3), 3 } : PathRoot{ path.left(2), 2 };
    }
    if (path.startsWith(u"\\\\")) {
        // A share: the server and the share name are the root.
        qsizetype end = path.indexOf(u'\\', 2);
        end = end < 0 ? -1 : path.indexOf(u'\\', end + 1);
        if (end < 0) {
            // The share name ends the path, or is absent. The root gets the closing separator the
            // text lacks, and the rest is empty.
            return { path + u'\\', path.size() };
        }
        return { path.left(end + 1), end + 1 };
    }
    if (path.startsWith(u'\\')) {
        return { QStringLiteral("\\"), 1 };
    }
    return {};
}

} // namespace

QString TarnelPaths::join(const QStringList &parts) const
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty()) {
            kept.append(part);
        }
    }
    return kept.join(separator());
}

bool TarnelPaths::isAbsolute(const QString &path) const
{
    if (!m_windows) {
        return path.startsWith(u'/');
    }
    // "C:x" and "\x" are not absolute although they have a root: the first depends on the drive's
    // current folder, the second on the current drive.
    const bool drivePath = path.size() >= 3 && isDriveLetter(path.at(0)) && path.at(1) == u':'
        && (path.at(2) == u'\\' || path.at(2) == u'/');
    return drivePath || path.startsWith(u"\\\\");
}

QString TarnelPaths::normalize(const QString &path) const
{
    QString slashed = path;
    PathRoot root;
    if (m_windows) {
        slashed.replace(u'/', u'\\');
        root = windowsRootOf(slashed);
    } else if (slashed.startsWith(u'/')) {
        root = { QStringLiteral("/"), 1 };
    }
    const bool rooted = !root.text.isEmpty();
    QStringList segments;
    for (const QString &segment : slashed.mid(root.restStart).split(separator())) {
        if (segment.isEmpty() || segment == u".") {
            continue;
        }
        if (segment == u"..") {
            // "a/../../b" becomes "../b": the first ".." removes "a", the second finds nothing to
            // remove and stays. With a root, "/a/../../b" becomes "/b".
            if (!segments.isEmpty() && segments.last() != u"..") {
                segments.removeLast();
            } else if (!rooted) {
                segments.append(segment); // a relative path may climb above where it starts
            }
            continue;
        }
        segments.append(segment);
    }
    // Every root but a bare drive ("C:x", relative to that drive's folder) ends with a separator.
    return root.text + segments.join(separator());
}

bool TarnelPaths::equals(const QString &first, const QString &second) const
{
    if (m_windows) {
        return normalize(first).toLower() == normalize(second).toLower();
    }
    return normalize(first) == normalize(second);
}

qsizetype TarnelPaths::rootLength(const QString &normal) const
{
    if (m_windows) {
        return windowsRootOf(normal).restStart;
    }
    return normal.startsWith(u'/') ? 1 : 0;
}

QString TarnelPaths::basename(const QString &path) const
{
    const QString normal = normalize(path);
    const qsizetype start = rootLength(normal);
    const qsizetype last = normal.lastIndexOf(separator());
    // The larger start matters for "C:x": there is no separator, so `last + 1` is 0, and the root
    // length 2 keeps the drive out of the name.
    return normal.mid(std::max(start, last + 1));
}

QString TarnelPaths::dirname(const QString &path) const
{
    const QString normal = normalize(path);
    const qsizetype start = rootLength(normal);
    const qsizetype last = normal.lastIndexOf(separator());
    if (normal.size() <= start) {
        return normal; // a root is its own parent
    }
    // The last separator belongs to the root or there is none: "C:\x" gives "C:\" with its
    // separator kept, and "x" gives ".".
    if (last < start) {
        return start > 0 ? normal.left(start) : QStringLiteral(".");
    }
    return normal.left(last);
}

} // namespace korvane
