#pragma once

#include "model/viewer_project_package.h"
#include "workspace/placement/marker_placement_dialog.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// The dialogs the placement operations wait for. Each future ends on the UI thread when its
// dialog closes, with none when it closed without a result.
class PlacementDialogs
{
public:
    virtual ~PlacementDialogs();

    // "Dodaj oznako".
    virtual QFuture<std::optional<MarkerPlacement>> askMarker(QWidget *parent);
    // "Dodaj zapis": the text as typed.
    virtual QFuture<std::optional<QString>> askText(QWidget *parent);
    // "Fotografije · " + the target's label.
    virtual QFuture<std::optional<ViewerCapture>> choosePhoto(
        QWidget *parent, const QString &targetLabel, const QList<ViewerCapture> &photos);
};

} // namespace korvane
