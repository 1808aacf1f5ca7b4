#include "modules/DateDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvel::console {
namespace {

QDateTime toQDateTime(dataset::TDateTime value)
{
    const dataset::DateParts p = dataset::decodeDateTime(value);
    return {QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)};
}

} // namespace

TDateDialog::TDateDialog(dataset::TDateTime start, bool withTime, QWidget *parent)
    : QDialog(parent), calendar_(new QCalendarWidget(this))
{
    setWindowTitle(withTime ? QStringLiteral("Datum i vreme") : QStringLiteral("Datum"));
    const QDateTime initial =
        start == 0 ? QDateTime::currentDateTime() : toQDateTime(start);

    calendar_->setObjectName(QStringLiteral("DateCalendar"));
    calendar_->setLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(true);
    calendar_->setSelectedDate(initial.date());
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    if (withTime) {
        time_ = new QTimeEdit(initial.time(), this);
        time_->setObjectName(QStringLiteral("TimeE"));
        time_->setDisplayFormat(QStringLiteral("HH:mm"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("&Vreme:"), time_);
        layout->addLayout(form);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("U redu"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Otkaži"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    calendar_->setFocus();
}

dataset::TDateTime TDateDialog::Value() const
{
    const QDate d = calendar_->selectedDate();
    dataset::DateParts parts{d.year(), d.month(), d.day()};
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
    value = dialog.Value();
    return true;
}

} // namespace korvel::console
