#pragma once
// Commands as actions: a caption, an image, a shortcut, an execute handler and an optional
// update handler that the application re-evaluates whenever it is idle (when the event
// dispatcher is about to block). Buttons, toolbar buttons and menu items only point to
// actions: toolbars and menus take qaction(), push buttons are tied by connectButton.

#include <functional>
#include <vector>

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "widgets/widgets_export.h"

class QAbstractButton;
class QAction;
class QWidget;

namespace widgets {

class TActionList;

class WIDGETS_EXPORT TAction : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TAction &)>;

    // An action whose parent is a TActionList takes its images from that list.
    explicit TAction(QObject *parent = nullptr);
    ~TAction() override;

    // What toolbars, menus and shortcuts point to; owned by the action.
    QAction *qaction() const { return action_; }

    void setCaption(const QString &caption);
    QString caption() const;
    // A position in the owning action list's images; -1 for none.
    void setImageIndex(int index);
    int imageIndex() const { return imageIndex_; }
    // A shortcut with Enter (Qt::Key_Return) answers the keypad's Enter as well.
    void setShortcut(const QKeySequence &shortcut);
    QKeySequence shortcut() const;
    void setEnabled(bool enabled);
    bool enabled() const;
    void setVisible(bool visible);
    bool visible() const;
    void setChecked(bool checked); // makes the action checkable
    bool checked() const;

    Handler onExecute;
    // Sets enabled, visible or checked from the state of the form; run when idle.
    Handler onUpdate;

    // Runs the update handler, then the execute handler when the action is enabled. Errors of
    // either reach the error display. True when the execute handler ran to its end.
    bool execute();
    // Runs the update handler now, if there is one.
    void update();

    // What a tied button shows as its text: the action's caption, or its own (a "..." button
    // beside a field), with the action's caption as its tool tip.
    enum class ButtonCaption { Action, Own };
    // The button shows the action's caption, enabled and visible state; a click executes.
    void connectButton(QAbstractButton *button, ButtonCaption caption = ButtonCaption::Action);

private:
    void applyImage();

    QAction *action_;
    int imageIndex_ = -1;
    bool updating_ = false;

    friend class TActionList;
};

// A form's actions and the images they refer to by position.
class WIDGETS_EXPORT TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject *parent = nullptr);
    ~TActionList() override;

    TAction *add(const QString &name, const QString &caption, int imageIndex = -1,
                 const QKeySequence &shortcut = {}, TAction::Handler onExecute = {});
    TAction *action(const QString &name) const; // nullptr when unknown
    std::vector<TAction *> actions() const;

    void setImages(const QList<QIcon> &images);
    QIcon image(int index) const;

    // Makes the shortcuts work while the focus is inside the widget.
    void attachTo(QWidget *widget) const;

private:
    QList<QIcon> images_;
};

// Runs the update handler of every action now, as the idle hook does.
WIDGETS_EXPORT void UpdateActions();

} // namespace widgets
