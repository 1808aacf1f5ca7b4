#pragma once
// One module's tab: its search pane on the left, a splitter, its list pane on the right. The
// module's frames are docked into the panes when the tab is shown; the module is loaded (its
// viewer's Load) the first time only. Tab goes through the search pane's controls and on to the
// list's; a tab shown puts the focus into its search, so that the first keys typed go there.

#include <QWidget>

class QSplitter;

namespace dataset {
class Query;
}

namespace korvel::console {

class TLoadedModule;

class TSnapinPage : public QWidget {
    Q_OBJECT
public:
    TSnapinPage(TLoadedModule &module, QWidget *parent = nullptr);
    ~TSnapinPage() override;

    // The tab became the shown one: Load on the first time, then the viewer's Show and the
    // navigator's ShowNavigator, their frames docked into the panes. Errors reach the error
    // display; a Load that failed runs again on the next activation.
    void Activate();
    // Another tab is shown: the viewer's Hide and the navigator's HideNavigator.
    void Deactivate();
    // The module is about to be unloaded: the page no longer calls it.
    void Detach();

    bool active() const { return active_; }
    // The module's main data set, whose loading the status bar shows; null once detached.
    dataset::Query *dataSet() const;
    QWidget *navigatorPane() const { return navigatorPane_; }
    QWidget *viewerPane() const { return viewerPane_; }
    QSplitter *splitter() const { return splitter_; }

private:
    void dock(QWidget *frame, QWidget *pane);
    void orderFocus();

    TLoadedModule *module_;
    QSplitter *splitter_;
    QWidget *navigatorPane_;
    QWidget *viewerPane_;
    bool loaded_ = false;
    bool active_ = false;
};

} // namespace korvel::console
