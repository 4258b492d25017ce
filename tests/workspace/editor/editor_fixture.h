#pragma once

#include "editing/edit_controller.h"
#include "fake_workspace_page.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_selection_controller.h"

// A shown capture with three layers (A and B visible, C hidden) and lines on them, in a
// workspace over a fake page.
namespace korvane::testing {

inline SketchLayer layerNamed(const QString &id, const QString &name, bool visible = true)
{
    SketchLayer layer;
    layer.id = id;
    layer.name = name;
    layer.isVisible = visible;
    return layer;
}

inline MeasurementLine lineOn(const QString &id, const QString &layerId, double y)
{
    MeasurementLine line;
    line.id = id;
    line.start = { 0.1, y };
    line.end = { 0.6, y };
    line.layerId = layerId;
    return line;
}

inline ViewerCapture layeredCapture()
{
    ViewerCapture capture = captureOf(u"c"_s);
    MeasurementDocument &document = capture.capture.document;
    document.layers = { layerNamed(u"a"_s, u"Stene"_s), layerNamed(u"b"_s, u"Okna"_s),
        layerNamed(u"c"_s, u"Skrito"_s, false) };
    document.activeLayerId = u"a"_s;
    document.lines = { lineOn(u"a1"_s, u"a"_s, 0.1), lineOn(u"a2"_s, u"a"_s, 0.2),
        lineOn(u"b1"_s, u"b"_s, 0.3), lineOn(u"b2"_s, u"b"_s, 0.4), lineOn(u"b3"_s, u"b"_s, 0.5),
        lineOn(u"c1"_s, u"c"_s, 0.6) };
    SketchArea area;
    area.id = u"area"_s;
    area.label = u"Soba"_s;
    area.points = { { 0.2, 0.7 }, { 0.4, 0.7 }, { 0.3, 0.9 } };
    area.layerId = u"b"_s;
    document.areas = { area };
    return capture;
}

struct LayeredWorkspace : WorkspaceFixture
{
    ViewerCapture capture = layeredCapture();

    LayeredWorkspace()
    {
        open({ capture });
        show(capture);
    }

    PageViewState &view() { return page->viewState; }
    CaptureSelectionController &selection() { return workspace->selection(); }

    // Signed in as the editor of a local package, edit mode on, with its edit controller.
    ViewerEditController &startEditing()
    {
        page->account = u"user"_s;
        page->viewState.editMode = true;
        auto editor = selection().ensureEditorFor(capture);
        editor->setTool(ViewerEditorTool::select);
        return *editor;
    }
};

} // namespace korvane::testing
