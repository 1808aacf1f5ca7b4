#pragma once
// A data-aware multi-line memo.

#include <QPlainTextEdit>

#include "widgets/FieldDataLink.h"
#include "widgets/widgets_export.h"

namespace widgets {

enum class ScrollBars { None, Horizontal, Vertical, Both };

// Shows the field's text; the first keystroke puts the dataset into edit, and the text reaches
// the field when the memo is left or the row is posted. Tab moves the focus on. Lines wrap
// unless a horizontal scroll bar is asked for. A read-only memo or field looks read-only.
class WIDGETS_EXPORT TDBMemo : public QPlainTextEdit, public TDataControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    ~TDBMemo() override;

    void setScrollBars(ScrollBars bars);
    bool modified() const { return modified_; }
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showField();

    bool modified_ = false;
    bool loading_ = false;
};

} // namespace widgets
