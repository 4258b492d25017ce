/*
 * Builds the entries of the project tree's context menus, opens the popups and carries out the
 * chosen command. The builders derive their lists from the tree's permissions, its callbacks and
 * the item clicked. The popup knows just texts and icons and answers with an index, so a caller
 * has to keep the list it showed to turn that index back into an action. The run functions then
 * test permissions and callbacks once more before handing the item to the page.
 */
#include "shell/tree/project_tree_menus.h"

#include "base/guarded_call.h"
#include "look/viewer_downward_menu.h"
#include "shell/tree/project_tree_glyphs.h"

namespace korvane {

using namespace Qt::StringLiterals;

// Information comes first and has no condition, so the list is never empty. The other entries each
// need their callback, while `canEditStructure` matters just for archiving and restoring. An
// archived cloud photo with all callbacks set and editing allowed gets information, download and
// restore, in that order.
QList<CaptureMenuEntry> captureMenuEntries(
    const KorvaneProjectTreeInputs &inputs, const ViewerCapture &capture, bool archived)
{
    const QString &id = capture.capture.id;
    const bool cloud = inputs.cloudProjectId.has_value();
    QList<CaptureMenuEntry> entries{ { CloudCaptureContextAction::information,
        u"capture-information-"_s + id, u"Informacije"_s, treeGlyphs::infoOutline } };
    if (!archived && capture.capture.kind == KorvaneCaptureKind::photo
        && inputs.onMoveToMeasurement) {
        entries.append(
            { CloudCaptureContextAction::moveToMeasurement, u"capture-move-measurement-"_s + id,
                u"Premakni na drugo meritev"_s, treeGlyphs::moveFile });
    }
    if (cloud && inputs.onSaveCloudPhotoLocally) {
        entries.append({ CloudCaptureContextAction::downloadLocal, u"cloud-photo-download-"_s + id,
            u"Prenesi v lokalno"_s, treeGlyphs::download });
    }
    // Archive and restore share one action and differ in key, text and icon. `archived` rules one
    // of them out, so a capture gets at most one, and runCaptureMenuAction reads the same flag to
    // tell which was meant.
    if (inputs.canEditStructure && cloud && !archived && inputs.onArchiveCapture) {
        entries.append({ CloudCaptureContextAction::toggleArchive, u"cloud-photo-archive-"_s + id,
            u"Arhiviraj"_s, treeGlyphs::archive });
    }
    if (inputs.canEditStructure && cloud && archived && inputs.onRestoreCapture) {
        entries.append({ CloudCaptureContextAction::toggleArchive, u"cloud-photo-restore-"_s + id,
            u"Obnovi iz arhiva"_s, treeGlyphs::unarchive });
    }
    return entries;
}

// Export is offered for every folder, whatever the permissions. With editing allowed, an unmanaged
// root gets create and export, and a managed folder below it gets create, export, the note and, if
// `onArchiveFolder` is set, archive.
QList<FolderMenuEntry> folderMenuEntries(
    const KorvaneProjectTreeInputs &inputs, const KorvaneFolder &folder)
{
    const QString &id = folder.id;
    const bool root = folder.isProjectRoot;
    const bool edit = inputs.canEditStructure;
    QList<FolderMenuEntry> entries;
    if (edit) {
        entries.append({ FolderContextAction::create, u"folder-create-"_s + id,
            root ? u"Nova mapa"_s : u"Nova podmapa"_s, treeGlyphs::createFolder });
    }
    if (!root && !folder.structureManaged && edit) {
        entries.append({ FolderContextAction::rename, u"folder-rename-"_s + id, u"Preimenuj mapo"_s,
            treeGlyphs::rename });
    }
    entries.append({ FolderContextAction::exportAll, u"folder-export-"_s + id, u"Izvozi vse"_s,
        treeGlyphs::share });
    // Takes the place of rename and delete, which a managed folder does not get. It is disabled
    // and has neither key nor icon, and it appears even when the structure cannot be edited.
    if (folder.structureManaged) {
        entries.append({ FolderContextAction::managedNote, QString(),
            u"Ime in strukturo uredi v Tarnelu"_s, std::nullopt, false });
    }
    if (!root && edit && inputs.onArchiveFolder) {
        entries.append(
            { FolderContextAction::archive, QString(), u"Arhiviraj"_s, treeGlyphs::archive });
    }
    // The origin is tested besides `structureManaged`: an unmanaged folder of tarnel origin can be
    // renamed but gets no delete entry.
    if (!root && !folder.structureManaged && folder.origin() != KorvaneFolderOrigin::tarnel
        && edit) {
        entries.append({ FolderContextAction::remove, u"folder-delete-"_s + id, u"Izbriši"_s,
            treeGlyphs::folderDelete });
    }
    return entries;
}

// The tree's actions run as copies, handed copies: what they do gives the tree new inputs.
void runCaptureMenuAction(const KorvaneProjectTreeInputs &inputs, CloudCaptureContextAction action,
    const ViewerCapture &capture, bool archived)
{
    // The inputs may have changed since the entries were built, so each case repeats its
    // conditions. A command that is no longer allowed is dropped without any message.
    switch (action) {
    case CloudCaptureContextAction::information:
        break; // the tree opens the dialog itself
    case CloudCaptureContextAction::moveToMeasurement:
        if (!archived && inputs.onMoveToMeasurement) {
            callCopy(inputs.onMoveToMeasurement, capture);
        }
        break;
    case CloudCaptureContextAction::downloadLocal:
        if (inputs.onSaveCloudPhotoLocally) {
            callCopy(inputs.onSaveCloudPhotoLocally, capture);
        }
        break;
    case CloudCaptureContextAction::toggleArchive:
        if (!inputs.canEditStructure) {
            break;
        }
        // Both branches test `archived`, so a missing callback never falls through to the opposite
        // command: an archived capture without `onRestoreCapture` runs nothing, even if
        // `onArchiveCapture` is set.
        if (archived && inputs.onRestoreCapture) {
            callCopy(inputs.onRestoreCapture, capture);
        } else if (!archived && inputs.onArchiveCapture) {
            callCopy(inputs.onArchiveCapture, capture);
        }
        break;
    }
}

void runFolderMenuAction(
    const KorvaneProjectTreeInputs &inputs, FolderContextAction action, const KorvaneFolder &folder)
{
    const bool edit = inputs.canEditStructure;
    switch (action) {
    case FolderContextAction::create:
        if (edit && inputs.onCreateFolder) {
            // A folder created from the root's menu is passed no parent id, in line with
            // ProjectTreeOrder::topLevelFolders, which lists folders that have no parent beside
            // the root rather than under it.
            callCopy(inputs.onCreateFolder,
                folder.isProjectRoot ? std::nullopt : std::optional(folder.id));
        }
        break;
    case FolderContextAction::rename:
        if (edit && !folder.structureManaged && inputs.onRenameFolder) {
            callCopy(inputs.onRenameFolder, folder);
        }
        break;
    case FolderContextAction::archive:
        if (edit && !folder.isProjectRoot && inputs.onArchiveFolder) {
            callCopy(inputs.onArchiveFolder, folder);
        }
        break;
    case FolderContextAction::remove:
        if (edit && !folder.structureManaged && inputs.onDeleteFolder) {
            callCopy(inputs.onDeleteFolder, folder);
        }
        break;
    case FolderContextAction::exportAll: // asks for the format first, in the tree
    case FolderContextAction::managedNote:
        break;
    }
}

void showTreeMenu(QWidget *context, const QList<std::pair<QString, std::optional<char16_t>>> &items,
    const QList<bool> &enabled, const QPointF &windowPos,
    std::function<void(std::optional<int>)> chosen, qreal anchorSize)
{
    QList<ViewerMenuEntry> entries;
    // The position in `items` becomes the entry's value and comes back as the chosen index, so
    // `items` must be in the same order as the list the caller looks the action up in.
    for (int index = 0; index < items.size(); ++index) {
        ViewerMenuEntry entry;
        entry.value = index;
        entry.text = items.at(index).first;
        entry.icon = items.at(index).second;
        // `enabled` may be shorter than `items`: positions past its end count as enabled. With
        // three items and a list holding one false, the first is disabled and the other two can be
        // chosen.
        entry.enabled = enabled.value(index, true);
        entries.append(entry);
    }
    ViewerDownwardMenuOptions options;
    options.anchorRect = QRectF(windowPos, QSizeF(anchorSize, anchorSize));
    showViewerDownwardMenu(
        context, entries, options, [chosen = std::move(chosen)](std::optional<QVariant> value) {
            // Tests whether a value is present, not what it is, so index 0 is passed on as a
            // choice and not mistaken for a dismissal.
            chosen(value ? std::optional(value->toInt()) : std::nullopt);
        });
}

void showExportFormatMenu(
    QWidget *context, const QPointF &windowPos, std::function<void(std::optional<QString>)> chosen)
{
    showTreeMenu(
        context,
        { { u"PNG · brez izgub"_s, treeGlyphs::image },
            { u"JPG · manjša datoteka"_s, treeGlyphs::photo } },
        {}, windowPos,
        [chosen = std::move(chosen)](std::optional<int> index) {
            // The format follows from the position in the list above, 0 for PNG and 1 for JPG, so
            // reordering or adding items there means changing this mapping too. The empty enabled
            // list leaves both choosable.
            if (!index) {
                chosen(std::nullopt);
                return;
            }
            chosen(*index == 0 ? u"png"_s : u"jpg"_s);
        },
        1);
}

} // namespace korvane
