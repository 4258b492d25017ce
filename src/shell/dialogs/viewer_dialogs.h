#pragma once

#include "shell/dialogs/viewer_settings_dialog.h"

namespace korvane {

struct PageServices;

// Fills the page's dialog services with the settings and About dialogs, shown over the page as
// window-modal dialogs that delete themselves when closed.
void useViewerDialogs(PageServices &services, ViewerSettingsDialogExtras extras = {});

} // namespace korvane
