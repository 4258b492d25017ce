/*
 * Checks a name for a new project and builds a folder's display path, both from lists the caller
 * passes in.
 */
#include "library/viewer_capture_move_destination.h"

#include "base/text.h"

#include <QHash>
#include <QSet>

namespace korvane {

std::optional<QString> viewerMoveNewProjectNameError(
    const QString &name, const QList<ViewerMoveTargetProject> &projects)
{
    const QString trimmed = trimmedText(name);
    // The limit counts UTF-16 units after trimming, so spaces at the ends do not use it up.
    if (trimmed.isEmpty() || trimmed.size() > kViewerMoveProjectNameLimit) {
        return QStringLiteral("Vpiši ime projekta z največ 80 znaki.");
    }
    const QString lowered = trimmed.toLower();
    if (lowered == u"neurejeno") {
        return QStringLiteral("Izberi drugo ime projekta.");
    }
    for (const ViewerMoveTargetProject &project : projects) {
        if (trimmedText(project.name).toLower() == lowered) {
            return QStringLiteral("Projekt s tem imenom že obstaja.");
        }
    }
    return std::nullopt;
}

QString viewerMoveFolderPath(const KorvaneFolder &folder, const QList<KorvaneFolder> &folders)
{
    QHash<QString, const KorvaneFolder *> byId;
    for (const KorvaneFolder &loaded : folders) {
        byId.insert(loaded.id, &loaded);
    }
    QStringList names{ folder.name };
    QSet<QString> visited{ folder.id };
    // Walks up from the folder, prepending each name: with project root A, B under A and C under
    // B, C gives "B / C". `visited` starts with the folder itself, so one that is its own parent
    // stops at once.
    for (std::optional<QString> parent = folder.parentFolderId; parent;) {
        const KorvaneFolder *step = byId.value(*parent);
        if (visited.contains(*parent) || !step || step->isProjectRoot) {
            break;
        }
        names.prepend(step->name);
        visited.insert(*parent);
        parent = step->parentFolderId;
    }
    return names.join(QStringLiteral(" / "));
}

} // namespace korvane
