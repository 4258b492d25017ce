/*
 * Sorts the command line into at most one invitation and a list of local files. fromArguments goes
 * through its input twice: first it collects invitation ids from the arguments, then it looks at
 * arguments and relaunch paths together, where one app link ends the work early. Otherwise the
 * candidates are filtered, made absolute and freed of duplicates. The helpers before it judge the
 * text alone and do not look at the disk.
 */
#include "shell/viewer_launch_request.h"

#include "base/text.h"
#include "platform/path_policy.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

QString withoutLeadingWhitespace(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isTrimWhitespace(text.at(begin).unicode())) {
        ++begin;
    }
    return text.mid(begin);
}

// Anchored at both ends with \A and \z: a "$" would also match before a final line feed.
const QRegularExpression &invitationPattern()
{
    // Only lower case matches, with no white space around it. isAppLink folds case and skips
    // leading white space, so a link written in capitals gives no invitation yet still drops the
    // local paths.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("korvane-viewer-dev://invitation/([0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-"
                       "[89ab][0-9a-f]{3}-[0-9a-f]{12})")));
    return pattern;
}

// An app link of any of the app's schemes; such a candidate suppresses every local path. The
// patterns fold only ASCII letters (asciiLower), not all of Unicode as the caseless option would.
bool isAppLink(const QString &candidate)
{
    const QString text = asciiLower(withoutLeadingWhitespace(candidate));
    return text.startsWith(QStringLiteral("korvane-viewer:"))
        || text.startsWith(QStringLiteral("korvane-viewer-dev:"));
}

// Covers U+0000 to U+001F, tab and line feed included; U+007F passes.
bool hasControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() <= 0x1f) {
            return true;
        }
    }
    return false;
}

// A drive path ("C:\", "c:/") may stand first; any other "<scheme>:" makes a URI.
bool isDrivePathOrSchemeless(const QString &text)
{
    static const QRegularExpression drivePattern(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    static const QRegularExpression schemePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QString trimmed = withoutLeadingWhitespace(text);
    // The drive test has to come first: "C:/a.png" also fits the scheme pattern, with "C" as the
    // scheme. "C:a.png" has no slash after the colon, so it counts as a URI and is refused.
    return drivePattern.match(trimmed).hasMatch() || !schemePattern.match(trimmed).hasMatch();
}

bool hasSupportedExtension(const QString &text)
{
    static const QRegularExpression extensionPattern(
        QStringLiteral("\\.(korvane|jpe?g|png|webp)\\z"));
    return extensionPattern.match(asciiLower(text)).hasMatch();
}

} // namespace

std::optional<QString> ViewerLaunchRequest::invitationIdFromUri(const QString &text)
{
    const QRegularExpressionMatch match = invitationPattern().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

bool ViewerLaunchRequest::isSupportedLocalPath(const QString &path)
{
    return !path.isEmpty() && !hasControlCharacter(path) && isDrivePathOrSchemeless(path)
        && hasSupportedExtension(path);
}

ViewerLaunchRequest ViewerLaunchRequest::fromArguments(const QStringList &arguments,
    const QStringList &relaunchPaths, const PathPolicy &policy, const QString &workingDir)
{
    ViewerLaunchRequest request;

    QStringList invitationIds;
    for (const QString &argument : arguments) {
        if (const auto id = invitationIdFromUri(argument); id && !invitationIds.contains(*id)) {
            invitationIds.append(*id);
        }
    }
    // The same link given twice leaves one id and is accepted; two different ids leave two, and
    // neither is chosen.
    if (invitationIds.size() == 1) {
        request.invitationId = invitationIds.constFirst();
    }

    const QStringList candidates = arguments + relaunchPaths;
    // Checked over all candidates before any path is kept, so the position of the link does not
    // matter. An invitation found above stays in the returned request.
    if (std::any_of(candidates.cbegin(), candidates.cend(), isAppLink)) {
        return request;
    }
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        if (!isSupportedLocalPath(candidate)) {
            continue;
        }
        const QString path = policy.absolute(candidate, workingDir);
        // The identity serves only for comparing; the list receives the absolute path.
        const QString identity = policy.identity(path);
        if (!seen.contains(identity)) {
            seen.insert(identity);
            request.paths.append(path);
        }
    }
    return request;
}

} // namespace korvane
