#include "workspace/export/viewer_export_file_names.h"

#include "base/service_failures.h"
#include "base/text.h"
#include "model/viewer_project_package.h"
#include "workspace/export/viewer_export_name_allocator.h"

#include <QHash>
#include <QRegularExpression>

namespace korvane {

namespace {

const QString kSeparator = QStringLiteral(" - ");
constexpr int kMaxExtensionLength = 10;

// Characters Windows refuses in names, and the invisible controls and bidirectional overrides
// that could make a name read differently from what it is.
bool isReplaced(char16_t unit)
{
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        break;
    }
    return unit <= 0x1F || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E)
        || (unit >= 0x2066 && unit <= 0x2069);
}

// Lower-cases A–Z only: the name patterns compare ASCII letters without case and no other
// character may fold into them (as the long s would into s).
QString asciiLower(const QString &text)
{
    QString lowered = text;
    for (QChar &character : lowered) {
        if (character >= u'A' && character <= u'Z') {
            character = QChar(character.unicode() + (u'a' - u'A'));
        }
    }
    return lowered;
}

bool isDotOrBlank(QChar character)
{
    return character == u'.' || character == u' ';
}

QString stripDotsAndBlanks(const QString &text, bool front)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (front && begin < end && isDotOrBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isDotOrBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString collapseWhiteSpace(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (QChar character : text) {
        if (isTrimWhitespace(character.unicode())) {
            inRun = true;
            continue;
        }
        if (inRun && !collapsed.isEmpty()) {
            collapsed.append(u' ');
        }
        inRun = false;
        collapsed.append(character);
    }
    return collapsed;
}

bool startsWithDeviceName(const QString &text)
{
    static const QRegularExpression device(QStringLiteral(
        "^(?:con|prn|aux|nul|com[1-9\u00B9\u00B2\u00B3]|lpt[1-9\u00B9\u00B2\u00B3]|conin\\$"
        "|conout\\$) *(?:\\.|\\z)"));
    return device.match(asciiLower(text)).hasMatch();
}

// Copies code points while the length stays within the budget; lone surrogates are dropped.
QString cutCodePoints(const QString &text, int budget)
{
    QString cut;
    qsizetype index = 0;
    while (index < text.size()) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate() && index + 1 < text.size()
            && text.at(index + 1).isLowSurrogate()) {
            if (cut.size() + 2 > budget) {
                break;
            }
            cut.append(unit);
            cut.append(text.at(index + 1));
            index += 2;
            continue;
        }
        ++index;
        if (unit.isSurrogate()) {
            continue;
        }
        if (cut.size() + 1 > budget) {
            break;
        }
        cut.append(unit);
    }
    return cut;
}

bool saysNothing(const QString &label)
{
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                          "[0-9a-f]{12}(?:\\.[a-z0-9]+)?\\z")),
        QRegularExpression(
            QStringLiteral("^(?:image_picker|capture|img|dsc|pxl|image)[_ -]?[0-9]")),
        QRegularExpression(
            QStringLiteral("^(?:image_picker|capture)[_ -](?:[0-9a-f]{8}-|[0-9a-f]{24})")),
        QRegularExpression(QStringLiteral("^[0-9a-f]{24,}(?:\\.[a-z0-9]+)?\\z")),
    };
    const QString lowered = asciiLower(label);
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(lowered).hasMatch()) {
            return true;
        }
    }
    return false;
}

QString withoutImageExtension(const QString &name)
{
    static const QRegularExpression imageExtension(
        QStringLiteral("\\.(?:jpe?g|png|heic|heif|webp|gif|bmp|tiff?|pdf)\\z"));
    const QRegularExpressionMatch match = imageExtension.match(asciiLower(name));
    return match.hasMatch() ? name.left(match.capturedStart()) : name;
}

std::optional<QString> roomLabel(const KorvaneCapture &capture, const ViewerProjectPackage *package)
{
    if (package && capture.spaceId) {
        for (const KorvaneSpace &space : package->spaces) {
            if (space.id == *capture.spaceId) {
                if (auto label = ViewerExportFileNames::meaningfulLabel(space.name)) {
                    return label;
                }
                break;
            }
        }
    }
    if (auto label = ViewerExportFileNames::meaningfulLabel(capture.roomName)) {
        return label;
    }
    if (package && capture.folderId) {
        for (const KorvaneFolder &folder : package->folders) {
            if (folder.id == *capture.folderId) {
                return folder.isProjectRoot ? std::nullopt
                                            : ViewerExportFileNames::meaningfulLabel(folder.name);
            }
        }
    }
    return std::nullopt;
}

QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

} // namespace

QString ViewerExportFileNames::sanitizeStem(const QString &text, int maximumLength)
{
    if (maximumLength < 1) {
        throw ArgumentFailure(ArgumentFailureKind::valueOutOfRange,
            QStringLiteral("maximumLength must be at least 1."));
    }
    QString replaced = text;
    for (QChar &character : replaced) {
        if (isReplaced(character.unicode())) {
            character = u' ';
        }
    }
    QString stem = stripDotsAndBlanks(collapseWhiteSpace(replaced), true);
    if (startsWithDeviceName(stem)) {
        stem.prepend(u'_');
    }
    return stripDotsAndBlanks(cutCodePoints(stem, maximumLength), false);
}

QString ViewerExportFileNames::extension(const QString &text)
{
    QString normalized = trimmedText(text);
    if (normalized.startsWith(u'.')) {
        normalized.remove(0, 1);
    }
    normalized = normalized.toLower();
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9]{1,10}\\z"));
    if (normalized.size() > kMaxExtensionLength || !rule.match(normalized).hasMatch()) {
        throw ArgumentFailure(
            ArgumentFailureKind::invalidValue, QStringLiteral("Neveljavna končnica izvoza."));
    }
    return normalized;
}

QString ViewerExportFileNames::join(
    const QList<std::optional<QString>> &parts, const QString &fallback)
{
    QStringList taken;
    QSet<QString> seen;
    for (const std::optional<QString> &part : parts) {
        if (!part) {
            continue;
        }
        const QString stem = sanitizeStem(*part, kPartBudget);
        const QString key = stem.toLower();
        if (stem.isEmpty() || seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        taken.append(stem);
    }
    return taken.isEmpty() ? fallback : taken.join(kSeparator);
}

std::optional<QString> ViewerExportFileNames::meaningfulLabel(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString label = sanitizeStem(*text, kPartBudget);
    if (label.isEmpty() || saysNothing(label)) {
        return std::nullopt;
    }
    return label;
}

QString ViewerExportFileNames::projectStem(const ViewerProjectPackage &package)
{
    return join(
        { meaningfulLabel(package.project.clientName), meaningfulLabel(package.project.name) },
        QStringLiteral("Projekt"));
}

QString ViewerExportFileNames::projectFileName(
    const ViewerProjectPackage &package, const QString &label, const QString &extension)
{
    ViewerExportNameAllocator allocator;
    return allocator.nextName(
        extension, join({ projectStem(package), label }, QStringLiteral("Projekt")));
}

QString ViewerExportFileNames::photoStem(
    const KorvaneCapture &capture, const ViewerProjectPackage *package)
{
    std::optional<QString> projectLabel;
    if (package) {
        projectLabel = meaningfulLabel(package->project.clientName);
        if (!projectLabel) {
            projectLabel = meaningfulLabel(package->project.name);
        }
    }
    std::optional<QString> photoLabel;
    if (capture.photoName) {
        photoLabel = meaningfulLabel(withoutImageExtension(*capture.photoName));
    }
    const QString fallback = capture.kind == KorvaneCaptureKind::floorPlan
        ? QStringLiteral("Tloris")
        : QStringLiteral("Fotografija");
    return join({ projectLabel, roomLabel(capture, package), photoLabel }, fallback);
}

QStringList ViewerExportFileNames::photoFileNames(const QList<KorvaneCapture> &captures,
    const QString &extensionText, const ViewerProjectPackage *package)
{
    QHash<QString, const KorvaneCapture *> givenById;
    for (const KorvaneCapture &capture : captures) {
        givenById.insert(capture.id, &capture);
    }
    ViewerExportNameAllocator baseNames;
    QHash<QString, QString> baseNameById;
    const auto nameBase = [&](const KorvaneCapture &walked) {
        if (baseNameById.contains(walked.id)) {
            return;
        }
        const KorvaneCapture *given = givenById.value(walked.id, &walked);
        baseNameById.insert(
            walked.id, baseNames.nextName(extensionText, photoStem(*given, package)));
    };
    if (package) {
        for (const ViewerCapture &walked : package->captures) {
            nameBase(walked.capture);
        }
    } else {
        for (const KorvaneCapture &walked : captures) {
            nameBase(walked);
        }
    }
    const QString normalized = extension(extensionText);
    ViewerExportNameAllocator finalNames;
    QStringList names;
    names.reserve(captures.size());
    for (const KorvaneCapture &capture : captures) {
        nameBase(capture);
        names.append(
            finalNames.nextName(normalized, withoutExtension(baseNameById.value(capture.id))));
    }
    return names;
}

QString ViewerExportFileNames::photoFileName(
    const KorvaneCapture &capture, const QString &extension, const ViewerProjectPackage *package)
{
    return photoFileNames({ capture }, extension, package).constFirst();
}

} // namespace korvane
