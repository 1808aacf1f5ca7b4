#pragma once
// The console's base of a module's snap-in: it holds the console and the values that ISnapin
// reports, which the derived snap-in's constructor sets. A derived snap-in adds its services
// with TAlsoImplements<TCustomSnapin, ...>, sharing this object's count.

#include <cstdint>
#include <string>

#include <QImage>

#include "host/ConsoleIntf.h"

namespace korvel {

class HOST_EXPORT TCustomSnapin : public TInterfacedObject<ISnapin> {
public:
    dataset::Query *GetDataSet() override;
    std::string GetDescription() override;
    QImage GetImage() override;
    std::string GetName() override;
    std::int32_t GetSnapinType() override;

    // The console the snap-in was made for.
    IConsole *Console() const { return FConsole.get(); }

protected:
    // Keeps a counted reference to the console until the snap-in is freed; a console that
    // holds the snap-in releases it before it goes, which ends the cycle.
    explicit TCustomSnapin(IConsole *console);
    ~TCustomSnapin() override;

    IRef<IConsole> FConsole;
    dataset::Query *FDataSet = nullptr; // the module's, not owned
    std::string FDescription;
    QImage FImage;
    std::string FName;
    std::int32_t FSnapinType = 0;
};

} // namespace korvel
