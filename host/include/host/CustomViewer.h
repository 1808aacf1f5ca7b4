#pragma once
// The console's base of a module's viewer: the pane of the tab that holds the module's list
// frame. A derived viewer makes its list frame in InternalCreateFrame; the base makes it when
// the tab is first shown and frees it when the viewer goes.

#include <cstdint>

#include "host/CustomPane.h"
#include "host/CustomViewerForm.h"

namespace korvel {

class HOST_EXPORT TCustomViewer : public TCustomPane<IViewer, TCustomViewerForm> {
public:
    // The base has nothing to prepare.
    void Load(ISnapin *snapin) override;
    void Hide() override;
    // The first call makes the list frame (InternalCreateFrame) and enables its commands
    // (EnableCommands); every call shows it.
    void Show() override;
    // The list frame's ActionList; null while there is no frame.
    widgets::TActionList *GetActionList() override;
    QWidget *GetFrame() override;

    // The number of the kind of module, as its snap-in reports it.
    std::int32_t GetViewerType() const { return FViewerType; }

protected:
    explicit TCustomViewer(IConsole *console);
    ~TCustomViewer() override;

    std::int32_t FViewerType = 0;
};

} // namespace korvel
