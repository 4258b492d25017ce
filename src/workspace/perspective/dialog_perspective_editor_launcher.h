#pragma once

#include "workspace/perspective/perspective_editor_launcher.h"

namespace korvane {

// Opens the perspective dialog of the editing library, worded by the app's error messages and
// showing the app's busy mark.
class DialogPerspectiveEditorLauncher : public PerspectiveEditorLauncher
{
public:
    QFuture<std::optional<ViewerPerspectiveEditResult>> open(
        const PerspectiveEditorRequest &request, QWidget *parent) override;
};

} // namespace korvane
