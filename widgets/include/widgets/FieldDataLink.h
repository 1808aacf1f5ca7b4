#pragma once
// The link of a data-aware control to one field of a data source's dataset.

#include <functional>
#include <string>

#include "dataset/DataSource.h"
#include "widgets/widgets_export.h"

class QWidget;

namespace dataset {
class Field;
}

namespace widgets {

class WIDGETS_EXPORT FieldDataLink : public dataset::DataLink {
public:
    FieldDataLink();
    ~FieldDataLink() override;

    void setFieldName(std::string name);
    const std::string &fieldName() const { return fieldName_; }
    // The field in the open dataset; nullptr when closed or unknown.
    dataset::Field *field() const;
    bool editing() const;   // the dataset is in edit or insert state
    bool canModify() const; // open, the field exists and is not read-only
    // Puts the dataset into edit when it is browsing; errors are shown. True when editing.
    bool edit();

    // The control shows the field again (opened, closed, scrolled, changed, edit state).
    std::function<void()> onDataChange;
    // The control writes its pending text into the field (before a post).
    std::function<void()> onUpdateData;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(dataset::Field *field) override;
    void updateData() override;

private:
    void changed() const;
    std::string fieldName_;
};

// A control that shows one field: the common part of edit, memo and display edit.
class WIDGETS_EXPORT TDataControl {
public:
    virtual ~TDataControl();
    void setDataSource(dataset::DataSource *source) { link_.setDataSource(source); }
    dataset::DataSource *dataSource() const { return link_.dataSource(); }
    void setDataField(std::string name) { link_.setFieldName(std::move(name)); }
    const std::string &dataField() const { return link_.fieldName(); }
    dataset::Field *field() const { return link_.field(); }

protected:
    // Gives `control` the read-only look while it (`controlReadOnly`) or its field takes no
    // typing.
    void lookReadOnly(QWidget *control, bool controlReadOnly) const;

    FieldDataLink link_;
};

// One line of a form's bindings: control, data source, field.
struct Binding {
    TDataControl *control;
    dataset::DataSource *source;
    const char *field;
};

// Declares a form's data bindings in one place.
WIDGETS_EXPORT void bindControls(std::initializer_list<Binding> bindings);

} // namespace widgets
