/*
 * Reduces path text to one canonical spelling for comparison, and tests and joins paths as text.
 * cleaned splits off a Windows root, reduces the rest to segments and puts both together again;
 * identity adds the lower-casing, and isInside compares two identities. isAbsolute, absolute and
 * join take the text as given, so their results still need identity before they are compared.
 */
#include "platform/path_policy.h"

#include <QStringList>

namespace korvane {

namespace {

bool isAsciiLetter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

bool isWindowsSeparator(QChar character)
{
    return character == u'\\' || character == u'/';
}

// "C:" of "C:\work", "\\server\share" of "\\server\share\work", else empty.
QString windowsRoot(const QString &path)
{
    if (path.size() >= 2 && isAsciiLetter(path.at(0)) && path.at(1) == u':') {
        return path.left(2);
    }
    if (path.size() >= 2 && isWindowsSeparator(path.at(0)) && isWindowsSeparator(path.at(1))) {
        // The share ends at the second separator after the leading pair.
        qsizetype separators = 0;
        // For "\\server\share\work" the count reaches two at index 14, which gives
        // "\\server\share"; with fewer separators the whole text is the root.
        for (qsizetype i = 2; i < path.size(); ++i) {
            if (isWindowsSeparator(path.at(i)) && ++separators == 2) {
                return path.left(i);
            }
        }
        return path;
    }
    return QString();
}

// The segments after the root, with "." and empty ones dropped and each ".." taking away the
// segment before it; a ".." at the start stays only where nothing roots the path.
QStringList cleanedSegments(QStringView rest, bool rooted, bool windows)
{
    QStringList segments;
    qsizetype start = 0;
    // Runs one step past the end so that the last segment is closed without a separator after it.
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        const bool end =
            i == rest.size() || (windows ? isWindowsSeparator(rest.at(i)) : rest.at(i) == u'/');
        if (!end) {
            continue;
        }
        const QStringView segment = rest.mid(start, i - start);
        start = i + 1;
        if (segment.isEmpty() || segment == u".") {
            continue;
        }
        if (segment == u"..") {
            // Unrooted "a/../../b" becomes "../b": the first ".." removes "a", the second is kept,
            // and a kept ".." is not removed by a later one. Rooted, the second is dropped, which
            // leaves "b".
            if (!segments.isEmpty() && segments.constLast() != u"..") {
                segments.removeLast();
            } else if (!rooted) {
                segments.append(segment.toString());
            }
            continue;
        }
        segments.append(segment.toString());
    }
    return segments;
}

} // namespace

PathPolicy PathPolicy::native()
{
#ifdef _WIN32
    return windows();
#else
    return portable();
#endif
}

QChar PathPolicy::separator() const
{
    return isWindows() ? QChar(u'\\') : QChar(u'/');
}

bool PathPolicy::isSeparator(QChar character) const
{
    return isWindows() ? isWindowsSeparator(character) : character == u'/';
}

QString PathPolicy::cleaned(const QString &path) const
{
    if (path.isEmpty()) {
        return path;
    }
    QString root;
    bool rooted = path.startsWith(u'/');
    bool share = false;
    if (isWindows()) {
        root = windowsRoot(path);
        root.replace(u'/', u'\\');
        share = root.startsWith(QStringLiteral("\\\\"));
        // A share is rooted by itself, a drive only with a separator after the colon: "C:x" stays
        // "C:x", since it is relative to the drive's current folder and differs from "C:\x".
        rooted = share || (path.size() > root.size() && isWindowsSeparator(path.at(root.size())));
    }
    const QStringList segments =
        cleanedSegments(QStringView(path).mid(root.size()), rooted, isWindows());
    QString text = root;
    // A share alone gets no separator, so "\\server\share\" and "\\server\share" come out the
    // same, while "C:\" and "/" keep theirs.
    if (rooted && (!share || !segments.isEmpty())) {
        text += separator();
    }
    text += segments.join(separator());
    // A path such as "a/.." leaves no text, and "." names the same folder.
    return text.isEmpty() ? QStringLiteral(".") : text;
}

QString PathPolicy::identity(const QString &path) const
{
    return isWindows() ? cleaned(path).toLower() : cleaned(path);
}

bool PathPolicy::isInside(const QString &path, const QString &folder) const
{
    // The separator at the end keeps "/a/bc" from counting as inside "/a/b"; a root such as "/"
    // already has one.
    QString prefix = identity(folder);
    if (!prefix.endsWith(separator())) {
        prefix += separator();
    }
    const QString file = identity(path);
    return file.size() > prefix.size() && file.startsWith(prefix);
}

bool PathPolicy::isAbsolute(const QString &path) const
{
    if (!isWindows()) {
        return path.startsWith(u'/');
    }
    const bool drivePath = path.size() >= 3 && isAsciiLetter(path.at(0)) && path.at(1) == u':'
        && isWindowsSeparator(path.at(2));
    const bool uncPath =
        path.size() >= 2 && isWindowsSeparator(path.at(0)) && isWindowsSeparator(path.at(1));
    return drivePath || uncPath;
}

QString PathPolicy::absolute(const QString &path, const QString &workingDir) const
{
    if (isAbsolute(path)) {
        return path;
    }
    // UNC paths have returned above, so this is a single leading slash: "\x.jpg" with "C:\work"
    // gives "C:\x.jpg".
    if (isWindows() && !path.isEmpty() && isWindowsSeparator(path.at(0))) {
        return windowsRoot(workingDir) + path;
    }
    return join(workingDir, path);
}

QString PathPolicy::join(const QString &folder, const QString &name) const
{
    if (folder.isEmpty()) {
        return name;
    }
    if (isSeparator(folder.back())) {
        return folder + name;
    }
    return folder + separator() + name;
}

} // namespace korvane
