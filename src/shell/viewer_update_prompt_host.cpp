/*
 * Wraps the page and opens a dialog when the controller has found an update. The first show starts
 * one check. The controller's signal, a change of controller and the closing of a dialog all lead
 * to the same test, which compares the controller's count of offers with the count last shown and
 * lets one dialog be pending or open at a time.
 */
#include "shell/viewer_update_prompt_host.h"

#include "shell/dialogs/viewer_update_dialog.h"
#include "shell/viewer_update_controller.h"

#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

ViewerUpdatePromptHost::ViewerUpdatePromptHost(ViewerUpdateController *controller,
    ViewerUpdateActions actions, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_child(child)
{
    setObjectName(QStringLiteral("viewer-update-prompt-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setController(controller);
}

ViewerUpdateController *ViewerUpdatePromptHost::controller() const
{
    return m_controller;
}

ViewerUpdateDialog *ViewerUpdatePromptHost::dialog() const
{
    return m_dialog;
}

void ViewerUpdatePromptHost::setController(ViewerUpdateController *controller)
{
    // On the first call there is no connection yet, and disconnecting an empty one does nothing.
    disconnect(m_listener);
    m_controller = controller;
    if (controller) {
        m_listener = connect(controller, &ViewerUpdateController::changed, this,
            &ViewerUpdatePromptHost::controllerChanged);
    }
    // The new controller may have found its update before it was connected, and would not signal
    // that again.
    controllerChanged();
}

void ViewerUpdatePromptHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_checkStarted) {
        return;
    }
    m_checkStarted = true;
    // The one check at start waits for the first frame.
    QTimer::singleShot(0, this, [this] {
        if (m_controller) {
            m_controller->checkForUpdate();
        }
    });
}

void ViewerUpdatePromptHost::controllerChanged()
{
    if (!m_controller || m_dialogOpen) {
        return;
    }
    const ViewerUpdateCheckResult &result = m_controller->result();
    // With offer 1 shown, a further signal at count 1 stops here; a later check that finds an
    // update raises the count to 2 and passes. While a check runs the result holds no update.
    if (!result.update || m_controller->updateOffers() <= m_shownOffers) {
        return;
    }
    m_shownOffers = m_controller->updateOffers();
    // Set now and not when the dialog opens, so that a signal arriving before the timer fires does
    // not queue a second dialog.
    m_dialogOpen = true;
    // Copied because a new check can replace the controller's result before the timer fires.
    const ViewerUpdate update = *result.update;
    QTimer::singleShot(0, this, [this, update] { showDialog(update); });
}

void ViewerUpdatePromptHost::showDialog(const ViewerUpdate &update)
{
    auto *dialog = new ViewerUpdateDialog(update, m_actions, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this] {
        m_dialogOpen = false;
        // Offers that came while the dialog was open were passed over, so the test runs again.
        controllerChanged();
    });
    dialog->open();
}

} // namespace korvane
