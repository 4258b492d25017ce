/*
 * Gives each page shortcut its keys, binds them to a widget and decides what a press does.
 * bindPageShortcuts makes one QShortcut per entry of allPageShortcuts(); a press asks the `facts`
 * callback for the state of that moment and hands it to runPageShortcut, which calls what applies
 * or leaves the press without effect.
 */
#include "workspace/layout/page_shortcuts.h"

#include <QShortcut>
#include <QWidget>

namespace korvane {

QKeySequence keysOf(PageShortcut shortcut)
{
    switch (shortcut) {
    case PageShortcut::presentation:
        return QKeySequence(Qt::Key_F11);
    case PageShortcut::undo:
        return QKeySequence(Qt::CTRL | Qt::Key_Z);
    case PageShortcut::redo:
        return QKeySequence(Qt::CTRL | Qt::Key_Y);
    case PageShortcut::save:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    case PageShortcut::saveCopy:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    case PageShortcut::removeSelected:
        return QKeySequence(Qt::Key_Delete);
    case PageShortcut::escape:
        return QKeySequence(Qt::Key_Escape);
    }
    return {};
}

void runPageShortcut(
    PageShortcut shortcut, const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions)
{
    // Both save keys need canSave; undo, redo and Delete also need an active editor and the grid
    // hidden. With the grid shown, Ctrl+S can still save while Ctrl+Z does nothing.
    const bool canSave = facts.editToolsAllowed() && !facts.busy;
    const bool editsDocument = canSave && !facts.projectGridShown && facts.activeEditor;
    switch (shortcut) {
    case PageShortcut::presentation:
        actions.togglePresentationMode();
        return;
    case PageShortcut::undo:
        if (editsDocument) {
            actions.undo();
        }
        return;
    case PageShortcut::redo:
        if (editsDocument) {
            actions.redo();
        }
        return;
    case PageShortcut::removeSelected:
        if (editsDocument) {
            actions.removeSelected();
        }
        return;
    case PageShortcut::save:
        if (canSave) {
            // In a cloud project the plain save publishes, which leaves saveCopy as the key for a
            // local save there; elsewhere both save locally.
            if (facts.hasCloudProject) {
                actions.publishEditedPackageToCloud();
            } else {
                actions.saveEditedPackageLocally();
            }
        }
        return;
    case PageShortcut::saveCopy:
        if (canSave) {
            actions.saveEditedPackageLocally();
        }
        return;
    case PageShortcut::escape:
        // Called for its effect as well as its answer: true means the press is used up, so
        // presentation mode stays on until the next Escape.
        if (actions.cancelReviewPlacement()) {
            return;
        }
        if (facts.presentationMode) {
            actions.setPresentationMode(false);
        } else if (facts.projectGridShown && !facts.showingHome) {
            actions.toggleProjectGrid();
        } else if (facts.isEditing && !facts.busy && facts.activeEditor) {
            actions.cancelDraftAndDeselect();
        }
        return;
    }
}

void bindPageShortcuts(
    QWidget &place, std::function<WorkspaceLayoutFacts()> facts, WorkspaceLayoutActions &actions)
{
    for (const PageShortcut shortcut : allPageShortcuts()) {
        // `place` owns the shortcuts, while `actions` is held by reference and has to outlive
        // them.
        auto *binding = new QShortcut(keysOf(shortcut), &place);
        binding->setObjectName(keysOf(shortcut).toString(QKeySequence::PortableText));
        binding->setContext(Qt::WidgetWithChildrenShortcut);
        binding->setAutoRepeat(true);
        QObject::connect(binding, &QShortcut::activated, &place,
            [shortcut, facts, &actions] { runPageShortcut(shortcut, facts(), actions); });
    }
}

} // namespace korvane
