/*
 * Sorts paths by their ending without touching the disk, so a folder or a missing file with a
 * fitting name is accepted too.
 */
#include "shell/tabs/viewer_open_paths.h"

#include <QRegularExpression>

namespace korvane {

bool isKorvanePath(const QString &path)
{
    return path.toLower().endsWith(QStringLiteral(".korvane"));
}

bool isImagePath(const QString &path)
{
    // \z, not $: a path ending in a line feed is no photo.
    static const QRegularExpression photo(
        QStringLiteral("\\.(jpe?g|png|webp)\\z"), QRegularExpression::CaseInsensitiveOption);
    return photo.match(path).hasMatch();
}

QString mediaTypeFor(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QStringLiteral(".png"))) {
        return QStringLiteral("image/png");
    }
    if (lower.endsWith(QStringLiteral(".webp"))) {
        return QStringLiteral("image/webp");
    }
    return QStringLiteral("image/jpeg");
}

QString fileNameOf(const QString &path)
{
    // A missing separator gives -1, so "a.png" is returned whole; "C:\x/a.png" is cut at the later
    // one, the slash. A path ending in a separator gives an empty name.
    const qsizetype lastSeparator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(lastSeparator + 1);
}

} // namespace korvane
