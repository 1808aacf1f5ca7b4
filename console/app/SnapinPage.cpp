/*
 * Holds one module's two panes and calls the module's viewer and navigator as the tab comes and
 * goes. Activate loads if needed, shows both parts, docks their frames and then joins the panes'
 * focus order; Deactivate hides them again. active_ keeps these calls paired, and a null module_
 * after Detach turns them into no-ops.
 */
#include "app/SnapinPage.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "app/LoadedModule.h"
#include "widgets/ErrorDisplay.h"

namespace korvel::console {

namespace {

QWidget *makePane(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    return pane;
}

// The controls of a pane that Tab goes to, in the order of their window's focus chain.
QList<QWidget *> tabChain(QWidget *pane)
{
    QList<QWidget *> chain;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // start. Controls that hand their focus to a proxy are left out.
    QWidget *start = pane->window();
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if (pane->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain << w;
    return chain;
}

} // namespace

TSnapinPage::TSnapinPage(TLoadedModule &module, QWidget *parent)
    : QWidget(parent), module_(&module), splitter_(new QSplitter(Qt::Horizontal, this)),
      navigatorPane_(makePane(splitter_)), viewerPane_(makePane(splitter_))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->addWidget(navigatorPane_);
    splitter_->addWidget(viewerPane_);
    // Extra width goes to the list pane; the search pane keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({280, 720});
}

TSnapinPage::~TSnapinPage() = default;

void TSnapinPage::Activate()
{
    if (module_ == nullptr || active_)
        return;
    active_ = true;
    IViewer *viewer = module_->viewer();
    INavigable *navigator = module_->navigator();
    if (viewer != nullptr) {
        // loaded_ stays false when Load fails. Show has a guard of its own and is called even
        // then.
        if (!loaded_)
            loaded_ = widgets::RunGuarded([&] { viewer->Load(module_->snapin()); });
        widgets::RunGuarded([&] {
            viewer->Show();
            dock(viewer->GetFrame(), viewerPane_);
        });
    }
    // Guarded apart from the viewer, so an error there does not keep the search pane from
    // appearing.
    if (navigator != nullptr)
        widgets::RunGuarded([&] {
            navigator->ShowNavigator();
            dock(navigator->GetNavigatorFrame(), navigatorPane_);
        });
    // Comes after the docking, since a frame's controls join this window's focus chain only once
    // it is inside a pane.
    orderFocus();
}

void TSnapinPage::orderFocus()
{
    // Tab goes from the last control of the search pane on to the list, Shift+Tab back.
    const QList<QWidget *> search = tabChain(navigatorPane_);
    const QList<QWidget *> list = tabChain(viewerPane_);
    if (!search.isEmpty() && !list.isEmpty())
        QWidget::setTabOrder(search.last(), list.first());
    // The keys typed first go to the search, unless the user is already at work in the tab.
    const QWidget *focus = window()->focusWidget();
    if (!search.isEmpty() && (focus == nullptr || !isAncestorOf(focus)))
        search.first()->setFocus();
}

void TSnapinPage::Deactivate()
{
    if (module_ == nullptr || !active_)
        return;
    active_ = false;
    if (IViewer *viewer = module_->viewer())
        widgets::RunGuarded([viewer] { viewer->Hide(); });
    if (INavigable *navigator = module_->navigator())
        widgets::RunGuarded([navigator] { navigator->HideNavigator(); });
}

dataset::Query *TSnapinPage::dataSet() const
{
    dataset::Query *q = nullptr;
    if (module_ != nullptr)
        widgets::RunGuarded([&] { q = module_->snapin()->GetDataSet(); });
    return q;
}

void TSnapinPage::Detach()
{
    // Must come before module_ is cleared, or the viewer and navigator would never be told to
    // hide.
    Deactivate();
    module_ = nullptr;
}

void TSnapinPage::dock(QWidget *frame, QWidget *pane)
{
    if (frame == nullptr)
        return;
    // Every activation passes here, including those where the frame is already in its pane.
    module_->trackFrame(frame);
    if (frame->parentWidget() != pane) {
        frame->setParent(pane);
        pane->layout()->addWidget(frame);
    }
    // setParent hides the widget it moves, so a newly docked frame has to be shown again.
    frame->show();
}

} // namespace korvel::console
