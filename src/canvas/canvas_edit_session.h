#pragma once

#include "canvas/edit_drag_target.h"
#include "canvas/editor_tool.h"
#include "canvas/sketch_selection.h"
#include "model/normalized_point.h"

#include <QMetaObject>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace korvane {

struct MeasurementDocument;

// What the photo view needs of an editing session: its state to draw and the calls its
// pointer input makes. The edit controller implements it; the view never sees more, so
// the canvas does not depend on the editing library.
class CanvasEditSession
{
public:
    virtual ~CanvasEditSession() = default;

    virtual ViewerEditorTool tool() const = 0;
    virtual const MeasurementDocument &document() const = 0;
    virtual const std::optional<SketchSelection> &selection() const = 0;
    virtual const std::optional<NormalizedPoint> &draftLineStart() const = 0;
    virtual const std::optional<NormalizedPoint> &draftLineEnd() const = 0;
    virtual std::vector<NormalizedPoint> draftAreaPoints() const = 0;
    virtual bool isDragging() const = 0;

    virtual void select(const std::optional<SketchSelection> &selection) = 0;
    virtual bool beginDrag(const ViewerEditDragTarget &target, const NormalizedPoint &point) = 0;
    virtual void updateDrag(const NormalizedPoint &point) = 0;
    virtual void endDrag() = 0;
    virtual void cancelDrag() = 0;
    virtual void beginLineDraft(const NormalizedPoint &point) = 0;
    virtual void updateLineDraft(const NormalizedPoint &point) = 0;
    virtual bool commitLineDraft() = 0;
    virtual void cancelDraft() = 0;
    virtual void addAreaPoint(const NormalizedPoint &point) = 0;

    // Calls `onChange` after every change of the session while `receiver` lives.
    virtual QMetaObject::Connection subscribe(
        QObject *receiver, std::function<void()> onChange) = 0;
};

} // namespace korvane
