#pragma once
// Data-aware single-line edits: TDBEdit for typing a field, TDBText for showing one.

#include <QLineEdit>

#include "widgets/FieldDataLink.h"
#include "widgets/widgets_export.h"

namespace widgets {

// Shows the field's display text, and its edit text while it has the focus. The first
// keystroke puts the dataset into edit; the typed text reaches the field when the control is
// left or the row is posted. Esc restores the field's text. The field's size limits the length;
// a read-only edit (setReadOnly) or a read-only field takes no typing, and looks read-only.
class WIDGETS_EXPORT TDBEdit : public QLineEdit, public TDataControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    // The text differs from the field's and has not been written yet.
    bool modified() const { return modified_; }
    // Writes a pending text into the field now; errors propagate.
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showField();

    bool modified_ = false;
};

// A display edit: read-only and looking so, skipped by Tab (a click still focuses it, so its
// text can be selected and copied).
class WIDGETS_EXPORT TDBText : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);
    ~TDBText() override;
};

} // namespace widgets
