/*
 * Turns menu entries into rows, shows them, and maps the chosen index back to an entry's action.
 * The callbacks own copies of the entries and of the capture or folder, so a choice keeps its
 * meaning if the inputs change meanwhile, while the action itself runs on the tree's current
 * inputs. A guarded pointer to the tree turns a late choice into a no-op once the tree is gone.
 */
#include "shell/tree/korvane_project_tree.h"

#include "base/guarded_call.h"
#include "look/viewer_modal_dialog.h"
#include "shell/tree/capture_information.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_menus.h"

// The context menus of captures and folders and the capture information dialog.
namespace korvane {

void KorvaneProjectTree::showCaptureMenu(const ViewerCapture &capture, bool archived, QPointF pos)
{
    // Hover is cleared before the entries are built.
    setCaptureHover(std::nullopt, std::nullopt);
    const QList<CaptureMenuEntry> entries = captureMenuEntries(m_inputs, capture, archived);
    QList<std::pair<QString, std::optional<char16_t>>> items;
    // One row per entry in the same order, so index 2 from the menu is entries.at(2) in the
    // callback.
    for (const CaptureMenuEntry &entry : entries) {
        items.append({ entry.text, entry.icon });
    }
    QPointer<KorvaneProjectTree> self(this);
    showTreeMenu(
        this, items, {}, pos, [self, entries, capture, archived](std::optional<int> index) {
            if (!self || !index) {
                return;
            }
            const CloudCaptureContextAction action = entries.at(*index).action;
            if (action == CloudCaptureContextAction::information) {
                // The dialog opens only while the capture still has a tile; the other actions do
                // not depend on one.
                if (self->m_tiles.value(capture.capture.id)) {
                    self->showCaptureInformation(capture, archived);
                }
                return;
            }
            runCaptureMenuAction(self->m_inputs, action, capture, archived);
        });
}

void KorvaneProjectTree::showFolderMenu(
    const KorvaneFolder &folder, QPointF pos, bool fromProjectTile)
{
    setCaptureHover(std::nullopt, std::nullopt);
    const QList<FolderMenuEntry> entries = folderMenuEntries(m_inputs, folder);
    QList<std::pair<QString, std::optional<char16_t>>> items;
    QList<bool> enabled;
    for (const FolderMenuEntry &entry : entries) {
        items.append({ entry.text, entry.icon });
        // Kept parallel to items: both lists gain one element per entry.
        enabled.append(entry.enabled);
    }
    QPointer<KorvaneProjectTree> self(this);
    // The tile or section the menu belongs to must still be in the tree (rebuilt or not).
    const auto anchored = [self, folder, fromProjectTile] {
        return fromProjectTile ? bool(self->m_projectTile)
                               : bool(self->m_folderSections.value(folder.id));
    };
    showTreeMenu(this, items, enabled, pos,
        [self, anchored, entries, folder, pos](std::optional<int> index) {
            // The order matters: anchored() dereferences self, so self must be tested first.
            if (!self || !index || !anchored()) {
                return;
            }
            const FolderContextAction action = entries.at(*index).action;
            // Exporting needs a format as well, so it continues in a second menu at the same
            // position instead of running here.
            if (action != FolderContextAction::exportAll) {
                runFolderMenuAction(self->m_inputs, action, folder);
                return;
            }
            showExportFormatMenu(self, pos, [self, folder](std::optional<QString> format) {
                // The tree may have been destroyed while the format menu was open, so self is
                // tested again; without a chosen format nothing is exported.
                if (self && format && self->m_inputs.onExportFolder) {
                    callCopy(self->m_inputs.onExportFolder, folder, *format);
                }
            });
        });
}

void KorvaneProjectTree::showCaptureInformation(const ViewerCapture &capture, bool archived)
{
    ViewerModalDialog *dialog =
        makeCaptureInformationDialog(m_inputs.package, capture, archived, this);
    // Qt deletes the dialog when it closes, so no pointer to it is kept here.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace korvane
