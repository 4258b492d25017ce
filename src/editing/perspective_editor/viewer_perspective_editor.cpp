/*
 * Builds the modal perspective dialog around one shared state object and guards each way of
 * closing it. The state is made first, the body and footer work on it by reference, and its
 * signals drive the dialog: a change refreshes the close button, a finish stores the result and
 * accepts. Closing goes through done(), which does nothing until a flag is set by either a
 * finished result or a permitted cancel. The free function at the end opens the dialog and
 * delivers its result as a future.
 */
#include "editing/perspective_editor/viewer_perspective_editor.h"

#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_canvas.h"
#include "editing/perspective_editor/perspective_editor_body.h"
#include "editing/perspective_editor/perspective_editor_footer.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "look/dialog_future.h"

#include <QKeyEvent>
#include <QToolButton>

#include <memory>

namespace korvane {

// Carries the widgets made before the base class is constructed, since the base takes the body and
// footer in its options while the members are not yet initialised.
struct ViewerPerspectiveEditor::Parts
{
    Options options;
    PerspectiveEditorState *state = nullptr;
    PerspectiveEditorBody *body = nullptr;
    PerspectiveEditorFooter *footer = nullptr;
};

ViewerPerspectiveEditor::Parts ViewerPerspectiveEditor::makeParts(
    ViewerPerspectiveEditorInputs inputs, ViewerPerspectiveEditorServices services,
    ViewerPerspectiveEditorShellParts shell, QWidget *parent)
{
    Parts parts;
    parts.state =
        new PerspectiveEditorState(std::move(inputs), std::move(services), std::move(shell));
    parts.body = new PerspectiveEditorBody(*parts.state);
    parts.footer = new PerspectiveEditorFooter(*parts.state, parent);
    parts.options.title = QStringLiteral("Perspektiva fotografije");
    parts.options.icon = perspectiveLook::glyphs::transform;
    parts.options.body = parts.body;
    parts.options.footer = parts.footer;
    parts.options.maxWidth = 1400;
    parts.options.maxHeight = 960;
    parts.options.scrollable = false;
    parts.options.bodyPadding = QMargins();
    parts.options.showClose = true;
    parts.options.barrierDismissible = false;
    return parts;
}

ViewerPerspectiveEditor::ViewerPerspectiveEditor(ViewerPerspectiveEditorInputs inputs,
    ViewerPerspectiveEditorServices services, ViewerPerspectiveEditorShellParts shell,
    QWidget *parent)
    : ViewerPerspectiveEditor(
        makeParts(std::move(inputs), std::move(services), std::move(shell), parent), parent)
{
}

ViewerPerspectiveEditor::ViewerPerspectiveEditor(Parts parts, QWidget *parent)
    : ViewerModalDialog(
        [&] {
            Options options = parts.options;
            // Added here because makeParts is static and has no dialog to capture; the callback
            // only runs once the user closes.
            options.onClose = [this] { requestClose(); };
            return options;
        }(),
        parent)
    , m_state(parts.state)
    , m_body(parts.body)
    , m_footer(parts.footer)
{
    setObjectName(QStringLiteral("viewer-perspective-editor"));
    // The state was made without a parent; from here the dialog owns it and deletes it after its
    // own destructor body has run.
    m_state->setParent(this);
    connect(m_state, &PerspectiveEditorState::changed, this, [this] { refresh(); });
    connect(m_state, &PerspectiveEditorState::finished, this,
        [this](const ViewerPerspectiveEditResult &result) {
            m_result = result;
            // Must be set before accept(), which ends in done() and would be refused there.
            m_closingAllowed = true;
            accept();
        });
    connect(m_footer->cancelButton(), &QAbstractButton::clicked, this, [this] { requestClose(); });
    refresh();
}

ViewerPerspectiveEditor::~ViewerPerspectiveEditor()
{
    // Covers a dialog destroyed without passing through done(); after a normal close this is a
    // second call.
    m_state->close();
}

PerspectiveEditorCanvas *ViewerPerspectiveEditor::canvas() const
{
    return m_body->canvas();
}

PerspectiveSidePanel *ViewerPerspectiveEditor::panel() const
{
    return m_body->panel();
}

void ViewerPerspectiveEditor::refresh()
{
    if (closeButton()) {
        closeButton()->setEnabled(!m_state->fields().applying);
    }
}

void ViewerPerspectiveEditor::requestClose()
{
    if (m_state->fields().applying) {
        return;
    }
    m_result.reset();
    m_closingAllowed = true;
    // Calls the QDialog version directly; it leads to the overridden done(), which the flag now
    // lets through.
    QDialog::reject();
}

void ViewerPerspectiveEditor::reject()
{
    // Only "Prekliči" and the close button leave without a result; any other request to
    // close (Escape, a window close) is refused.
    if (m_closingAllowed) {
        QDialog::reject();
    }
}

void ViewerPerspectiveEditor::done(int code)
{
    if (!m_closingAllowed) {
        return;
    }
    m_state->close(); // late results are dropped from here on
    ViewerModalDialog::done(code);
}

void ViewerPerspectiveEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Escape from travelling on to a parent widget.
        event->accept();
        return;
    }
    ViewerModalDialog::keyPressEvent(event);
}

QFuture<std::optional<ViewerPerspectiveEditResult>> showViewerPerspectiveEditor(
    QWidget *parent, ViewerPerspectiveEditorInputs inputs, ViewerPerspectiveEditorShellParts shell)
{
    auto *dialog =
        new ViewerPerspectiveEditor(std::move(inputs), ViewerPerspectiveEditorServices::standard(),
            std::move(shell), parent ? parent->window() : nullptr);
    return openDialogForOutcome<ViewerPerspectiveEditResult>(
        dialog, [](const ViewerPerspectiveEditor &editor) { return editor.result(); });
}

} // namespace korvane
