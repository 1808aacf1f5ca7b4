// The key/value editor of search panes and the status bar.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/StatusBar.h"
#include "widgets/ValueListEditor.h"

using namespace widgets;
using widget_tests::showActive;
using widget_tests::typeText;

namespace {

// Each test gets a fresh four-row list, one row per kind of editing: plain text, a pick list, and
// two with an ellipsis button. The handlers set here stand in for the pane's own, and picked
// records which rows' buttons ran.
class SearchPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Insertion order fixes the row numbers the tests use: number 0, status 1, vehicle 2,
        // partner 3.
        for (const char *key : {"number", "status", "vehicle", "partner"})
            vle.insertRow(QString::fromLatin1(key));
        vle.setItemProps(QStringLiteral("number"),
                         {QStringLiteral("Broj"), CellButton::None, {}, false});
        vle.setItemProps(QStringLiteral("status"),
                         {QStringLiteral("Status"),
                          CellButton::PickList,
                          {QStringLiteral("Aktivan"), QStringLiteral("Zatvoren")},
                          false});
        vle.setItemProps(QStringLiteral("vehicle"),
                         {QStringLiteral("Vozilo"), CellButton::Ellipsis, {}, false});
        vle.setItemProps(QStringLiteral("partner"),
                         {QStringLiteral("Partner"), CellButton::Ellipsis, {}, false});
        // As the search pane does: the vehicle is only picked, never typed.
        vle.onKeyPress = [this](QChar &key) {
            // A null character swallows the key, so typing on this row neither opens an editor nor
            // changes the value.
            if (vle.key(vle.row()) == QStringLiteral("vehicle"))
                key = QChar();
        };
        // The key is read from the current row, so a button click has to make its row current
        // before this runs.
        vle.onEditButtonClick = [this] { picked.push_back(vle.key(vle.row())); };
        showActive(vle);
        vle.setFocus();
    }
    // Null while the current cell has no open editor; after a row change it looks at the new cell.
    QWidget *editor() const { return vle.indexWidget(vle.currentIndex()); }
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport.
    QRect valueCell(int row) const { return vle.visualRect(vle.model()->index(row, 1)); }

    TValueListEditor vle;
    std::vector<QString> picked;
};

} // namespace

TEST_F(SearchPane, KeysShowCaptionsAndValuesAreTyped)
{
    EXPECT_EQ(vle.rowCount(), 4);
    EXPECT_EQ(vle.model()->index(0, 0).data().toString(), QStringLiteral("Broj"));
    EXPECT_EQ(vle.key(0), QStringLiteral("number"));
    EXPECT_EQ(vle.findRow(QStringLiteral("partner")), 3);

    // A click on a key puts the cursor into its value.
    vle.setCurrentIndex(vle.model()->index(0, 0));
    EXPECT_EQ(vle.currentIndex().column(), 1);
    // The first character goes to the list and must open the editor without being lost: "0" and
    // then "5/č" give "05/č".
    typeText(&vle, QStringLiteral("0"));
    ASSERT_NE(editor(), nullptr);
    typeText(editor(), QStringLiteral("5/č"));
    widget_tests::pressEnter(editor());
    EXPECT_EQ(vle.values(QStringLiteral("number")), QStringLiteral("05/č"));
}

TEST_F(SearchPane, PickListAndBlockedTyping)
{
    vle.setRow(1);
    vle.edit(vle.currentIndex());
    auto *combo = qobject_cast<QComboBox *>(editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it;
    // the value must arrive without Enter.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(vle.values(QStringLiteral("status")), QStringLiteral("Zatvoren"));

    vle.setFocus();
    vle.setRow(2);
    typeText(&vle, QStringLiteral("BG"));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(vle.values(QStringLiteral("vehicle")), QString());
}

TEST_F(SearchPane, EllipsisButtonsRunTheHandlerForTheirRow)
{
    for (int row : {2, 3}) {
        const QRect r = valueCell(row);
        // Four pixels inside the right edge, at mid-height, is where the button is expected.
        QTest::mouseClick(vle.viewport(), Qt::LeftButton, {},
                          QPoint(r.right() - 4, r.center().y()));
    }
    // The number row has no button.
    const QRect r = valueCell(0);
    QTest::mouseClick(vle.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    // Exact comparison also proves that the click on row 0 added nothing and that each button ran
    // once.
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("vehicle"), QStringLiteral("partner")}));
}

TEST(StatusBar, PanelsKeepTheirWidths)
{
    TStatusBar bar;
    const int first = bar.addPanel(120, QStringLiteral("Učitano: 3"));
    const int rest = bar.addPanel(0);
    bar.resize(600, 24);
    bar.show();
    // Lets the event loop lay out the panels before their widths are measured.
    QTest::qWait(10);
    bar.setPanelText(rest, QStringLiteral("Spremno"));
    EXPECT_EQ(bar.panelCount(), 2);
    EXPECT_EQ(bar.panelText(first), QStringLiteral("Učitano: 3"));
    EXPECT_EQ(bar.panelText(rest), QStringLiteral("Spremno"));
    const auto labels = bar.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->width(), 120);
    // The panel of width 0 takes the remaining space, about 600 - 120 = 480; the bound of 300
    // leaves room for margins.
    EXPECT_GT(labels[1]->width(), 300);
}
