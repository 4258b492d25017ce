/*
 * Turns plain facts about the selection, folder and permissions into lists of menu entries. The
 * functions keep no state and open no menu, so a list is only right for the moment it was built.
 * Each entry's value string is what identifies the action, while its text is only for display.
 */
#include "library/viewer_project_grid_menus.h"

#include "library/viewer_grid_drop_rules.h"

namespace korvane {

namespace {

// A null value gives an invalid QVariant, which marks a line that stands for no action.
ViewerMenuEntry entry(const char *value, const QString &text, bool enabled = true)
{
    return { .value = value ? QVariant(QString::fromLatin1(value)) : QVariant(),
        .text = text,
        .enabled = enabled,
        .height = 48 };
}

} // namespace

QList<ViewerMenuEntry> viewerGridPhotoMenuEntries(const ViewerGridPhotoMenuFacts &facts)
{
    QList<ViewerMenuEntry> entries{ entry("select", QStringLiteral("Označi")) };
    if (facts.selectionMode) {
        // Outside selection mode the entry is absent; inside it, an empty selection leaves it
        // visible but disabled.
        entries.append(entry("move", QStringLiteral("Premakni v drug projekt"),
            facts.canMoveToProject && !facts.selectionEmpty));
    }
    entries.append(entry("export", QStringLiteral("Izvozi vse")));
    if (facts.canArchive) {
        entries.append(entry("archive", QStringLiteral("Arhiviraj")));
    }
    if (facts.canDelete) {
        entries.append(entry("delete", QStringLiteral("Izbriši")));
    }
    return entries;
}

QList<ViewerMenuEntry> viewerGridFolderMenuEntries(const ViewerProjectPackage &package,
    const KorvaneFolder &folder, bool canEditFolders, bool canArchive)
{
    // Delete depends on the whole branch, rename only on the folder itself. A folder that is not
    // managed but whose branch is not fully local therefore gets the notice and rename, but no
    // delete.
    const bool local = viewerGridLocalFolderBranch(package, folder);
    QList<ViewerMenuEntry> entries;
    if (!local) {
        entries.append(entry(nullptr, QStringLiteral("Uredi v Tarnelu"), false));
    }
    if (canEditFolders && !viewerGridTarnelManaged(folder)) {
        entries.append(entry("rename", QStringLiteral("Preimenuj prostor")));
    }
    if (canEditFolders) {
        // At the limit the entry stays, disabled, and its text tells the user why.
        const bool canCreate = viewerGridCanCreateUnder(package, folder);
        entries.append(entry("create",
            canCreate ? QStringLiteral("Nova podmapa")
                      : QStringLiteral("Nova podmapa · meja dosežena"),
            canCreate));
    }
    entries.append(entry("export", QStringLiteral("Izvozi vse")));
    if (canEditFolders && canArchive) {
        entries.append(entry("archive", QStringLiteral("Arhiviraj")));
    }
    if (canEditFolders && local) {
        entries.append(entry("delete", QStringLiteral("Izbriši")));
    }
    return entries;
}

QList<ViewerMenuEntry> viewerGridExportFormatEntries()
{
    return { entry("png", QStringLiteral("PNG · brez izgub")),
        entry("jpg", QStringLiteral("JPG · manjša datoteka")) };
}

QList<ViewerMenuEntry> viewerGridProjectMenuEntries()
{
    return { entry("export", QStringLiteral("Izvozi vse")) };
}

} // namespace korvane
