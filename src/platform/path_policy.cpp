#include "platform/path_policy.h"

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
        for (qsizetype i = 2; i < path.size(); ++i) {
            if (isWindowsSeparator(path.at(i)) && ++separators == 2) {
                return path.left(i);
            }
        }
        return path;
    }
    return QString();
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

QString PathPolicy::identity(const QString &path) const
{
    return isWindows() ? path.toLower() : path;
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
