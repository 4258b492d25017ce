#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace korvane {

// What a day is asked with: the first and last day offered, the day shown first and the help
// text.
struct DatePickerRequest
{
    QDate first;
    QDate last;
    QDate initial;
    QString helpText;
};

// The date picker screens ask a day of; the program's is a calendar in a dialog, tests script
// one.
class DatePicker
{
public:
    virtual ~DatePicker();

    // Asks for a day over `parent`; `picked` receives it, cancelling calls nothing.
    virtual void pickDate(
        QWidget *parent, const DatePickerRequest &request, std::function<void(QDate)> picked) = 0;
};

} // namespace korvane
