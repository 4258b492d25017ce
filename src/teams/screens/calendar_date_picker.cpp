/*
 * Shows a calendar in a modal dialog that deletes itself on closing. The call returns as soon as
 * the dialog is open; the chosen day reaches the callback later, through the dialog's accepted
 * signal.
 */
#include "teams/screens/calendar_date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace korvane {

DatePicker::~DatePicker() = default;

void CalendarDatePicker::pickDate(
    QWidget *parent, const DatePickerRequest &request, std::function<void(QDate)> picked)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.helpText);
    dialog->setLocale(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    auto *layout = new QVBoxLayout(dialog);
    auto *help = new QLabel(request.helpText, dialog);
    help->setWordWrap(true);
    layout->addWidget(help);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setLocale(dialog->locale());
    calendar->setFirstDayOfWeek(Qt::Monday);
    // The range is set before the selection, so that the first day shown is chosen within the days
    // offered.
    calendar->setDateRange(request.first, request.last);
    calendar->setSelectedDate(request.initial);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click or Enter on a day takes it just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // Cancelling emits no accepted signal. When it is emitted the calendar still exists, so its
    // selection can be read.
    QObject::connect(dialog, &QDialog::accepted, dialog,
        [calendar, picked = std::move(picked)] { picked(calendar->selectedDate()); });
    dialog->open();
}

} // namespace korvane
