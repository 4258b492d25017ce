#pragma once

#include "base/instant.h"

#include <QDate>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace korvane {

class DatePicker;

// What the end date control shows and whom it tells. The control keeps no value of its own:
// its user holds `value` and decides what a change does.
struct ViewerTeamAccessEndDateOptions
{
    std::optional<Instant> value; // none: no limit
    bool enabled = true;
    std::function<void(std::optional<Instant>)> onChanged;
    QString label; // also the picker's help text
    std::function<Instant()> now; // else the system clock
};

// Until when someone may view shared projects: always the end of a whole local day. Shows the
// label, a date button ("Brez omejitve" or the date), "Odstrani datum" while a date is set, and
// what a date means.
class ViewerTeamAccessEndDate : public QWidget
{
public:
    ViewerTeamAccessEndDate(
        ViewerTeamAccessEndDateOptions options, DatePicker &picker, QWidget *parent = nullptr);

    // Shows another value or enabled state; the callbacks stay.
    void setValue(const std::optional<Instant> &value);
    void setControlEnabled(bool enabled);

    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *removeButton() const { return m_removeButton; }

    // The last microsecond of `day` in local time: local midnight of the next day, less one.
    static Instant endOfLocalDay(QDate day);

protected:
    void changeEvent(QEvent *event) override;

private:
    void pick();
    void remove();
    void refresh();
    QDate today() const;

    ViewerTeamAccessEndDateOptions m_options;
    DatePicker &m_picker;
    QPushButton *m_dateButton;
    QPushButton *m_removeButton;
};

} // namespace korvane
