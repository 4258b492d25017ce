#pragma once

#include "admin/screens/admin_entry.h"

namespace korvane {

// The button that opens the administrators' console ("Uporabniki"), with the element under it
// (the seasonal preview in the settings, none in the account details): shown only to a
// confirmed administrator, and checked again after the console closes.
class ViewerAdminConsoleEntry : public AdminEntry
{
public:
    // `service` may be none (no cloud); one without a parent becomes the entry's. `trailing`
    // (none: nothing) is shown under the button.
    ViewerAdminConsoleEntry(ViewerAdministrationService *service, QWidget *trailing = nullptr,
        QWidget *parent = nullptr);

    bool isAdmin() const { return isConfirmed(); }

private:
    void open() override;
};

} // namespace korvane
