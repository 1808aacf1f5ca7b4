#include "widgets/DBEdit.h"

#include <algorithm>

#include <QTimer>

#include "EditKeys.h"
#include "dataset/Field.h"
#include "widgets/ErrorDisplay.h"

namespace widgets {

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { updateRecord(); };
    // Text changed by other means than keys (the context menu's paste) starts editing too.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        if (!link_.editing()) {
            if (!link_.edit()) {
                showField();
                return;
            }
            setText(typed);
        }
        modified_ = true;
    });
    showField();
}

TDBEdit::~TDBEdit()
{
    link_.onDataChange = nullptr;
    link_.onUpdateData = nullptr;
}

void TDBEdit::showField()
{
    const dataset::Field *f = field();
    modified_ = false;
    lookReadOnly(this, isReadOnly());
    const QString shown =
        f ? QString::fromStdString(hasFocus() ? f->text() : f->displayText()) : QString();
    // Typing stops at the field's size; a longer value that did not come from typing shows
    // whole, so that what the post refuses is what the user sees. Setting the length sets the
    // text again, which also loses the selection: only on change.
    const int length =
        f && f->size() > 0 ? std::max<int>(f->size(), static_cast<int>(shown.size())) : 32767;
    if (maxLength() != length)
        setMaxLength(length);
    if (!f) {
        clear();
        return;
    }
    // The same text is not set again: that would lose the selection the user is typing over.
    if (shown != text()) {
        setText(shown);
        // A text longer than the control shows its beginning, as it reads, not its end.
        if (!hasFocus())
            setCursorPosition(0);
    }
}

void TDBEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange)
        lookReadOnly(this, isReadOnly());
}

void TDBEdit::updateRecord()
{
    if (!modified_)
        return;
    if (dataset::Field *f = field())
        f->setText(text().toStdString());
    modified_ = false;
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && modified_) {
        showField();
        selectAll();
        event->accept();
        return;
    }
    if (!isReadOnly() && isEditingKey(event, false) && !link_.edit()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!modified_)
        showField();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window (a message box, a popup) taking the focus does not leave the control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!RunGuarded([this] { updateRecord(); })) {
        // The value does not fit the field: back to the control, with the user's text kept.
        selectAll();
        QTimer::singleShot(0, this, [this] { setFocus(); });
        return;
    }
    if (!modified_)
        showField();
}

TDBText::TDBText(QWidget *parent) : TDBEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
}

TDBText::~TDBText() = default;

} // namespace widgets
