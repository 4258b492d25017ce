#pragma once

#include "workspace/structure/workspace_structure_dialogs.h"

namespace korvane {

class ViewerModalDialog;

// The modal yes-or-no question before a destructive structure edit: "Prekliči" rejects, the
// confirm button (in the theme's error colours) accepts. Enter does not confirm by default.
ViewerModalDialog *createStructureQuestionDialog(
    const StructureQuestion &question, QWidget *parent);

} // namespace korvane
