#pragma once
// The console's base of a module's navigator: the pane of the tab that holds the module's
// search frame. A derived navigator makes its search frame in InternalCreateFrame; the base
// makes it when the pane is first shown and frees it when the navigator goes.

#include "host/CustomNavigatorForm.h"
#include "host/CustomPane.h"

namespace korvel {

class HOST_EXPORT TCustomNavigator : public TCustomPane<INavigable, TCustomNavigatorForm> {
public:
    void HideNavigator() override;
    // The first call makes the search frame (InternalCreateFrame); every call shows it.
    void ShowNavigator() override;
    QWidget *GetNavigatorFrame() override;

protected:
    explicit TCustomNavigator(IConsole *console);
    ~TCustomNavigator() override;
};

} // namespace korvel
