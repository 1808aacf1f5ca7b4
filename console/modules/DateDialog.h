#pragma once
// The console's date dialog: a calendar, with a time field for the date-and-time form.
// Enter or a double click on a day confirms, Esc cancels.

#include <QDialog>

#include "dataset/DateTime.h"

class QCalendarWidget;
class QTimeEdit;

namespace korvel::console {

class TDateDialog : public QDialog {
    Q_OBJECT
public:
    // `withTime` adds the time field. A value of 0 starts on today (and the current time).
    TDateDialog(dataset::TDateTime start, bool withTime, QWidget *parent = nullptr);

    // The chosen day at midnight, plus the time of the time field when there is one.
    dataset::TDateTime Value() const;

    QCalendarWidget *DateCalendar() const { return calendar_; }
    QTimeEdit *TimeE() const { return time_; } // nullptr without the time field

private:
    QCalendarWidget *calendar_ = nullptr;
    QTimeEdit *time_ = nullptr;
};

// Shows the dialog; true and `value` set when confirmed, `value` untouched otherwise.
bool ExecuteDateDialog(dataset::TDateTime &value, bool withTime);

} // namespace korvel::console
