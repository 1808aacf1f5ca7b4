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
        if (!loaded_)
            loaded_ = widgets::RunGuarded([&] { viewer->Load(module_->snapin()); });
        widgets::RunGuarded([&] {
            viewer->Show();
            dock(viewer->GetFrame(), viewerPane_);
        });
    }
    if (navigator != nullptr)
        widgets::RunGuarded([&] {
            navigator->ShowNavigator();
            dock(navigator->GetNavigatorFrame(), navigatorPane_);
        });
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
    Deactivate();
    module_ = nullptr;
}

void TSnapinPage::dock(QWidget *frame, QWidget *pane)
{
    if (frame == nullptr)
        return;
    module_->trackFrame(frame);
    if (frame->parentWidget() != pane) {
        frame->setParent(pane);
        pane->layout()->addWidget(frame);
    }
    frame->show();
}

} // namespace korvel::console
