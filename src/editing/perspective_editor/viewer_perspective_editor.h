#pragma once

#include "editing/perspective/viewer_perspective_edit_result.h"
#include "editing/perspective_editor/perspective_editor_inputs.h"
#include "look/viewer_modal_dialog.h"

#include <QFuture>

#include <optional>

namespace korvane {

class PerspectiveEditorBody;
class PerspectiveEditorCanvas;
class PerspectiveEditorFooter;
class PerspectiveEditorState;
class PerspectiveSidePanel;

// The modal dialog "Perspektiva fotografije": it fixes the perspective of one photo, or turns
// its measurement lines to an edge of the photo, and hands back what the user applied. It
// changes nothing itself. Neither Escape nor a press beside it closes it, and nothing closes it
// while the full-resolution photo is rendered.
class ViewerPerspectiveEditor : public ViewerModalDialog
{
public:
    ViewerPerspectiveEditor(ViewerPerspectiveEditorInputs inputs,
        ViewerPerspectiveEditorServices services, ViewerPerspectiveEditorShellParts shell = {},
        QWidget *parent = nullptr);
    ~ViewerPerspectiveEditor() override;

    PerspectiveEditorState &state() const { return *m_state; }
    PerspectiveEditorBody *body() const { return m_body; }
    PerspectiveEditorCanvas *canvas() const;
    PerspectiveSidePanel *panel() const;
    PerspectiveEditorFooter *footer() const { return m_footer; }

    // What the dialog finished with; none after "Prekliči" or the close button.
    const std::optional<ViewerPerspectiveEditResult> &result() const { return m_result; }

    // "Prekliči" and the close button: closes without a result, unless the photo is rendered.
    void requestClose();

    void done(int code) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Parts;
    ViewerPerspectiveEditor(Parts parts, QWidget *parent);
    static Parts makeParts(ViewerPerspectiveEditorInputs inputs,
        ViewerPerspectiveEditorServices services, ViewerPerspectiveEditorShellParts shell,
        QWidget *parent);
    void refresh();

    PerspectiveEditorState *m_state;
    PerspectiveEditorBody *m_body;
    PerspectiveEditorFooter *m_footer;
    std::optional<ViewerPerspectiveEditResult> m_result;
    bool m_closingAllowed = false;
};

// Shows the perspective dialog modally over `parent`'s window with the standard services; the
// future ends with the applied result, or none when the user left without one.
QFuture<std::optional<ViewerPerspectiveEditResult>> showViewerPerspectiveEditor(QWidget *parent,
    ViewerPerspectiveEditorInputs inputs, ViewerPerspectiveEditorShellParts shell = {});

} // namespace korvane
