#pragma once

#include "look/viewer_modal_dialog.h"
#include "model/viewer_project_package.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The photos linked to one floor-plan target, titled "Fotografije · " + the target's label:
// one row per photo with its display name, keyed "viewer-measurement-photo-" + capture id. A
// click on a row accepts the dialog with that photo; closing it otherwise chooses none.
class FloorPlanPhotoChooser : public ViewerModalDialog
{
public:
    FloorPlanPhotoChooser(
        const QString &targetLabel, QList<ViewerCapture> photos, QWidget *parent = nullptr);

    const std::optional<ViewerCapture> &chosen() const { return m_chosen; }

private:
    FloorPlanPhotoChooser(Options options, QList<ViewerCapture> photos, QWidget *parent);

    QList<ViewerCapture> m_photos;
    std::optional<ViewerCapture> m_chosen;
};

} // namespace korvane
