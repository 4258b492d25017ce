#include "shell/viewer_update_prompt_host.h"

#include "shell/viewer_update_controller.h"

#include <QVBoxLayout>

namespace korvane {

ViewerUpdatePromptHost::ViewerUpdatePromptHost(ViewerUpdateController *controller,
    ViewerUpdateActions actions, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
    , m_child(child)
{
    setObjectName(QStringLiteral("viewer-update-prompt-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

ViewerUpdateController *ViewerUpdatePromptHost::controller() const
{
    return m_controller;
}

} // namespace korvane
