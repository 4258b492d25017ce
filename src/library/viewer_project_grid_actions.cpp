/*
 * Turns clicks, menu picks and drag starts into changes of the selection and open folders, or into
 * calls of the owner's callbacks. A menu gesture builds its entries, passes them to showMenu(),
 * and the chosen value comes back to choosePhotoMenu(), folderAction() or exportChoice(), the last
 * of which opens a second menu for the format. Changes within a running selection end in
 * refreshStates(), while starting a selection from a photo or opening a folder needs
 * rebuildBody(). Inputs can change while a menu is open, so handlers keep copies and look things
 * up again.
 */
#include "library/viewer_project_grid.h"

#include "base/guarded_call.h"
#include "library/viewer_folder_contents_drop_target.h"
#include "library/viewer_grid_drag_pictures.h"
#include "library/viewer_grid_folder_element.h"
#include "library/viewer_project_grid_menus.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_popup_menu_button.h"

#include <QApplication>
#include <QScrollArea>

// The grid's gestures: selection, the menus with what their choices do, and the start of
// drags. Every choice that comes back from a menu checks again that the grid is shown and the
// package scope unchanged (and, where it matters, that the owner is not busy).

namespace korvane {

namespace {

// Pixels in from the left edge of the scroll area where a folder's menu opens when no card button
// can anchor it.
constexpr int kMenuPointOffset = 24;

} // namespace

// Callers pass the scope they copied before opening a menu. Busy is not covered here, so they test
// it separately.
bool ViewerProjectGrid::stillCurrent(const QString &scope) const
{
    return isVisible() && scope == m_scope;
}

void ViewerProjectGrid::showMenu(
    QList<ViewerMenuEntry> entries, QPoint windowPos, std::function<void(const QString &)> onChoice)
{
    // One menu at a time: the open one ends with an empty result, which its callback ignores, so
    // its choice handler does not run.
    if (m_menu) {
        m_menu->finish(std::nullopt);
    }
    ViewerDownwardMenuOptions options;
    // A one-pixel rectangle at the requested point, in window coordinates.
    options.anchorRect = QRectF(QPointF(windowPos), QSizeF(1, 1));
    // The menu's answer may arrive after the grid is gone. The handlers passed as onChoice capture
    // a bare `this` and rely on this guard being tested before they run.
    QPointer<ViewerProjectGrid> self(this);
    m_menu = showViewerDownwardMenu(this, std::move(entries), options,
        [self, onChoice = std::move(onChoice)](std::optional<QVariant> chosen) {
            if (self && chosen && chosen->isValid()) {
                guardedCall(logFailure, [&] { onChoice(chosen->toString()); });
            }
        });
}

// Only refreshes states; a caller that may be starting a selection has to rebuild the body itself,
// as activateCapture() does.
void ViewerProjectGrid::select(const QString &captureId, Qt::KeyboardModifiers modifiers)
{
    if (m_inputs.busy) {
        return;
    }
    m_selection.toggle(captureId, visibleIds(), modifiers.testFlag(Qt::ControlModifier),
        modifiers.testFlag(Qt::ShiftModifier));
    refreshStates();
}

void ViewerProjectGrid::activateCapture(const QString &id, Qt::KeyboardModifiers modifiers)
{
    if (m_inputs.busy || !m_inputs.package) {
        return;
    }
    if (m_selection.isActive() || modifiers.testFlag(Qt::ControlModifier)
        || modifiers.testFlag(Qt::ShiftModifier)) {
        // Must be read before select(), which can change it.
        const bool wasActive = m_selection.isActive();
        select(id, modifiers);
        if (!wasActive) {
            rebuildBody(); // group check boxes and "Izven map" come with selection mode
        }
        return;
    }
    // The capture and the action as copies: the opening gives the grid new inputs.
    if (const ViewerCapture *capture = m_inputs.package->captureById(id)) {
        guardedCallCopy(logFailure, m_inputs.onOpenCapture, *capture);
    }
}

// The tile reports only its id, so the modifiers are read from the application, letting Ctrl and
// Shift act as they do on a tile click.
void ViewerProjectGrid::toggleCaptureCheck(const QString &id)
{
    if (!m_inputs.busy && m_selection.isActive()) {
        select(id, QApplication::keyboardModifiers());
    }
}

void ViewerProjectGrid::openPhotoMenu(const QString &id, QPoint windowPos)
{
    if (m_inputs.busy || !m_inputs.package || !m_inputs.package->captureById(id)) {
        return;
    }
    // During a selection, a menu on an unselected photo first adds that photo, so the action
    // covers it along with the rest. Outside one, nothing is selected and the action concerns this
    // photo alone.
    if (m_selection.isActive() && !m_selection.contains(id)) {
        m_selection.include(id);
        refreshStates();
    }
    const QList<ViewerMenuEntry> entries =
        viewerGridPhotoMenuEntries({ .selectionMode = m_selection.isActive(),
            .canMoveToProject = m_inputs.canMoveToProject,
            .selectionEmpty = m_selection.isEmpty(),
            .canArchive = bool(m_inputs.onArchiveCaptures),
            .canDelete = bool(m_inputs.onDeleteCaptures) });
    const QString scope = m_scope;
    showMenu(entries, windowPos, [this, id, scope, windowPos](const QString &value) {
        if (stillCurrent(scope) && !m_inputs.busy) {
            choosePhotoMenu(id, value, windowPos);
        }
    });
}

void ViewerProjectGrid::choosePhotoMenu(const QString &id, const QString &value, QPoint windowPos)
{
    if (value == u"select") {
        const bool wasActive = m_selection.isActive();
        m_selection.include(id);
        wasActive ? refreshStates() : rebuildBody();
        return;
    }
    // The owner's actions run as copies, with copies of what they are handed: they give the grid
    // new inputs while they run.
    if (value == u"move") {
        if (m_inputs.canMoveToProject && m_inputs.onMoveCapturesToProject) {
            callCopy(m_inputs.onMoveCapturesToProject, m_selection.ids());
        }
        return;
    }
    // A photo inside the selection stands for all of it, otherwise for itself. With a and b
    // selected, a menu on a targets both; with nothing selected, a menu on c targets only c.
    const ViewerCaptureIdSet targets =
        m_selection.contains(id) ? m_selection.ids() : ViewerCaptureIdSet{ id };
    if (value == u"export") {
        exportChoice(targets, windowPos);
    } else if (value == u"archive" && m_inputs.onArchiveCaptures) {
        callCopy(m_inputs.onArchiveCaptures, targets);
    } else if (value == u"delete" && m_inputs.onDeleteCaptures) {
        callCopy(m_inputs.onDeleteCaptures, targets);
    }
}

// The ids are captured by value, so selection changes made while the format menu is open do not
// alter what is exported. An empty set opens no menu.
void ViewerProjectGrid::exportChoice(const ViewerCaptureIdSet &ids, QPoint windowPos)
{
    if (ids.isEmpty() || m_inputs.busy) {
        return;
    }
    const QString scope = m_scope;
    showMenu(viewerGridExportFormatEntries(), windowPos, [this, ids, scope](const QString &format) {
        if (stillCurrent(scope) && !m_inputs.busy && m_inputs.onExportCaptures) {
            callCopy(m_inputs.onExportCaptures, ids, format);
        }
    });
}

void ViewerProjectGrid::openProjectMenu(QPoint windowPos)
{
    if (m_inputs.busy || !m_inputs.package) {
        return;
    }
    showMenu(viewerGridProjectMenuEntries(), windowPos, [this, windowPos](const QString &value) {
        if (value != u"export" || !isVisible() || !m_inputs.package) {
            return;
        }
        // Collected when the choice arrives, so the export covers the package held at that moment;
        // exportChoice() then refuses an empty set or a busy grid.
        ViewerCaptureIdSet all;
        for (const ViewerCapture &capture : m_inputs.package->captures) {
            all.append(capture.capture.id);
        }
        exportChoice(all, windowPos);
    });
}

void ViewerProjectGrid::beginPhotoDrag(const QString &id, QPoint hotspot, QPoint globalPos)
{
    if (m_inputs.busy || !m_inputs.canMoveCaptures || !m_inputs.package || m_drag->isActive()) {
        return;
    }
    // Dragging a photo outside the selection replaces the selection: with a and b selected,
    // dragging c carries only c, while dragging a carries both.
    if (!m_selection.contains(id)) {
        const bool wasActive = m_selection.isActive();
        m_selection.clear();
        m_selection.include(id);
        if (!wasActive) {
            rebuildBody();
        }
    }
    const ViewerCaptureIdSet ids = m_selection.ids();
    // Gathered in package order, whatever order the photos were selected in.
    QList<ViewerCapture> dragged;
    for (const ViewerCapture &capture : m_inputs.package->captures) {
        if (ids.contains(capture.capture.id)) {
            dragged.append(capture);
        }
    }
    m_draggingCaptureIds = QSet<QString>(ids.begin(), ids.end());
    m_dragSourceId = id;
    // The scope travels with the drag so that a drop can be matched to the package it started
    // from.
    m_drag->begin(ViewerPhotoDrag{ .scope = m_scope, .ids = ids },
        new ViewerPhotoDragFeedback(dragged), hotspot, globalPos);
    refreshStates();
}

void ViewerProjectGrid::activateFolder(const QString &id)
{
    if (m_inputs.busy) {
        return;
    }
    // Cards show one open folder, so the id replaces the previous one. In sections, remove()
    // returns true when the folder was expanded and thereby collapses it; otherwise it is inserted
    // and expands. Other expanded folders stay as they are.
    if (m_inputs.folderLayout == ViewerFolderLayout::cards) {
        m_openFolderId = id;
    } else if (!m_expanded.remove(id)) {
        m_expanded.insert(id);
    }
    rebuildBody();
}

void ViewerProjectGrid::toggleFolderGroup(const QString &id)
{
    const ViewerGridFolder *node = m_index.find(id);
    if (m_inputs.busy || !node) {
        return;
    }
    m_selection.toggleGroup(viewerGridFolderCaptureIds(*node));
    refreshStates();
}

// Unlike a photo drag, this leaves the selection alone. Nothing starts while another drag is
// active.
void ViewerProjectGrid::beginFolderDrag(const QString &id, QPoint globalPos)
{
    const KorvaneFolder *folder = packageFolder(id);
    if (!folder || !canDragFolder(*folder) || m_drag->isActive()) {
        return;
    }
    m_draggingFolderId = id;
    m_drag->begin(ViewerFolderDrag{ .scope = m_scope, .folderId = id },
        new ViewerFolderDragPicture(*folder), QPoint(0, 0), globalPos);
    refreshStates();
}

QList<ViewerMenuEntry> ViewerProjectGrid::folderMenuEntries(const QString &id) const
{
    const KorvaneFolder *folder = packageFolder(id);
    if (!folder) {
        return {};
    }
    return viewerGridFolderMenuEntries(
        *m_inputs.package, *folder, m_inputs.canEditFolders, bool(m_inputs.onArchiveFolder));
}

void ViewerProjectGrid::openFolderMenu(const QString &id, QPoint windowPos)
{
    const KorvaneFolder *folder = packageFolder(id);
    if (m_inputs.busy || !folder) {
        return;
    }
    const QString scope = m_scope;
    // A copy, because new inputs may replace the package while the menu is open and leave the
    // pointer dangling.
    const KorvaneFolder chosen = *folder;
    showMenu(
        folderMenuEntries(id), windowPos, [this, scope, chosen, windowPos](const QString &value) {
            if (stillCurrent(scope)) {
                folderAction(chosen, value, windowPos);
            }
        });
}

// A card passes its menu point along; a row passes none and folderAction() works out the point
// itself if an export needs one.
void ViewerProjectGrid::chooseFolderMenuButton(
    const QString &id, const QString &value, bool fromCard)
{
    const KorvaneFolder *folder = packageFolder(id);
    if (!folder) {
        return;
    }
    if (fromCard) {
        if (!m_inputs.busy) {
            folderAction(*folder, value, folderMenuPoint(id));
        }
        return;
    }
    folderAction(*folder, value, std::nullopt);
}

// Tries the card's menu button first, then the top of the visible scroll area, then the window's
// origin. An unknown id or a deleted element gives a null pointer and falls through to the later
// choices.
QPoint ViewerProjectGrid::folderMenuPoint(const QString &folderId) const
{
    const QPointer<ViewerGridFolderElement> element = m_folderElements.value(folderId);
    if (element && element->kind() == ViewerGridFolderElement::Kind::card && element->isVisible()) {
        const QWidget *button = element->menuButton();
        return button->mapTo(window(), button->rect().bottomLeft());
    }
    if (m_scroll->isVisible()) {
        return m_scroll->mapTo(window(), QPoint(kMenuPointOffset, 0));
    }
    return QPoint(0, 0);
}

void ViewerProjectGrid::folderAction(
    const KorvaneFolder &folder, const QString &value, std::optional<QPoint> windowPos)
{
    // Handled before the editing checks, so export also works when folders cannot be edited.
    if (value == u"export") {
        const ViewerGridFolder *node = m_index.find(folder.id);
        if (m_inputs.busy || !node) {
            return;
        }
        exportChoice(
            viewerGridFolderCaptureIds(*node), windowPos.value_or(folderMenuPoint(folder.id)));
        return;
    }
    if (m_inputs.busy || !m_inputs.canEditFolders || !packageFolder(folder.id)) {
        return;
    }
    // `folder` may be a copy from when the menu opened, so only its id is used and the present
    // folder is fetched, with any new name or state.
    const KorvaneFolder current = *packageFolder(folder.id);
    // Each action tests its own rule again, since the menu entries may predate the present inputs.
    // A value that fails its rule, lacks a callback or is unknown does nothing.
    if (value == u"rename" && !viewerGridTarnelManaged(current) && m_inputs.onRenameFolder) {
        callCopy(m_inputs.onRenameFolder, current);
    } else if (value == u"create" && viewerGridCanCreateUnder(*m_inputs.package, current)
        && m_inputs.onCreateFolder) {
        callCopy(m_inputs.onCreateFolder, std::optional(current.id));
    } else if (value == u"archive" && !current.isProjectRoot && m_inputs.onArchiveFolder) {
        callCopy(m_inputs.onArchiveFolder, current);
    } else if (value == u"delete" && viewerGridLocalFolderBranch(*m_inputs.package, current)
        && m_inputs.onDeleteFolder) {
        callCopy(m_inputs.onDeleteFolder, current);
    }
}

} // namespace korvane
