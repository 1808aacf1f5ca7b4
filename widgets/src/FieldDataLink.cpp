/*
 * Ties a control to one field of a dataset by name. Dataset events reach the control through
 * onDataChange and requests for its text through onUpdateData; either callback may be empty.
 */
#include "widgets/FieldDataLink.h"

#include "dataset/Field.h"
#include "dataset/Query.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ReadOnlyLook.h"

namespace widgets {

FieldDataLink::FieldDataLink() = default;
FieldDataLink::~FieldDataLink() = default;

void FieldDataLink::setFieldName(std::string name)
{
    fieldName_ = std::move(name);
    changed();
}

// Looks the field up by name on each call, so no pointer is kept across a change of dataset.
dataset::Field *FieldDataLink::field() const
{
    return active() && !fieldName_.empty() ? dataSet()->findField(fieldName_) : nullptr;
}

bool FieldDataLink::editing() const
{
    if (!active())
        return false;
    const dataset::DataSetState s = dataSet()->state();
    return s == dataset::DataSetState::Edit || s == dataset::DataSetState::Insert;
}

bool FieldDataLink::canModify() const
{
    const dataset::Field *f = field();
    return f && !f->readOnly();
}

bool FieldDataLink::edit()
{
    if (!canModify())
        return false;
    if (!editing())
        RunGuarded([this] { dataSet()->edit(); });
    // Answers from the dataset's state, so it is true if the dataset was already in edit and false
    // if edit() failed, after RunGuarded has handled the error.
    return editing();
}

void FieldDataLink::changed() const
{
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::activeChanged() { changed(); }
void FieldDataLink::editingChanged() { changed(); }
void FieldDataLink::dataSetChanged() { changed(); }
void FieldDataLink::dataSetScrolled() { changed(); }

void FieldDataLink::recordChanged(dataset::Field *changedField)
{
    // A null field means that the change isn't tied to one field, so the control reloads as well.
    if (!changedField || changedField == field())
        changed();
}

void FieldDataLink::updateData()
{
    if (onUpdateData)
        onUpdateData();
}

TDataControl::~TDataControl() = default;

void TDataControl::lookReadOnly(QWidget *control, bool controlReadOnly) const
{
    const dataset::Field *f = field();
    // Either the control or its field is enough to give the read-only look.
    SetReadOnlyLook(control, controlReadOnly || (f != nullptr && f->readOnly()));
}

void bindControls(std::initializer_list<Binding> bindings)
{
    for (const Binding &b : bindings) {
        // The field name goes first, so it is already known when the source is attached.
        b.control->setDataField(b.field);
        b.control->setDataSource(b.source);
    }
}

} // namespace widgets
