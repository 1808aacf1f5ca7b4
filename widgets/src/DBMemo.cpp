/*
 * Shows a text field in a multi-line editor and writes it back when the link asks for data or the
 * focus leaves. loading_ marks text set by the code, and modified_ marks user text not yet written
 * to the field.
 */
#include "widgets/DBMemo.h"

#include <QTimer>

#include "EditKeys.h"
#include "dataset/Field.h"
#include "widgets/ErrorDisplay.h"

namespace widgets {

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { updateRecord(); };
    // Changes by other means than keys (the context menu, a drop) start editing too.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Only the first change by the user since the last load goes further.
        if (loading_ || modified_)
            return;
        if (!link_.editing()) {
            // Entering edit can notify the link, and showField would then overwrite the change, so
            // the text is kept and put back.
            const QString typed = toPlainText();
            if (!link_.edit()) {
                showField();
                return;
            }
            loading_ = true;
            setPlainText(typed);
            loading_ = false;
        }
        modified_ = true;
    });
    showField();
}

TDBMemo::~TDBMemo()
{
    // The callbacks capture this, so they are cleared before the memo is torn down.
    link_.onDataChange = nullptr;
    link_.onUpdateData = nullptr;
}

void TDBMemo::setScrollBars(ScrollBars bars)
{
    const bool h = bars == ScrollBars::Horizontal || bars == ScrollBars::Both;
    const bool v = bars == ScrollBars::Vertical || bars == ScrollBars::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Wrapped lines never need sideways scrolling, so wrapping is off only with a horizontal bar.
    setLineWrapMode(h ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TDBMemo::showField()
{
    const dataset::Field *f = field();
    lookReadOnly(this, isReadOnly());
    loading_ = true;
    setPlainText(f ? QString::fromStdString(f->text()) : QString());
    loading_ = false;
    modified_ = false;
}

void TDBMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange)
        lookReadOnly(this, isReadOnly());
}

void TDBMemo::updateRecord()
{
    if (!modified_)
        return;
    if (dataset::Field *f = field())
        f->setText(toPlainText().toStdString());
    // Not reached when setText throws, so the text still counts as unwritten.
    modified_ = false;
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    // The first Escape drops unwritten text; with nothing modified the key goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && modified_) {
        showField();
        event->accept();
        return;
    }
    // The dataset must be in edit before the key changes the text; if it refuses, the key is
    // swallowed.
    if (!isReadOnly() && isEditingKey(event, true) && !link_.edit()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The user is expected back after a menu or a window switch, so nothing is written yet.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // The focus is taken back from the event loop, once the current focus change has finished.
    if (!RunGuarded([this] { updateRecord(); }))
        QTimer::singleShot(0, this, [this] { setFocus(); });
}

} // namespace widgets
