// The search frame base and the search statement: the Find step on the button and on Enter,
// values bound as parameters, prefix matches and the statement without conditions.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "HostUiSupport.h"
#include "dataset/Statement.h"
#include "host/CustomNavigatorForm.h"
#include "widgets/ValueListEditor.h"

using namespace korvel;

namespace {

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

protected:
    void SetSearchProps() override
    {
        SearchVLE->setItemProps(QStringLiteral("number"), captioned(QStringLiteral("Broj")));
        SearchVLE->setItemProps(QStringLiteral("partner"), captioned(QStringLiteral("Partner")));
        TCustomNavigatorForm::SetSearchProps();
    }

    TSearchSQL ParseSQL() override
    {
        ++parses;
        TSearchSQL sql(errandQuery(""));
        if (Filled(QStringLiteral("number")))
            sql.AddPrefix("te.number", SearchText(QStringLiteral("number")));
        if (Filled(QStringLiteral("partner")))
            sql.AddPrefix("p.name", SearchText(QStringLiteral("partner")));
        lastText = sql.Text();
        return sql;
    }

private:
    static widgets::ItemProp captioned(const QString &caption)
    {
        widgets::ItemProp props;
        props.keyCaption = caption;
        return props;
    }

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
        auto *editor = qobject_cast<QLineEdit *>(frame.SearchVLE->indexWidget(frame.SearchVLE->currentIndex()));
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

TEST_F(NavigatorFormTest, TheKeysShowTheirCaptions)
{
    ErrandSearch frame(errands);
    const QAbstractItemModel *model = frame.SearchVLE->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Broj"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Partner"));
    EXPECT_EQ(frame.SearchVLE->row(), 0);
}

// The value still being typed is part of the search, whichever way Find is started: a click
// (which takes the focus from the cell), Enter in the cell, or the button pressed from code.
enum class FindBy { Button, EnterInCell, ButtonFromCode };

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
    case FindBy::Button:
        QTest::mouseClick(frame.FindButton, Qt::LeftButton);
        break;
    case FindBy::EnterInCell:
        QTest::keyClick(editor, Qt::Key_Return);
        hostui_tests::runIdle();
        break;
    case FindBy::ButtonFromCode:
        frame.FindButton->click();
        break;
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
    case FindBy::Button:
        return "Button";
    case FindBy::EnterInCell:
        return "EnterInCell";
    case FindBy::ButtonFromCode:
        return "ButtonFromCode";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Find, FindTest,
                         ::testing::Values(FindBy::Button, FindBy::EnterInCell, FindBy::ButtonFromCode),
                         findName);

TEST_F(NavigatorFormTest, EnterOutsideACellEditorSearchesToo)
{
    ErrandSearch frame(errands);
    frame.show();
    frame.SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("0001/"));
    QTest::keyClick(frame.SearchVLE, Qt::Key_Return);
    hostui_tests::runIdle();
    EXPECT_EQ(frame.parses, 1);
    EXPECT_EQ(static_cast<long long>(numbers().size()),
              scalar("SELECT COUNT(*) FROM transporterrand WHERE substr(number, 1, 5) = '0001/'"));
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
    EXPECT_EQ(frame.lastText, errandQuery(""));
    EXPECT_EQ(errands.recordCount(), scalar("SELECT COUNT(*) FROM transporterrand"));
}

TEST(SearchSQLTest, NumbersTheParametersInTheOrderOfTheirConditions)
{
    TSearchSQL sql("SELECT * FROM t");
    sql.AddPrefix("a.name", "Đu");
    sql.Add("t.status = 'z'");
    sql.Add("t.date >=", dataset::Value("2026-01-01"));
    EXPECT_EQ(sql.Text(), "SELECT * FROM t\nWHERE a.name LIKE :search1 AND t.status = 'z' AND t.date >= :search2");
    ASSERT_EQ(sql.Params().size(), 2u);
    EXPECT_EQ(sql.Params()[0].first, "search1");
    EXPECT_EQ(sql.Params()[0].second, dataset::Value("Đu%"));
    EXPECT_EQ(sql.Params()[1].first, "search2");
    EXPECT_EQ(sql.Params()[1].second, dataset::Value("2026-01-01"));
}

} // namespace
