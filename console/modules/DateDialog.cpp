/*
 * Lets the user pick a day, or a day and a time, and converts between the dataset's date value and
 * Qt's types. ExecuteDateDialog opens the dialog on the caller's value and writes back what Value
 * puts together from the widgets. Whether the time field exists is decided once, in the
 * constructor, and the time_ pointer carries that decision to Value.
 */
#include "modules/DateDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QTimeEdit>

#include "ui_DateDialog.h"
#include "widgets/MessageDialogs.h"

namespace korvel::console {
namespace {

QDateTime toQDateTime(dataset::TDateTime value)
{
    const dataset::DateParts p = dataset::decodeDateTime(value);
    return {QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)};
}

} // namespace

TDateDialog::TDateDialog(dataset::TDateTime start, bool withTime, QWidget *parent) : QDialog(parent)
{
    // A local is enough: setupUi makes the widgets children of the dialog, which owns them, and
    // only the pointers needed later are kept.
    Ui::TDateDialog ui;
    ui.setupUi(this);
    calendar_ = ui.DateCalendar;
    const QDateTime initial = start == 0 ? QDateTime::currentDateTime() : toQDateTime(start);

    // Designer's locale property has no script, and Serbian alone is Cyrillic.
    calendar_->setLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    calendar_->setSelectedDate(initial.date());
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);

    if (withTime) {
        setWindowTitle(QStringLiteral("Datum i vreme"));
        time_ = ui.TimeE;
        time_->setTime(initial.time());
    } else {
        // removeRow deletes the widgets too, so time_ stays null and Value leaves the time out.
        ui.TimeLayout->removeRow(ui.TimeE); // the field and its label
    }
    widgets::SetButtonCaptions(ui.ButtonBox);
    connect(ui.ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    calendar_->setFocus();
}

dataset::TDateTime TDateDialog::Value() const
{
    const QDate d = calendar_->selectedDate();
    dataset::DateParts parts{d.year(), d.month(), d.day()};
    // Only hour and minute are taken: a start of 14:35:27 confirmed unchanged comes back as
    // 14:35:00.
    if (time_) {
        parts.hour = time_->time().hour();
        parts.minute = time_->time().minute();
    }
    return dataset::encodeDateTime(parts);
}

bool ExecuteDateDialog(dataset::TDateTime &value, bool withTime)
{
    TDateDialog dialog(value, withTime, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read while the dialog still exists, since Value asks its widgets.
    value = dialog.Value();
    return true;
}

} // namespace korvel::console
