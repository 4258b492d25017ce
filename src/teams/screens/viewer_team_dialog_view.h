#pragma once

#include "look/viewer_modal_dialog.h"
#include "teams/screens/viewer_team_dialog.h"

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class CalendarDatePicker;
class ViewerTeamDialogController;

// The team dialog's window: the frame (loading bar, blocked text, notice line, confirmation,
// the page, "Nazaj" and "Končano") around the page its controller shows, built anew whenever
// the controller changes. Closes with the controller's close result.
class ViewerTeamDialogView : public ViewerModalDialog
{
public:
    explicit ViewerTeamDialogView(ViewerTeamDialog dialog, QWidget *parent = nullptr);
    ~ViewerTeamDialogView() override;

    ViewerTeamDialogController &controller() const { return *m_controller; }
    // The result the dialog closed with, once closed.
    std::optional<bool> result() const { return m_result; }
    // "Končano" and the close button: closes with the close result when closing is allowed.
    void finish();

protected:
    void reject() override;

private:
    void render();
    void finishWith(bool result);
    Options frameOptions();

    std::unique_ptr<CalendarDatePicker> m_calendar;
    ViewerTeamDialogController *m_controller;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_content = nullptr;
    QPushButton *m_back;
    QPushButton *m_done;
    QString m_appliedTitle;
    int m_appliedWidth = 0;
    bool m_appliedBack = false;
    bool m_appliedBlocked = false;
    int m_renderedPage = -1;
    std::optional<bool> m_result;
};

} // namespace korvane
