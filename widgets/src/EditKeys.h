#pragma once
// Which keys change the text of an edit control: they put the control's dataset into edit.

#include <QKeyEvent>
#include <QKeySequence>

namespace widgets {

inline bool isEditingKey(const QKeyEvent *event, bool multiLine)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: return multiLine;
    default: break;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace widgets
