#pragma once

#include "editing/perspective/viewer_perspective_edit_result.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// What the perspective editor opens with.
struct PerspectiveEditorRequest
{
    MeasurementDocument document;
    QSet<QString> hiddenLineIds;
    int imageWidth = 0;
    int imageHeight = 0;
    std::optional<QString> selectedLineId;
    bool showMeasurementUnits = true;
    QByteArray photoBytes;
};

// Opens the perspective editor as a modal dialog; the future ends with the user's result, or
// none when the user left it without one. None by default, until the dialog is put in.
class PerspectiveEditorLauncher
{
public:
    virtual ~PerspectiveEditorLauncher();
    virtual QFuture<std::optional<ViewerPerspectiveEditResult>> open(
        const PerspectiveEditorRequest &request, QWidget *parent)
    {
        Q_UNUSED(request);
        Q_UNUSED(parent);
        return QtFuture::makeReadyFuture(std::optional<ViewerPerspectiveEditResult>());
    }
};

} // namespace korvane
