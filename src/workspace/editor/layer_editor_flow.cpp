/*
 * Runs the layer dialogs without blocking and applies their outcome to the edit controller. Access
 * and state are checked before the editor dialog opens, and the controller is then held by a
 * guarded pointer. When a dialog finishes, its handler checks the page and controller again before
 * it creates, updates or deletes. Deleting goes through a second dialog, so that check runs once
 * more after the answer.
 */
#include "workspace/editor/layer_editor_flow.h"

#include "editing/edit_controller.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/editor/editor_glyphs.h"
#include "workspace/editor/layer_editor_dialog.h"
#include "workspace/workspace_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The page is still shown and `taken` is still its active edit controller.
bool stillCurrent(WorkspacePage &page, CaptureSelectionController &selection,
    const QPointer<ViewerEditController> &taken)
{
    // The pointer turns null when the controller is destroyed. Testing `taken` first matters,
    // because a null pointer would otherwise equal a missing active editor.
    return page.liveness().isMounted() && taken && selection.activeEditor() == taken.data();
}

} // namespace

// Returns at once with the dialog open; the answer comes later through `onAnswer`, which is called
// unchecked and so must not be empty. The dialog deletes itself on closing, so the caller must not
// keep the returned pointer beyond that.
QWidget *showDeleteLayerQuestion(QWidget *context, std::function<void(bool)> onAnswer)
{
    auto *text = new QLabel(u"Elementi tega sloja bodo prestavljeni na prvi preostali sloj."_s);
    text->setWordWrap(true);
    auto *cancel = new QPushButton(u"Prekliči"_s);
    setViewerButtonKind(cancel, ViewerButtonKind::text);
    cancel->setObjectName(u"delete-layer-cancel"_s);
    auto *confirm = new QPushButton(u"Izbriši"_s);
    setViewerButtonKind(confirm, ViewerButtonKind::filled);
    confirm->setObjectName(u"delete-layer-confirm"_s);
    ViewerModalDialog::Options options;
    options.title = u"Izbrišem sloj?"_s;
    options.icon = editorGlyphs::deleteOutline;
    options.body = text;
    options.actions = { cancel, confirm };
    options.maxWidth = 440;
    auto *dialog = new ViewerModalDialog(options, context);
    dialog->setObjectName(u"delete-layer-question"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Listening to finished covers both buttons and Escape: any result other than Accepted answers
    // false, so closing the question never deletes.
    QObject::connect(dialog, &QDialog::finished, dialog,
        [onAnswer](int result) { onAnswer(result == QDialog::Accepted); });
    dialog->open();
    return dialog;
}

LayerEditorFlow::LayerEditorFlow(WorkspacePage &page, CaptureSelectionController &selection)
    : m_page(page)
    , m_selection(selection)
{
}

LayerEditorDialog *LayerEditorFlow::show(QWidget *context, const std::optional<SketchLayer> &layer)
{
    if (!m_selection.requireEditAccess()) {
        return nullptr;
    }
    ViewerEditController *editor = m_selection.activeEditor();
    // Access alone is not enough: edit mode must be on and a controller must be active, as the
    // code below dereferences it.
    if (!m_page.view().editMode || !m_selection.canEdit() || !editor) {
        return nullptr;
    }
    const QPointer<ViewerEditController> taken(editor);
    // Deletion is offered only for an existing layer with another one beside it, since the
    // elements need a layer to move to; a document with one layer gives false.
    const bool canDelete = layer && editor->document().layers.size() > 1;
    auto *dialog = new LayerEditorDialog(layer, canDelete, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler runs after show() has returned, so it captures pointers to the page and
    // selection and a copy of `layer`, not references to locals or arguments.
    WorkspacePage *page = &m_page;
    CaptureSelectionController *selection = &m_selection;
    QObject::connect(dialog, &QDialog::finished, dialog,
        [page, selection, taken, layer, dialog, context](int result) {
            const QString name = dialog->name();
            const SketchLineColor color = dialog->color();
            const double opacity = dialog->opacity();
            if (!stillCurrent(*page, *selection, taken)) {
                return;
            }
            if (result == LayerEditorDialog::save) {
                if (!layer) {
                    taken->createLayer(name, color);
                } else if (!name.isEmpty()) {
                    try {
                        taken->updateLayer(
                            layer->id, { .name = name, .color = color, .opacity = opacity });
                    } catch (...) {
                        // A change that breaks the document's rules leaves the layer as it was.
                    }
                }
            } else if (result == LayerEditorDialog::remove && layer) {
                // The id is copied on its own because the question is answered after this handler
                // has ended.
                const QString id = layer->id;
                showDeleteLayerQuestion(context, [page, selection, taken, id](bool confirmed) {
                    // The page or active controller may have changed while the question was open,
                    // so the earlier check no longer counts.
                    if (confirmed && stillCurrent(*page, *selection, taken)) {
                        taken->deleteLayer(id);
                    }
                });
            }
        });
    dialog->open();
    return dialog;
}

} // namespace korvane
