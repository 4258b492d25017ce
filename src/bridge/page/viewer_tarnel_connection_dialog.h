#pragma once

#include "bridge/requests/viewer_tarnel_request.h"
#include "bridge/service/viewer_tarnel_connection_choice.h"
#include "cloud/library/viewer_cloud_project.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_modal_dialog.h"

#include <QFuture>

#include <optional>

class QLabel;
class QPushButton;

namespace korvane {

// Where the user decides which cloud project a Tarnel project is linked to. Link mode (a first
// "connect") offers "Ustvari nov projekt" and the given projects, preselecting the one whose
// name is the request's project name when exactly one has it (trimmed, any case); retarget
// mode offers the given projects but the one linked now, each with its id, and preselects
// nothing. It only collects the choice: confirming closes it with the chosen project (none
// for a new one), cancelling or dismissing without one. Texts from the request are shown as
// plain text. Tab goes field, "Prekliči", confirm; Escape cancels; Enter confirms only while
// something is selected.
class ViewerTarnelConnectionDialog : public ViewerModalDialog
{
public:
    static constexpr int kBodyWidth = 520;
    // The value of the entry "Ustvari nov projekt".
    static inline const QString kNewProject = QStringLiteral("new");

    ViewerTarnelConnectionDialog(
        ViewerTarnelRequest request, QList<ViewerCloudProject> projects, QWidget *parent = nullptr);

    bool isRetarget() const { return m_retarget; }
    const std::optional<QString> &selectedProjectId() const { return m_selectedProjectId; }
    // What the dialog closed with once confirmed; none before and after a cancel.
    const std::optional<ViewerTarnelConnectionChoice> &choice() const { return m_choice; }

    // The entries the project field offers, in order.
    QList<ViewerDropdownItem> entries() const;
    // Chooses an entry by its value, as the user does in the field.
    void select(const QString &value);
    // Confirms when something is selected.
    void confirm();

    ViewerDropdownButtonFormField *projectField() const { return m_field; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The body's widgets, made before the frame that holds them.
    struct Parts;
    ViewerTarnelConnectionDialog(ViewerTarnelRequest request, QList<ViewerCloudProject> projects,
        std::optional<QString> preselected, const Parts &parts, QWidget *parent);
    static Parts buildParts(const ViewerTarnelRequest &request,
        const QList<ViewerCloudProject> &projects, const std::optional<QString> &preselected,
        QWidget *parent);
    static QList<ViewerDropdownItem> entriesOf(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects);
    void refresh();

    ViewerTarnelRequest m_request;
    QList<ViewerCloudProject> m_projects;
    bool m_retarget = false;
    std::optional<QString> m_selectedProjectId;
    std::optional<ViewerTarnelConnectionChoice> m_choice;
    ViewerDropdownButtonFormField *m_field = nullptr;
    QLabel *m_identity = nullptr;
    QLabel *m_consequence = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Shows the dialog window-modal over `parent`; ends with the choice, or none when it closed
// without one.
QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseTarnelConnection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects, QWidget *parent);

} // namespace korvane
