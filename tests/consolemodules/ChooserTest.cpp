// The console's choosers, driven inside their modal loop: search as the user types, accept
// with Enter, a double click or an arrow key and Enter, cancel with Esc.

#include <QHeaderView>
#include <QLineEdit>

#include "ConsoleTestSupport.h"
#include "dataset/Query.h"
#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"
#include "widgets/DBGrid.h"

namespace console_tests {
namespace {

using korvel::console::TChooserDialog;

std::int32_t idOf(dataset::Connection &db, const std::string &sql, const std::string &value)
{
    const dataset::Value args[] = {dataset::Value(value)};
    auto cursor = db.query(sql, args);
    EXPECT_TRUE(cursor->next()) << value;
    return static_cast<std::int32_t>(cursor->getInt(0));
}

// Types into the search box, notes how many rows are left, then presses the key.
void searchAndPress(TChooserDialog &dialog, const QString &typed, int key, int *rowsLeft)
{
    typeText(dialog.SearchE(), typed);
    if (rowsLeft)
        *rowsLeft = dialog.ChooserZQ().recordCount();
    QTest::keyClick(dialog.SearchE(), static_cast<Qt::Key>(key));
}

class ChooserTest : public ModalTest {
protected:
    void SetUp() override { db = consoleDatabase(dataset::Dialect::SQLite); }

    // Types, then Enter; if the dialog is still open after Enter, Esc.
    void searchThenEnter(const QString &typed, int *rowsLeft = nullptr)
    {
        whenModal<TChooserDialog>(context, [typed, rowsLeft](TChooserDialog &dialog) {
            searchAndPress(dialog, typed, Qt::Key_Return, rowsLeft);
            if (dialog.isVisible())
                QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
        });
    }

    std::unique_ptr<dataset::Connection> db;
};

// The employee search on both engines: case-insensitive over first and last name, č ć š đ ž
// letters of their own.
struct EmployeeSearch {
    const char *typed;
    int rowsLeft;
    const char *firstName; // nullptr: nothing to accept, the chooser answers false
    const char *lastName;
};

class EmployeeSearchTest : public ModalTest,
                           public ::testing::WithParamInterface<std::tuple<dataset::Dialect, EmployeeSearch>> {
};

TEST_P(EmployeeSearchTest, TypingNarrowsTheListAndEnterAcceptsTheRow)
{
    const auto [dialect, c] = GetParam();
    auto db = consoleDatabase(dialect);
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    auto module = korvel::console::CreateEmployeeModule(*db);
    int rowsLeft = -1;
    const QString typed = QString::fromUtf8(c.typed);
    whenModal<TChooserDialog>(context, [typed, &rowsLeft](TChooserDialog &dialog) {
        searchAndPress(dialog, typed, Qt::Key_Return, &rowsLeft);
        if (dialog.isVisible())
            QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    korvel::TEmployeeDesc employee;
    employee.FirstName = "prije";
    const bool chosen = module->GetEmployee(employee);

    EXPECT_EQ(rowsLeft, c.rowsLeft);
    if (!c.firstName) {
        EXPECT_FALSE(chosen);
        EXPECT_EQ(employee.FirstName, "prije");
        return;
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(employee.FirstName, c.firstName);
    EXPECT_EQ(employee.LastName, c.lastName);
    EXPECT_EQ(employee.EmployeeID,
              idOf(*db, "SELECT employeeid FROM employee WHERE lastname = ?", c.lastName));
}

const EmployeeSearch kEmployeeSearches[] = {
    {"", 3, "Živko", "Čolić"},          // nothing typed: the first of all, by last name
    {"đor", 1, "Đorđe", "Šćekić"},      // a first name's beginning, lower case
    {"ČOLIĆ", 1, "Živko", "Čolić"},      // a last name in capitals
    {"marko pet", 1, "Marko", "Petrović"}, // first and last name together
    {"ko", 2, "Živko", "Čolić"},        // inside the names
    {"colic", 0, nullptr, nullptr},      // c is not č: no row, Enter does nothing
};

INSTANTIATE_TEST_SUITE_P(
    BothEngines, EmployeeSearchTest,
    ::testing::Combine(::testing::ValuesIn(testing_support::allDialects()),
                       ::testing::ValuesIn(kEmployeeSearches)),
    [](const auto &test) {
        return std::string(std::get<0>(test.param) == dataset::Dialect::SQLite ? "SQLite"
                                                                               : "MariaDB") +
               "_" + std::to_string(test.index);
    });

TEST_F(ChooserTest, EscCancelsAndLeavesTheRecordAsItWas)
{
    auto module = korvel::console::CreatePartnerModule(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        typeText(dialog.SearchE(), QStringLiteral("žito"));
        QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    korvel::TPartnerDesc partner;
    partner.Name = "Staro ime";
    partner.PartnerID = 77;
    EXPECT_FALSE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Staro ime");
    EXPECT_EQ(partner.PartnerID, 77);
    EXPECT_TRUE(partner.ContactPerson.empty());
}

TEST_F(ChooserTest, PartnerGivesNameIdAndContactPerson)
{
    auto module = korvel::console::CreatePartnerModule(*db);
    searchThenEnter(QStringLiteral("ŽITO"));
    korvel::TPartnerDesc partner;
    ASSERT_TRUE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Žitopromet d.o.o.");
    EXPECT_EQ(partner.ContactPerson, "Ljiljana Đurić");
    EXPECT_EQ(partner.PartnerID,
              idOf(*db, "SELECT partnerid FROM partner WHERE name = ?", "Žitopromet d.o.o."));
}

TEST_F(ChooserTest, PartnerWithoutContactPersonGivesAnEmptyOne)
{
    auto module = korvel::console::CreatePartnerModule(*db);
    searchThenEnter(QStringLiteral("agro"));
    korvel::TPartnerDesc partner;
    partner.ContactPerson = "ostaje?";
    ASSERT_TRUE(module->GetPartner(partner));
    EXPECT_EQ(partner.Name, "Agrotrans");
    EXPECT_TRUE(partner.ContactPerson.empty());
}

TEST_F(ChooserTest, ProductGivesItsPriceAndShowsItWithTwoDecimals)
{
    auto module = korvel::console::CreateProductModule(*db);
    QString shownPrice;
    whenModal<TChooserDialog>(context, [&shownPrice](TChooserDialog &dialog) {
        typeText(dialog.SearchE(), QStringLiteral("šeć"));
        const QAbstractItemModel *model = dialog.ChooserDBG()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
                QStringLiteral("Cena"))
                shownPrice = model->data(model->index(0, c), Qt::DisplayRole).toString();
        QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
    });
    korvel::TProductDesc product;
    ASSERT_TRUE(module->GetProduct(product));
    EXPECT_EQ(product.Name, "Šećer kristal");
    EXPECT_DOUBLE_EQ(product.Price, 89.9);
    EXPECT_EQ(product.ProductID,
              idOf(*db, "SELECT productid FROM product WHERE name = ?", "Šećer kristal"));
    EXPECT_EQ(shownPrice, QStringLiteral("89,90"));
}

TEST_F(ChooserTest, ArrowKeyInTheSearchBoxMovesThroughTheList)
{
    auto module = korvel::console::CreateProductModule(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        // By name: Brašno, Šećer, Ulje (š after s, as Serbian sorts it).
        QTest::keyClick(dialog.SearchE(), Qt::Key_Down);
        QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
    });
    korvel::TProductDesc product;
    ASSERT_TRUE(module->GetProduct(product));
    EXPECT_EQ(product.Name, "Šećer kristal");
}

TEST_F(ChooserTest, DoubleClickAcceptsTheClickedRowAndNotATitle)
{
    auto module = korvel::console::CreateEmployeeModule(*db);
    bool openAfterTitle = false;
    whenModal<TChooserDialog>(context, [&openAfterTitle](TChooserDialog &dialog) {
        widgets::TDBGrid *grid = dialog.ChooserDBG();
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        openAfterTitle = dialog.isVisible();
        // Rows by last name: Čolić, Petrović, Šćekić; the third one is clicked.
        const QRect cell = grid->visualRect(grid->model()->index(2, 0));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    korvel::TEmployeeDesc employee;
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_TRUE(openAfterTitle);
    EXPECT_EQ(employee.LastName, "Šćekić");
}

TEST_F(ChooserTest, EnterInTheGridAccepts)
{
    auto module = korvel::console::CreateEmployeeModule(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        widgets::TDBGrid *grid = dialog.ChooserDBG();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    korvel::TEmployeeDesc employee;
    ASSERT_TRUE(module->GetEmployee(employee));
    EXPECT_EQ(employee.LastName, "Petrović");
}

TEST_F(ChooserTest, ColumnsCarrySerbianTitles)
{
    auto module = korvel::console::CreateEmployeeModule(*db);
    QStringList titles;
    whenModal<TChooserDialog>(context, [&titles](TChooserDialog &dialog) {
        const QAbstractItemModel *model = dialog.ChooserDBG()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        dialog.reject();
    });
    korvel::TEmployeeDesc employee;
    EXPECT_FALSE(module->GetEmployee(employee));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ime"), QStringLiteral("Prezime"),
                                   QStringLiteral("Radno mesto"), QStringLiteral("Telefon")}));
}

TEST_F(ChooserTest, WarehouseChooserStartsOnThePresetWarehouse)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    const std::int32_t noviSad =
        idOf(*db, "SELECT warehouseid FROM warehouse WHERE name = ?", "Magacin Novi Sad");
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        QTest::keyClick(dialog.SearchE(), Qt::Key_Return);
    });
    std::int32_t id = noviSad;
    std::string name;
    ASSERT_TRUE(module->GetWarehouse(id, name, false));
    EXPECT_EQ(id, noviSad);
    EXPECT_EQ(name, "Magacin Novi Sad");
}

TEST_F(ChooserTest, WarehouseChooserCancelledLeavesIdAndName)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    whenModal<TChooserDialog>(context, [](TChooserDialog &dialog) {
        QTest::keyClick(dialog.SearchE(), Qt::Key_Down);
        QTest::keyClick(dialog.SearchE(), Qt::Key_Escape);
    });
    std::int32_t id = 1;
    std::string name = "nepromenjeno";
    EXPECT_FALSE(module->GetWarehouse(id, name, false));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "nepromenjeno");
}

TEST_F(ChooserTest, WarehouseLookupByIdOpensNoWindow)
{
    auto module = korvel::console::CreateWarehouseModule(*db);
    const std::int32_t nis =
        idOf(*db, "SELECT warehouseid FROM warehouse WHERE name = ?", "Magacin Niš");
    std::int32_t id = nis;
    std::string name;
    ASSERT_TRUE(module->GetWarehouse(id, name, true));
    EXPECT_EQ(id, nis);
    EXPECT_EQ(name, "Magacin Niš");

    id = 999;
    name = "nepromenjeno";
    EXPECT_FALSE(module->GetWarehouse(id, name, true));
    EXPECT_EQ(id, 999);
    EXPECT_EQ(name, "nepromenjeno");
}

TEST_F(ChooserTest, UserChooserListsActiveUsersOnly)
{
    int rowsLeft = -1;
    searchThenEnter(QStringLiteral("i"), &rowsLeft); // every name holds an i
    korvel::TUserDesc user;
    ASSERT_TRUE(korvel::console::ChooseUser(*db, user));
    EXPECT_EQ(rowsLeft, 2);
    EXPECT_EQ(user.FirstName, "Dragan");
    EXPECT_EQ(user.LastName, "Đokić");

    searchThenEnter(QStringLiteral("nikol"), &rowsLeft);
    korvel::TUserDesc none;
    EXPECT_FALSE(korvel::console::ChooseUser(*db, none));
    EXPECT_EQ(rowsLeft, 0);
}

TEST_F(ChooserTest, UserChooserFindsByUserNameAndGivesTheId)
{
    searchThenEnter(QStringLiteral("zika"));
    korvel::TUserDesc user;
    ASSERT_TRUE(korvel::console::ChooseUser(*db, user));
    EXPECT_EQ(user.FirstName, "Žika");
    EXPECT_EQ(user.LastName, "Šarić");
    EXPECT_EQ(user.UserID, idOf(*db, "SELECT userid FROM user WHERE username = ?", "zika"));
}

TEST_F(ChooserTest, QuotesAndPatternsTypedAreSearchedAsValues)
{
    auto module = korvel::console::CreatePartnerModule(*db);
    int rowsLeft = -1;
    searchThenEnter(QStringLiteral("' OR '1'='1"), &rowsLeft);
    korvel::TPartnerDesc partner;
    EXPECT_FALSE(module->GetPartner(partner));
    EXPECT_EQ(rowsLeft, 0);
}

} // namespace
} // namespace console_tests
