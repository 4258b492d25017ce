#pragma once

#include "teams/screens/date_picker.h"

namespace korvane {

// The toolkit's calendar in a modal dialog, in Slovenian: the help text above it, the offered
// days only, and OK and Cancel below.
class CalendarDatePicker : public DatePicker
{
public:
    void pickDate(QWidget *parent, const DatePickerRequest &request,
        std::function<void(QDate)> picked) override;
};

} // namespace korvane
