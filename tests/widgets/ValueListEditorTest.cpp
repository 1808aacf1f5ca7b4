// The key/value editor of search panes and the status bar.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/StatusBar.h"
#include "widgets/ValueListEditor.h"

using namespace widgets;
using widget_tests::showActive;
using widget_tests::typeText;

namespace {

// A fixture whose editor is shown in an active window, with one row typed freely, one picked from
// a list and two with an ellipsis button. The tests send it key and mouse events, then read the
// outcome from values(), the open cell editor and the keys collected in picked.
class SearchPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Insertion order fixes the row numbers the tests rely on: number is 0, status 1, vehicle
        // 2, partner 3.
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
            // The handler runs for whichever row is current, so it checks the key first. Writing a
            // null QChar back through the reference drops the character, and no cell editor opens.
            if (vle.key(vle.row()) == QStringLiteral("vehicle"))
                key = QChar();
        };
        // Records the current row's key, so a click must have moved the current row before the
        // handler runs.
        vle.onEditButtonClick = [this] { picked.push_back(vle.key(vle.row())); };
        // Activation comes before setFocus because keyboard focus only takes effect in an active
        // window.
        showActive(vle);
        vle.setFocus();
    }
    // Null while no cell is being edited, which the tests use to tell whether typing was accepted.
    QWidget *editor() const { return vle.indexWidget(vle.currentIndex()); }
    // The rectangle is in viewport coordinates, so clicks on it go to vle.viewport(), not to vle.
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
    // The first character goes to the list itself and opens the cell editor; the rest goes to that
    // editor, so "0" and then "5/č" must give "05/č".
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
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it.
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
        // Four pixels in from the right edge of the value cell, where the button is.
        QTest::mouseClick(vle.viewport(), Qt::LeftButton, {},
                          QPoint(r.right() - 4, r.center().y()));
    }
    // The number row has no button.
    const QRect r = valueCell(0);
    QTest::mouseClick(vle.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    // A click handled on row 0 would add "number" as a third entry.
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("vehicle"), QStringLiteral("partner")}));
}

// Tab walks down the values and leaves the editor after the last one, Shift+Tab up and out
// before the first, also from a cell being typed into, whose text goes in first; the keys of the
// window's focus chain then go on as for any other control.
TEST(ValueListTab, WalksTheValuesAndLeavesAtEitherEnd)
{
    // The form owns its children, and their creation order gives the focus chain: before, vle,
    // after.
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QPushButton(QStringLiteral("Pre"), &form);
    auto *vle = new TValueListEditor(&form);
    auto *after = new QPushButton(QStringLiteral("Posle"), &form);
    // The list type is spelled out because the three pointer types differ and auto could not
    // deduce a common one.
    for (auto *w : std::initializer_list<QWidget *>{before, vle, after})
        layout->addWidget(w);
    for (const char *key : {"number", "status", "partner"})
        vle->insertRow(QString::fromLatin1(key));
    showActive(form);
    vle->setFocus();
    vle->setRow(0);

    QTest::keyClick(vle, Qt::Key_Tab);
    EXPECT_EQ(vle->row(), 1);
    EXPECT_EQ(vle->currentIndex().column(), 1);
    QTest::keyClick(vle, Qt::Key_Tab);
    EXPECT_EQ(vle->row(), 2);
    typeText(vle, QStringLiteral("Č"));
    QWidget *typing = vle->indexWidget(vle->currentIndex());
    ASSERT_NE(typing, nullptr);
    typeText(typing, QStringLiteral("elik"));
    QTest::keyClick(typing, Qt::Key_Tab);
    // Runs what the Tab left queued before focus, value and closed editor are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), after) << "out after the last value";
    EXPECT_EQ(vle->values(QStringLiteral("partner")), QStringLiteral("Čelik"));
    EXPECT_EQ(vle->indexWidget(vle->currentIndex()), nullptr);

    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), vle);
    EXPECT_EQ(vle->row(), 2) << "back on the value left";
    // Two steps go from row 2 to 1 to 0 with focus kept; only the third leaves.
    QTest::keyClick(vle, Qt::Key_Backtab);
    QTest::keyClick(vle, Qt::Key_Backtab);
    EXPECT_EQ(vle->row(), 0);
    EXPECT_EQ(QApplication::focusWidget(), vle);
    QTest::keyClick(vle, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before) << "out before the first value";
}

TEST(StatusBar, PanelsKeepTheirWidths)
{
    TStatusBar bar;
    const int first = bar.addPanel(120, QStringLiteral("Učitano: 3"));
    const int rest = bar.addPanel(0);
    bar.resize(600, 24);
    bar.show();
    // Gives the layout time to set the label widths measured below.
    QTest::qWait(10);
    bar.setPanelText(rest, QStringLiteral("Spremno"));
    EXPECT_EQ(bar.panelCount(), 2);
    EXPECT_EQ(bar.panelText(first), QStringLiteral("Učitano: 3"));
    EXPECT_EQ(bar.panelText(rest), QStringLiteral("Spremno"));
    const auto labels = bar.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->width(), 120);
    // Width 0 marks the panel that takes the remaining space: about 600 - 120 = 480, so 300 leaves
    // room for margins and spacing.
    EXPECT_GT(labels[1]->width(), 300);
}
