/*
 * Answers what the package format allows where a constant is not enough: the capability lists, and
 * tests on entry names, capture ids and photo paths. The tests look at text alone and never open a
 * file. A capture id becomes a folder name in its photo's path, so the id and path rules have to
 * stay in step.
 */
#include "model/package_format.h"

namespace korvane::package {

// Built on the first call and shared afterwards. parseManifest refuses a package that lacks one of
// these, so a new entry shuts out packages written without it.
const QStringList &requiredCapabilities()
{
    static const QStringList capabilities{
        QStringLiteral("layers"),
        QStringLiteral("layerVisibility"),
        QStringLiteral("layerLocking"),
        QStringLiteral("layerOpacity"),
        QStringLiteral("linkedPolylineNodes"),
        QStringLiteral("measurementAuditHistory"),
    };
    return capabilities;
}

// Has to contain all of requiredCapabilities, or the reader would refuse a package that declares
// this list.
const QStringList &writtenCapabilities()
{
    static const QStringList capabilities{
        QStringLiteral("layers"),
        QStringLiteral("layerVisibility"),
        QStringLiteral("layerLocking"),
        QStringLiteral("layerOpacity"),
        QStringLiteral("customLayerColors"),
        QStringLiteral("linkedPolylineNodes"),
        QStringLiteral("measurementAuditHistory"),
        QStringLiteral("laserDeviceProvenance"),
        QStringLiteral("perspectiveCorrection"),
        QStringLiteral("markerSymbols"),
        QStringLiteral("photoLinks"),
        QStringLiteral("captureLocation"),
        QStringLiteral("floorPlanContext"),
        QStringLiteral("projectFloorLevels"),
    };
    return capabilities;
}

bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.contains(QChar(u'\0'))) {
        return false;
    }
    // The split keeps empty parts, so "a//b" and "a/" both yield an empty segment and are refused.
    const QStringList segments = name.split(u'/');
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..") {
            return false;
        }
    }
    return true;
}

QString mediaTypeForPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0) {
        return QString();
    }
    // A path ending in a dot leaves an empty extension, which matches no type.
    const QStringView extension = QStringView(path).mid(dot + 1);
    if (extension == u"jpg" || extension == u"jpeg") {
        return QStringLiteral("image/jpeg");
    }
    if (extension == u"png") {
        return QStringLiteral("image/png");
    }
    if (extension == u"webp") {
        return QStringLiteral("image/webp");
    }
    if (extension == u"heic") {
        return QStringLiteral("image/heic");
    }
    if (extension == u"heif") {
        return QStringLiteral("image/heif");
    }
    return QString();
}

namespace {

bool isLowerAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool isCaptureIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u'.' || u == u'_' || u == u'-';
}

} // namespace

bool isValidCaptureId(const QString &id)
{
    // Both dot names consist of permitted characters, so the loop below would let them through.
    if (id.isEmpty() || id == u"." || id == u"..") {
        return false;
    }
    for (QChar c : id) {
        if (!isCaptureIdCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool isSourcePathFor(const QString &path, const QString &captureId)
{
    // Compared literally, so characters of the id never act as a pattern.
    const QString prefix = QStringLiteral("captures/") + captureId + QStringLiteral("/source.");
    if (!path.startsWith(prefix)) {
        return false;
    }
    // For id "a1", "captures/a1/source.jpeg" leaves "jpeg". A second dot or a slash fails the
    // character test, so nothing can follow the extension.
    const QStringView extension = QStringView(path).mid(prefix.size());
    if (extension.isEmpty() || extension.size() > 5) {
        return false;
    }
    for (QChar c : extension) {
        if (!isLowerAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

QString extensionWithDot(const QString &path)
{
    // "source.jpg" gives ".jpg", and a path ending in a dot gives ".".
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot);
}

} // namespace korvane::package
