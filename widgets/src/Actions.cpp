/*
 * Keeps a command's caption, icon, shortcut and state in one QAction, which buttons copy whenever
 * it changes. Each TAction registers itself with a process-wide updater, which runs the onUpdate
 * handlers just before the event loop goes to sleep. Triggers of the QAction and clicks of
 * connected buttons meet in execute, which refreshes the state first and then runs onExecute
 * guarded. A TActionList owns its actions as child objects, finds them by object name and gives
 * them icons by index.
 */
#include "widgets/Actions.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "widgets/ErrorDisplay.h"

namespace widgets {
namespace {

// Every live action; the idle hook walks them. One copy per process, as widgets is shared.
class IdleUpdater {
public:
    static IdleUpdater &instance()
    {
        static IdleUpdater updater;
        return updater;
    }

    void add(TAction *action)
    {
        // Registering also looks for the dispatcher, so actions made before the application get
        // hooked once a later action is added.
        actions_.push_back(action);
        hookDispatcher();
    }
    void remove(TAction *action) { std::erase(actions_, action); }

    void updateAll()
    {
        // An update handler may run an event loop of its own, for instance when its error is shown
        // in a box; that loop going idle must not start a second pass inside this one.
        if (running_)
            return;
        running_ = true;
        // A handler may create or destroy actions; walk a copy and skip the departed.
        const std::vector<TAction *> snapshot = actions_;
        for (TAction *action : snapshot)
            if (std::find(actions_.begin(), actions_.end(), action) != actions_.end())
                action->update();
        running_ = false;
    }

private:
    // The application's dispatcher exists only once QApplication does, and a test program
    // may make several applications one after another.
    void hookDispatcher()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread());
        if (!dispatcher || dispatcher == hooked_)
            return;
        hooked_ = dispatcher;
        // With the dispatcher as context the connection ends with it. hooked_ then turns null, so
        // the next application's dispatcher is hooked afresh, even at the same address.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         [this] { updateAll(); });
    }

    std::vector<TAction *> actions_;
    QPointer<QAbstractEventDispatcher> hooked_;
    bool running_ = false;
};

} // namespace

TAction::TAction(QObject *parent) : QObject(parent), action_(new QAction(this))
{
    connect(action_, &QAction::triggered, this, [this] { execute(); });
    IdleUpdater::instance().add(this);
}

TAction::~TAction() { IdleUpdater::instance().remove(this); }

void TAction::setCaption(const QString &caption) { action_->setText(caption); }
QString TAction::caption() const { return action_->text(); }

void TAction::setImageIndex(int index)
{
    imageIndex_ = index;
    applyImage();
}

void TAction::applyImage()
{
    // An action whose parent is no TActionList gets an empty icon; the index stays stored either
    // way.
    const auto *list = qobject_cast<const TActionList *>(parent());
    action_->setIcon(list ? list->image(imageIndex_) : QIcon());
}

void TAction::setShortcut(const QKeySequence &shortcut)
{
    // Enter is either Enter key, the keypad's too.
    QList<QKeySequence> shortcuts{shortcut};
    // Ctrl+Return, for example, becomes Ctrl+Return and Ctrl+Enter. The given sequence stays
    // first, which is the one shortcut() answers; empty and multi-chord sequences are left as they
    // are.
    if (shortcut.count() == 1 && shortcut[0].key() == Qt::Key_Return)
        shortcuts.append(
            QKeySequence(QKeyCombination(shortcut[0].keyboardModifiers(), Qt::Key_Enter)));
    action_->setShortcuts(shortcuts);
}
QKeySequence TAction::shortcut() const { return action_->shortcut(); }
void TAction::setEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TAction::enabled() const { return action_->isEnabled(); }
void TAction::setVisible(bool visible) { action_->setVisible(visible); }
bool TAction::visible() const { return action_->isVisible(); }

void TAction::setChecked(bool checked)
{
    // The action stays checkable from the first call on, even when that call passes false.
    action_->setCheckable(true);
    action_->setChecked(checked);
}

bool TAction::checked() const { return action_->isChecked(); }

void TAction::update()
{
    // updating_ stops the recursion when onUpdate itself calls update or execute on its action.
    if (!onUpdate || updating_)
        return;
    updating_ = true;
    // A failing update handler must not run again on every idle turn: it disables the action.
    if (!RunGuarded([this] { onUpdate(*this); }))
        setEnabled(false);
    updating_ = false;
}

bool TAction::execute()
{
    // The state may be older than the last idle pass, so it is refreshed before it decides. If
    // onUpdate fails here, the action is disabled and onExecute does not run; false therefore
    // means refused as well as failed.
    update();
    if (!enabled() || !onExecute)
        return false;
    return RunGuarded([this] { onExecute(*this); });
}

void TAction::connectButton(QAbstractButton *button, ButtonCaption caption)
{
    auto sync = [this, button, caption] {
        if (caption == ButtonCaption::Action)
            button->setText(action_->text());
        else
            button->setToolTip(action_->text());
        button->setEnabled(action_->isEnabled());
        button->setVisible(action_->isVisible());
        // An action without an icon leaves the button's own icon in place.
        if (!action_->icon().isNull())
            button->setIcon(action_->icon());
    };
    sync();
    // The button is the context here, so sync is no longer called once the button is gone.
    connect(action_, &QAction::changed, button, sync);
    connect(button, &QAbstractButton::clicked, this, [this] { execute(); });
}

TActionList::TActionList(QObject *parent) : QObject(parent) {}

TActionList::~TActionList() = default;

TAction *TActionList::add(const QString &name, const QString &caption, int imageIndex,
                          const QKeySequence &shortcut, TAction::Handler onExecute)
{
    auto *action = new TAction(this);
    action->setObjectName(name);
    action->setCaption(caption);
    action->setImageIndex(imageIndex);
    action->setShortcut(shortcut);
    action->onExecute = std::move(onExecute);
    return action;
}

TAction *TActionList::action(const QString &name) const
{
    return findChild<TAction *>(name, Qt::FindDirectChildrenOnly);
}

std::vector<TAction *> TActionList::actions() const
{
    const QList<TAction *> children = findChildren<TAction *>(Qt::FindDirectChildrenOnly);
    return {children.begin(), children.end()};
}

void TActionList::setImages(const QList<QIcon> &images)
{
    images_ = images;
    // Actions may get their index before the images exist; they show no icon until this pass.
    for (TAction *action : actions())
        action->applyImage();
}

QIcon TActionList::image(int index) const
{
    return index >= 0 && index < images_.size() ? images_[index] : QIcon();
}

void TActionList::attachTo(QWidget *widget) const
{
    // Only actions already in the list are attached. The shortcut context lets their keys work
    // just while the focus is in the widget or its children, so two panes can use the same key.
    for (TAction *action : actions()) {
        action->qaction()->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        widget->addAction(action->qaction());
    }
}

void UpdateActions() { IdleUpdater::instance().updateAll(); }

} // namespace widgets
