// The search frame base and the search statement: the Find step on the button,
// values bound as parameters, prefix matches and the statement without conditions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "HostUiSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/Statement.h"
#include "host/CustomNavigatorForm.h"
#include "widgets/ValueListEditor.h"

using namespace korvel;

namespace {

widgets::ItemProp captioned(const QString &caption)
{
    widgets::ItemProp props;
    props.keyCaption = caption;
    return props;
}

// A search frame with two keys over the errand query, searching as the module's frame does.
class ErrandSearch final : public TCustomNavigatorForm {
public:
    explicit ErrandSearch(dataset::Query &errands) : errands_(errands)
    {
        SearchVLE->insertRow(QStringLiteral("number"));
        SearchVLE->insertRow(QStringLiteral("partner"));
        SetSearchProps();
    }

    int parses = 0;
    std::string lastText;

    void FindButtonClick() override
    {
        TCustomNavigatorForm::FindButtonClick();
        errands_.close();
        ParseSQL().AssignTo(errands_);
        errands_.open();
    }

    void SetSearchProps() override
    {
        if (SearchVLE->itemProps(QStringLiteral("number")).keyCaption.isEmpty()) {
            SearchVLE->setItemProps(QStringLiteral("number"), captioned(QStringLiteral("Broj")));
            SearchVLE->setItemProps(QStringLiteral("partner"),
                                    captioned(QStringLiteral("Partner")));
        }
        TCustomNavigatorForm::SetSearchProps();
    }

protected:
    TSearchSQL ParseSQL() override
    {
        ++parses;
        TSearchSQL sql(transport::TTransportDM::TransportErrandSQLText(""));
        if (Filled(QStringLiteral("number")))
            sql.AddPrefix("te.number", SearchText(QStringLiteral("number")));
        if (Filled(QStringLiteral("partner")))
            sql.AddPrefix("p.name", SearchText(QStringLiteral("partner")));
        lastText = sql.Text();
        return sql;
    }

private:
    dataset::Query &errands_;
};

class NavigatorFormTest : public hostui_tests::DemoErrands {
protected:
    // Opens the cell editor of a key's value and types into it, without leaving the cell.
    QLineEdit *typeInto(ErrandSearch &frame, const QString &key, const QString &text)
    {
        frame.SearchVLE->setFocus();
        frame.SearchVLE->setRow(frame.SearchVLE->findRow(key));
        frame.SearchVLE->edit(frame.SearchVLE->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(
            frame.SearchVLE->indexWidget(frame.SearchVLE->currentIndex()));
        if (editor)
            QTest::keyClicks(editor, text);
        return editor;
    }

    // The errands' numbers as the dataset holds them.
    std::vector<std::string> numbers()
    {
        std::vector<std::string> result;
        for (errands.first(); !errands.eof(); errands.next())
            result.push_back(errands.fieldByName("number").asString());
        return result;
    }
};

TEST_F(NavigatorFormTest, TheCaptionsStayInSightInANarrowPane)
{
    ErrandSearch frame(errands);
    frame.resize(221, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const widgets::TValueListEditor *grid = frame.SearchVLE;
    const QAbstractItemModel *model = grid->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Broj"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Partner"));
    EXPECT_EQ(grid->row(), 0);
    // The cursor on the first value must not scroll the captions out of sight.
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_GT(grid->columnWidth(0),
              grid->fontMetrics().horizontalAdvance(QStringLiteral("Partner")));
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());

    // Narrower than the captions need: the key column gives way and nothing scrolls.
    frame.SearchVLE->setItemProps(
        QStringLiteral("partner"),
        captioned(QStringLiteral("Partner ili njegov odgovorni predstavnik")));
    frame.SetSearchProps();
    hostui_tests::runIdle();
    const int viewport = grid->viewport()->width();
    EXPECT_LT(grid->columnWidth(0), viewport);
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), viewport);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);

    frame.resize(600, 300);
    hostui_tests::runIdle();
    EXPECT_GT(grid->columnWidth(0), viewport - 40) << "wider: the captions take more";
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());

    // A holder that sets the key column's width keeps it through later resizes.
    frame.SearchVLE->setColumnWidth(0, 94);
    frame.resize(500, 300);
    hostui_tests::runIdle();
    EXPECT_EQ(grid->columnWidth(0), 94);
}

// The value still being typed is part of the search, whichever way Find is started: a click
// (which takes the focus from the cell) or the button pressed from code.
enum class FindBy { Button, ButtonFromCode };

void PrintTo(FindBy by, std::ostream *os)
{
    *os << (by == FindBy::Button ? "Button" : "ButtonFromCode");
}

class FindTest : public NavigatorFormTest, public ::testing::WithParamInterface<FindBy> {};

TEST_P(FindTest, FindSearchesWithTheValueBeingTyped)
{
    ErrandSearch frame(errands);
    frame.resize(260, 300);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    QLineEdit *editor = typeInto(frame, QStringLiteral("number"), QStringLiteral("001"));
    ASSERT_NE(editor, nullptr);
    switch (GetParam()) {
    case FindBy::Button: QTest::mouseClick(frame.FindButton, Qt::LeftButton); break;
    case FindBy::ButtonFromCode: frame.FindButton->click(); break;
    }

    EXPECT_EQ(frame.parses, 1);
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("number")), QStringLiteral("001"));
    ASSERT_TRUE(errands.active());
    // "0001/25" contains 001 but does not begin with it.
    const std::vector<std::string> found = numbers();
    EXPECT_EQ(static_cast<long long>(found.size()),
              scalar("SELECT COUNT(*) FROM transporterrand WHERE substr(number, 1, 3) = '001'"));
    EXPECT_FALSE(found.empty());
    for (const std::string &number : found)
        EXPECT_EQ(number.substr(0, 3), "001") << number;
}

std::string findName(const ::testing::TestParamInfo<FindBy> &param)
{
    switch (param.param) {
    case FindBy::Button: return "Button";
    case FindBy::ButtonFromCode: return "ButtonFromCode";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Find, FindTest, ::testing::Values(FindBy::Button, FindBy::ButtonFromCode),
                         findName);

TEST_F(NavigatorFormTest, EnterDoesNotSearch)
{
    // The search runs when Find is pressed; Enter, in a cell or outside one, does nothing more.
    ErrandSearch frame(errands);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QLineEdit *editor = typeInto(frame, QStringLiteral("number"), QStringLiteral("0001/"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    hostui_tests::runIdle();
    QTest::keyClick(frame.SearchVLE, Qt::Key_Return);
    hostui_tests::runIdle();
    EXPECT_EQ(frame.parses, 0);
}

// Delete in a value (not while it is being typed into) empties it; "Očisti" (Alt+I) empties every
// key and puts the cursor on the first one. Enter on a focused "Traži" searches.
TEST_F(NavigatorFormTest, DeleteEmptiesAValueOcistiEveryOneAndEnterOnTraziSearches)
{
    ErrandSearch frame(errands);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("0001/"));
    frame.SearchVLE->setValues(QStringLiteral("partner"), QStringLiteral("Kod"));
    frame.SearchVLE->setFocus();
    frame.SearchVLE->setRow(1);

    QLineEdit *editor = typeInto(frame, QStringLiteral("number"), QStringLiteral("0002/"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("002/")) << "a letter of the text being typed";
    QTest::keyClick(editor, Qt::Key_Return);
    hostui_tests::runIdle();
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("number")), QStringLiteral("002/"));
    QTest::keyClick(frame.SearchVLE, Qt::Key_Delete);
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("number")), QString());
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("partner")), QStringLiteral("Kod"));

    frame.SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("0001/"));
    frame.SearchVLE->setRow(1);
    EXPECT_EQ(frame.ClearButton->text(), QStringLiteral("Oč&isti"));
    QTest::keyClick(frame.SearchVLE, Qt::Key_I, Qt::AltModifier);
    hostui_tests::runIdle(300); // an accelerator clicks its button after a short flash
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("number")), QString());
    EXPECT_EQ(frame.SearchVLE->values(QStringLiteral("partner")), QString());
    EXPECT_EQ(frame.SearchVLE->row(), 0);
    EXPECT_EQ(QApplication::focusWidget(), frame.SearchVLE);
    EXPECT_EQ(frame.parses, 0) << "nothing searched";

    frame.FindButton->setFocus();
    QTest::keyClick(frame.FindButton, Qt::Key_Return);
    EXPECT_EQ(frame.parses, 1);
    EXPECT_EQ(numbers().size(), static_cast<std::size_t>(errands.recordCount()));
}

TEST_F(NavigatorFormTest, AQuoteInAValueIsSearchedForAsTyped)
{
    testing_support::executeScript(*db, R"(
INSERT INTO partner (name) VALUES ('Kod Mil''ke');
INSERT INTO transporterrand (number, transporterranddate, status, partnerid)
  SELECT 'Q-1', '2026-01-05', 'a', partnerid FROM partner WHERE name = 'Kod Mil''ke';
)");
    ErrandSearch frame(errands);
    frame.SearchVLE->setValues(QStringLiteral("partner"), QStringLiteral("Kod Mil'"));
    frame.FindButtonClick();
    EXPECT_EQ(numbers(), std::vector<std::string>{"Q-1"});
    EXPECT_EQ(frame.lastText.find("Mil"), std::string::npos) << "the value is not in the text";
}

TEST_F(NavigatorFormTest, WithNoKeyFilledTheSearchHasNoWhereClauseAndFindsEveryErrand)
{
    ErrandSearch frame(errands);
    frame.FindButtonClick();
    EXPECT_EQ(frame.lastText, transport::TTransportDM::TransportErrandSQLText(""));
    EXPECT_EQ(errands.recordCount(), scalar("SELECT COUNT(*) FROM transporterrand"));
}

TEST(SearchSQLTest, NumbersTheParametersInTheOrderOfTheirConditions)
{
    TSearchSQL sql("SELECT * FROM t");
    sql.AddPrefix("a.name", "Đu");
    sql.Add("t.status = 'z'");
    sql.Add("t.date >=", dataset::Value("2026-01-01"));
    EXPECT_EQ(sql.Text(), "SELECT * FROM t\nWHERE a.name LIKE :search1 AND "
                          "t.status = 'z' AND t.date >= :search2");
    ASSERT_EQ(sql.Params().size(), 2u);
    EXPECT_EQ(sql.Params()[0].first, "search1");
    EXPECT_EQ(sql.Params()[0].second, dataset::Value("Đu%"));
    EXPECT_EQ(sql.Params()[1].first, "search2");
    EXPECT_EQ(sql.Params()[1].second, dataset::Value("2026-01-01"));
}

} // namespace
