#pragma once
// A console for tests: its own modules (security, employees, partners, products, warehouses,
// documents) are scripted fakes that a test can remove one by one, and any snap-in registered
// with it answers GetSnapin for the interfaces it implements. It records the wizards it was
// asked to run and the grids it was handed.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ConsoleIntf.h"
#include "host/ModuleIntf.h"

namespace testing_support {

// A chooser's scripted answer: the record the user picks, or none when the user cancels.
template <class Desc>
struct FakeChooser {
    std::optional<Desc> answer;
    int calls = 0;
    std::vector<Desc> given; // the record of each call as it came in (what to start on)

    bool choose(Desc &desc)
    {
        ++calls;
        given.push_back(desc);
        if (!answer)
            return false;
        desc = *answer;
        return true;
    }
};

class FakeSecurityModule final : public korvel::TInterfacedObject<korvel::ISecurityModule> {
public:
    struct FindUserCall {
        std::int32_t userId; // the id the record held
        bool byId;
    };

    dataset::Connection *connection = nullptr; // handed out by GetConnection; the test owns it
    int connectCalls = 0;
    std::vector<korvel::TUserDesc> users;          // what FindUser by id finds
    std::optional<korvel::TUserDesc> signedInUser; // what FindUser without id gives; none refuses
    std::vector<FindUserCall> findUserCalls;
    FakeChooser<korvel::TUserDesc> userChooser;

    dataset::Connection *GetConnection() override { return connection; }
    // Counts the call and opens the connection when it is closed.
    bool Connect() override;
    bool FindUser(korvel::TUserDesc &user, bool byId) override;
    bool SelectUser(korvel::TUserDesc &user) override { return userChooser.choose(user); }
};

class FakeEmployeeModule final : public korvel::TInterfacedObject<korvel::IEmployeeModule> {
public:
    FakeChooser<korvel::TEmployeeDesc> chooser;
    bool GetEmployee(korvel::TEmployeeDesc &employee) override { return chooser.choose(employee); }
};

class FakePartnerModule final : public korvel::TInterfacedObject<korvel::IPartnerModule> {
public:
    FakeChooser<korvel::TPartnerDesc> chooser;
    bool GetPartner(korvel::TPartnerDesc &partner) override { return chooser.choose(partner); }
};

class FakeProductModule final : public korvel::TInterfacedObject<korvel::IProductModule> {
public:
    FakeChooser<korvel::TProductDesc> chooser;
    bool GetProduct(korvel::TProductDesc &product) override { return chooser.choose(product); }
};

class FakeWarehouseModule final : public korvel::TInterfacedObject<korvel::IWarehouseModule> {
public:
    struct Warehouse {
        std::int32_t id;
        std::string name;
    };
    struct Call {
        std::int32_t presetId;
        bool byId;
    };

    std::optional<Warehouse> answer; // none: the user cancels
    std::vector<Call> calls;

    bool GetWarehouse(std::int32_t &id, std::string &name, bool byId) override;
};

class FakeDocumentModule final : public korvel::TInterfacedObject<korvel::IDocumentModule> {
public:
    struct Call {
        std::string documentType;
        std::string secondCode;
        dataset::TDateTime date;
        std::int32_t warehouseId;
    };

    std::deque<std::string> numbers; // handed out in this order; running out fails the test
    std::vector<Call> calls;

    std::string GetNewDocumentNumber(std::string_view documentType, std::string_view secondCode,
                                     dataset::TDateTime date, std::int32_t warehouseId) override;
};

enum class ConsoleModule { Security, Employee, Partner, Product, Warehouse, Document };

class FakeConsole final : public korvel::TInterfacedObject<korvel::IConsole> {
public:
    struct WizardCall {
        std::string name;
        std::string parameters;
        widgets::TDBGrid *activeGrid; // the grid the wizard acted on
    };

    // Every module present, no snap-in registered.
    FakeConsole();

    FakeSecurityModule &security() { return *security_; }
    FakeEmployeeModule &employee() { return *employee_; }
    FakePartnerModule &partner() { return *partner_; }
    FakeProductModule &product() { return *product_; }
    FakeWarehouseModule &warehouse() { return *warehouse_; }
    FakeDocumentModule &document() { return *document_; }
    void setPresent(ConsoleModule module, bool present);

    // GetSnapin then also answers for the interfaces the snap-in implements. The console holds a
    // reference to it until clearSnapins; a snap-in that holds the console makes a cycle, which
    // the test breaks with clearSnapins as a real console releases its modules before unloading.
    void registerSnapin(korvel::IRef<korvel::IInterface> snapin);
    void clearSnapins() { snapins_.clear(); }

    std::vector<WizardCall> wizardCalls;
    std::vector<widgets::TDBGrid *> setActiveGridCalls; // every argument, in order
    widgets::TDBGrid *activeGrid = nullptr;

    void ExecuteWizard(std::string_view name, std::string_view parameters) override;
    widgets::TDBGrid *GetActiveGrid() override { return activeGrid; }
    bool GetSnapin(const korvel::TGUID &iid, void **module) override;
    void SetActiveGrid(widgets::TDBGrid *grid) override;

private:
    korvel::IRef<FakeSecurityModule> security_;
    korvel::IRef<FakeEmployeeModule> employee_;
    korvel::IRef<FakePartnerModule> partner_;
    korvel::IRef<FakeProductModule> product_;
    korvel::IRef<FakeWarehouseModule> warehouse_;
    korvel::IRef<FakeDocumentModule> document_;
    std::array<bool, static_cast<std::size_t>(ConsoleModule::Document) + 1> present_;
    std::vector<korvel::IRef<korvel::IInterface>> snapins_;
};

} // namespace testing_support
