#pragma once
// What the console's viewer and navigator bases share: a counted object that holds the console
// and makes, shows, hides and frees one frame for a pane of the module's tab.

#include <cstdint>

#include <QPointer>

#include "host/ConsoleIntf.h"

namespace korvel {

template <class Interface, class TFrame>
class TCustomPane : public TInterfacedObject<Interface> {
public:
    // The frame is freed through InternalDestroyFrame while the object is still whole, just
    // before the last reference frees it, so a derived class's override runs.
    std::int32_t Release() override
    {
        if (this->RefCount() == 1)
            DestroyFrame();
        return TInterfacedObject<Interface>::Release();
    }

    IConsole *Console() const { return FConsole.get(); }

protected:
    explicit TCustomPane(IConsole *console) : FConsole(console) {}
    ~TCustomPane() override = default;

    // A new frame without parent; the pane owns it until InternalDestroyFrame.
    virtual TFrame *InternalCreateFrame() = 0;
    // Frees the frame; after it the pane has none.
    virtual void InternalDestroyFrame() { delete FFrame.data(); }

    // The frame while it exists; null before the first ShowFrame and after the frame went
    // (also when the console freed it together with the pane it was docked into).
    TFrame *Frame() const { return FFrame.data(); }

    // Makes the frame on first use and shows it. True when the frame was made just now.
    bool ShowFrame()
    {
        const bool made = FFrame.isNull();
        if (made)
            FFrame = InternalCreateFrame();
        FFrame->show();
        return made;
    }
    void HideFrame()
    {
        if (FFrame)
            FFrame->hide();
    }
    void DestroyFrame()
    {
        if (FFrame)
            InternalDestroyFrame();
        FFrame.clear();
    }

    IRef<IConsole> FConsole;

private:
    QPointer<TFrame> FFrame;
};

} // namespace korvel
