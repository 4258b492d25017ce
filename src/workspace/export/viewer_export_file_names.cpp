/*
 * Turns client, project, room and photo labels into file names. A label is first cleaned and
 * dropped when it carries no meaning, the remaining ones are joined into a stem, and a name
 * allocator adds the extension and a number where names clash. Photo lists take two passes: the
 * first numbers the whole package in its own order, the second makes the requested names unique
 * among themselves. The taken names live in allocators local to one call, so nothing is kept
 * between calls.
 */
#include "workspace/export/viewer_export_file_names.h"

#include "base/file_name_stem.h"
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

// The label is lowered first, so the patterns list lower-case letters alone. The UUID and
// hexadecimal patterns must cover the whole label, while the two camera patterns bind only its
// start: "IMG_1234 kuhinja" is dropped too, "Imgrad" is kept.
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
    // The offset comes from the lowered copy but cuts the original, so lowering must not change
    // the length. "Kuhinja.JPG" becomes "Kuhinja"; "Faza 2.1" stays whole.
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
                // A space without a usable name ends the search but not the function: the
                // capture's own room name is tried next, then its folder.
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
    return safeFileNameStem(text, maximumLength);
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
    // Cleaning comes before the test, so the patterns judge the text that would be written.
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
    // A fresh allocator has no taken names, so no number is added; it serves to check the
    // extension and to hold the length. The project stem can reach 203 units (100 + 3 + 100) but
    // counts as one part in this join and is cut to 100.
    ViewerExportNameAllocator allocator;
    return allocator.nextName(
        extension, join({ projectStem(package), label }, QStringLiteral("Projekt")));
}

QString ViewerExportFileNames::photoStem(
    const KorvaneCapture &capture, const ViewerProjectPackage *package)
{
    std::optional<QString> projectLabel;
    if (package) {
        // The project's name only stands in for a missing client name, unlike in projectStem,
        // which takes both. Client "Novak", room "Kuhinja" and photo "IMG_0042.jpg" give "Novak -
        // Kuhinja".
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
    // The pointers refer into `captures`, which must stay unchanged during the call. With a
    // repeated id the last capture wins.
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
        // The package walk decides the number, the caller's version of the capture the text.
        const KorvaneCapture *given = givenById.value(walked.id, &walked);
        baseNameById.insert(
            walked.id, baseNames.nextName(extensionText, photoStem(*given, package)));
    };
    if (package) {
        // Captures that are not exported take their numbers too: if three photos share the stem
        // "Novak - Kuhinja", exporting the third alone still gives "Novak - Kuhinja (3)".
        for (const ViewerCapture &walked : package->captures) {
            nameBase(walked.capture);
        }
    } else {
        for (const KorvaneCapture &walked : captures) {
            nameBase(walked);
        }
    }
    const QString normalized = extension(extensionText);
    // Base names differ per id, but a capture listed twice has one base name; this allocator gives
    // its second entry the suffix " (2)".
    ViewerExportNameAllocator finalNames;
    QStringList names;
    names.reserve(captures.size());
    for (const KorvaneCapture &capture : captures) {
        // Does nothing for a capture named above; one outside the package is numbered after all of
        // the package's.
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
