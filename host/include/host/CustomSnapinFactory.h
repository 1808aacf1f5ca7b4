#pragma once
// The console's base of a module's snap-in factory: it keeps the one snap-in that the module
// makes for the console, so that every CreateSnapin call answers the same object.

#include <utility>

#include "host/ConsoleIntf.h"

namespace korvel {

class HOST_EXPORT TCustomSnapinFactory : public TInterfacedObject<ISnapinFactory> {
public:
    // A derived factory builds its snap-in through KeepSnapin and may do more around it.
    IRef<ISnapin> CreateSnapin(IConsole *console) override = 0;

    // The snap-in kept so far; null before the first successful CreateSnapin.
    IRef<ISnapin> Snapin() const { return FSnapin; }

protected:
    TCustomSnapinFactory();
    ~TCustomSnapinFactory() override;

    // The kept snap-in; the first call constructs a TSnapin with the console. The snap-in is
    // kept only once its constructor has returned: one that throws leaves nothing kept, the
    // error goes on to the caller and the next call tries again.
    template <class TSnapin>
    IRef<ISnapin> KeepSnapin(IConsole *console)
    {
        if (!FSnapin) {
            IRef<ISnapin> made(new TSnapin(console));
            FSnapin = std::move(made);
        }
        return FSnapin;
    }

private:
    IRef<ISnapin> FSnapin;
};

} // namespace korvel
