/*
 * Stands in for the host console in tests, answering from values the test sets up and noting what
 * the code under test asked for. GetSnapin tries the built-in modules first and the registered
 * snap-ins after them, so the first object that implements the interface wins. The module methods
 * below note a call before they decide on an answer, so refused calls are counted too.
 */
#include "support/FakeConsole.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "dataset/Connection.h"

namespace testing_support {

bool FakeSecurityModule::Connect()
{
    ++connectCalls;
    if (connection == nullptr)
        return false;
    if (!connection->connected())
        connection->open();
    // Asks the connection again, so an open that leaves it closed is reported as a failure.
    return connection->connected();
}

bool FakeSecurityModule::FindUser(korvel::TUserDesc &user, bool byId)
{
    // Must come before the assignments below, which overwrite the id the caller passed in.
    findUserCalls.push_back({user.UserID, byId});
    if (!byId) {
        if (!signedInUser)
            return false;
        user = *signedInUser;
        return true;
    }
    // With duplicate ids the first entry wins; with no match the caller's record stays unchanged.
    const auto found = std::find_if(users.begin(), users.end(), [&](const korvel::TUserDesc &u) {
        return u.UserID == user.UserID;
    });
    if (found == users.end())
        return false;
    user = *found;
    return true;
}

bool FakeWarehouseModule::GetWarehouse(std::int32_t &id, std::string &name, bool byId)
{
    // Copies the preset id before it is replaced: a call with 3 and an answer of 8 logs 3 and
    // hands back 8.
    calls.push_back({id, byId});
    if (!answer)
        return false;
    id = answer->id;
    name = answer->name;
    return true;
}

std::string FakeDocumentModule::GetNewDocumentNumber(std::string_view documentType,
                                                     std::string_view secondCode,
                                                     dataset::TDateTime date,
                                                     std::int32_t warehouseId)
{
    calls.push_back({std::string(documentType), std::string(secondCode), date, warehouseId});
    if (numbers.empty()) {
        // ADD_FAILURE doesn't stop the test, so the caller carries on with an empty number.
        ADD_FAILURE() << "FakeDocumentModule: no document number left to hand out";
        return {};
    }
    std::string number = std::move(numbers.front());
    numbers.pop_front();
    return number;
}

FakeConsole::FakeConsole()
    : security_(new FakeSecurityModule), employee_(new FakeEmployeeModule),
      partner_(new FakePartnerModule), product_(new FakeProductModule),
      warehouse_(new FakeWarehouseModule), document_(new FakeDocumentModule)
{
    // The array has no initializer, so its flags would be indeterminate without this.
    present_.fill(true);
}

void FakeConsole::setPresent(ConsoleModule module, bool present)
{
    present_[static_cast<std::size_t>(module)] = present;
}

void FakeConsole::registerSnapin(korvel::IRef<korvel::IInterface> snapin)
{
    snapins_.push_back(std::move(snapin));
}

void FakeConsole::ExecuteWizard(std::string_view name, std::string_view parameters)
{
    // Owns copies of the text, since the views may not outlive the call, and keeps the grid active
    // at this moment.
    wizardCalls.push_back({std::string(name), std::string(parameters), activeGrid});
}

bool FakeConsole::GetSnapin(const korvel::TGUID &iid, void **module)
{
    *module = nullptr;
    // Every object answers for IInterface; the console hands out modules, not that.
    if (iid == korvel::IInterface::IID)
        return false;
    // In the order of ConsoleModule.
    korvel::IInterface *const modules[] = {security_.get(), employee_.get(),  partner_.get(),
                                           product_.get(),  warehouse_.get(), document_.get()};
    // Checks the count only; the order must be kept by hand, because present_[i] decides whether
    // modules[i] may answer.
    static_assert(std::size(modules) == std::tuple_size_v<decltype(present_)>);
    for (std::size_t i = 0; i < present_.size(); ++i) {
        if (present_[i] && modules[i]->QueryInterface(iid, module))
            return true;
    }
    // Also reached for the interface of a module marked absent, so a registered snap-in can take
    // its place.
    return std::any_of(snapins_.begin(), snapins_.end(),
                       [&](const auto &snapin) { return snapin->QueryInterface(iid, module); });
}

void FakeConsole::SetActiveGrid(widgets::TDBGrid *grid)
{
    setActiveGridCalls.push_back(grid);
    activeGrid = grid;
}

} // namespace testing_support
