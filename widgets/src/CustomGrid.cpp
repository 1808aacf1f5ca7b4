/*
 * A table view that passes keys through hooks before the view or an open cell editor acts on them,
 * and that brings back an editor whose value was refused. Keys pressed in the grid arrive in
 * keyPressEvent, those pressed in an editor in eventFilter, and both share the hooks and the
 * drop-down key. A refusal is remembered until a zero timer reopens the cell; meanwhile
 * commitEditor answers false.
 */
#include "widgets/CustomGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "CellDelegate.h"
#include "EditKeys.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/PickKeys.h"

namespace widgets {

TCustomGrid::TCustomGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
}

TCustomGrid::~TCustomGrid() = default;

// On false, eventFilter swallows the editing key before the editor sees it.
bool TCustomGrid::beginCellEdit(const QModelIndex & /*index*/) { return true; }

bool TCustomGrid::gridKey(QKeyEvent * /*event*/) { return false; }

void TCustomGrid::editButtonClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A value typed into the cell goes in first; the handler then sees the row as typed.
    if (!commitEditor())
        return;
    if (index != currentIndex())
        setCurrentIndex(index);
    // The handler gets no index and has to rely on the current cell, so it does not run if the
    // move to the clicked cell did not take place.
    if (index != currentIndex() || !onEditButtonClick)
        return;
    RunGuarded(onEditButtonClick);
}

bool TCustomGrid::commitEditor()
{
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // A pending refusal counts even when no editor is open any more.
    return !refusedIndex_.isValid();
}

void TCustomGrid::editRefused(const QModelIndex &index, const QString &text)
{
    // A valid index means that a timer is already pending; a second refusal before it fires only
    // replaces the cell and text.
    if (!refusedIndex_.isValid())
        QTimer::singleShot(0, this, &TCustomGrid::reopenRefused);
    refusedIndex_ = index;
    refusedText_ = text;
}

void TCustomGrid::reopenRefused()
{
    const QModelIndex index = refusedIndex_;
    // Cleared first, so that a refusal raised by the steps below schedules a reopening of its own.
    refusedIndex_ = QPersistentModelIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    if (currentIndex() != index)
        return;
    edit(index);
    if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index))) {
        line->setText(refusedText_);
        line->selectAll();
    }
}

bool TCustomGrid::keyHooksSwallow(QKeyEvent *event)
{
    if (onKeyDown) {
        // The handler gets the key by reference and swallows it by setting 0; other changes to it
        // have no effect. A null character does the same for onKeyPress below.
        int key = event->key();
        RunGuarded([&] { onKeyDown(key, event->modifiers()); });
        if (key == 0)
            return true;
    }
    const QString text = event->text();
    if (onKeyPress && !text.isEmpty() && text.front().isPrint()) {
        QChar ch = text.front();
        RunGuarded([&] { onKeyPress(ch); });
        if (ch.isNull())
            return true;
    }
    return false;
}

bool TCustomGrid::dropDownKey(QKeyEvent *event)
{
    if (!isDropDownKey(event) || cellEditor(currentIndex()).button != CellButton::Ellipsis)
        return false;
    editButtonClick(currentIndex());
    return true;
}

void TCustomGrid::keyPressEvent(QKeyEvent *event)
{
    if (keyHooksSwallow(event) || dropDownKey(event) || gridKey(event)) {
        event->accept();
        return;
    }
    // The view may hand this very event on to a new cell editor; its hooks have run.
    hookedEvent_ = event;
    QTableView::keyPressEvent(event);
    hookedEvent_ = nullptr;
}

void TCustomGrid::watchEditor(QWidget *editor)
{
    editor->installEventFilter(this);
    // The focus may sit in a child of a composite editor, and key presses go there first.
    for (QWidget *child : editor->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TCustomGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A typed "5" that opens an editor arrives here as the same event, and its hooks must not
        // run twice.
        if (key != hookedEvent_ && keyHooksSwallow(key))
            return true;
        if (dropDownKey(key))
            return true;
        if (isEditingKey(key, false) && !beginCellEdit(currentIndex()))
            return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace widgets
