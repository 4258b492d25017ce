#pragma once

#include "admin/screens/admin_entry.h"

namespace korvane {

// The button that opens the app invitation dialog ("Povabila za Viewer"): shown only to a
// confirmed administrator, disabled while its dialog is open.
class ViewerAppInvitationEntry : public AdminEntry
{
public:
    // `service` may be none (no cloud); one without a parent becomes the entry's.
    explicit ViewerAppInvitationEntry(
        ViewerAdministrationService *service, QWidget *parent = nullptr);

    bool isShown() const { return isConfirmed(); }

private:
    void open() override;

    bool m_open = false;
};

} // namespace korvane
