// The errand picker's window: its layout, where it opens (maximized by the console's setting
// "GetWindow"), OK on a list without rows, and the list's double click and Enter that accept a
// row instead of opening the editor.

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include "RegisterTestSupport.h"
#include "host/DBIniFile.h"
#include "register/GetTransportErrandUnit.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "widgets/DBGrid.h"
#include "widgets/ValueListEditor.h"

namespace register_tests {
namespace {

using transport::TGetTransportErrandForm;

// Runs the picker with `act` inside its window; answers what the picker answered.
bool pick(korvel::TTransportErrandDesc &errand,
          const std::function<void(TGetTransportErrandForm &)> &act)
{
    // Set up before TransportErrandGet, which does not return until the picker has closed.
    ModalScript script([&](QWidget &window) {
        auto *picker = dynamic_cast<TGetTransportErrandForm *>(&window);
        // A failed ASSERT leaves just this lambda, so `act` does not run on a null picker.
        ASSERT_NE(picker, nullptr)
            << "the picker's window, not " << window.metaObject()->className();
        act(*picker);
    });
    const bool picked = transport::TransportErrandGet(errand);
    // Without this check, a picker that opened no window would pass with none of the expectations
    // in `act` evaluated.
    EXPECT_TRUE(script.ran());
    return picked;
}

// Adds nothing to RegisterTest; a suite of its own lets this file choose the dialects it runs on.
class PickerTest : public RegisterTest {};

TEST_P(PickerTest, TheWindowAsItOpens)
{
    korvel::TTransportErrandDesc errand;
    const bool picked = pick(errand, [](TGetTransportErrandForm &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Izaberite putni nalog"));
        EXPECT_EQ(form.size(), QSize(720, 480));
        EXPECT_FALSE(form.isMaximized());
        const QRect screen = form.screen()->availableGeometry();
        // Compares the centres of the whole frame and of the usable screen area, allowing 4 pixels
        // in x and y together.
        EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 4)
            << "centred on the screen, within the frame's border";
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));

        // Search panel, splitter, list panel, left to right, above the bottom panel.
        ASSERT_EQ(form.Splitter->count(), 2);
        EXPECT_EQ(form.Splitter->widget(0), form.NavigatorPanel);
        EXPECT_EQ(form.Splitter->widget(1), form.ViewerPanel);
        EXPECT_EQ(form.NavigatorPanel->width(), 221);
        EXPECT_EQ(form.FNavigator->parentWidget(), form.NavigatorPanel);
        EXPECT_EQ(form.FNavigator->size(), form.NavigatorPanel->size())
            << "the frame fills its panel";
        EXPECT_EQ(form.FViewer->parentWidget(), form.ViewerPanel);
        EXPECT_EQ(form.FViewer->size(), form.ViewerPanel->size());
        // QRect::right() is the last pixel inside, x + width - 1: in a window 720 wide it is 719,
        // hence the + 1. The bottom edge below is checked the same way.
        EXPECT_EQ(form.ViewerPanel->geometry().right() + 1, form.width());

        widgets::TValueListEditor &keys = *form.FNavigator->SearchVLE;
        EXPECT_GE(keys.columnWidth(0), 94);
        // The column must be wider than this caption in the current font, so the check holds even
        // where the font needs more than the 94 pixels asked for above.
        EXPECT_GT(keys.columnWidth(0),
                  keys.fontMetrics().horizontalAdvance(QStringLiteral("Prezime disponenta")))
            << "no caption is cut";
        EXPECT_GE(keys.columnWidth(1), 40) << "the values keep a column";
        EXPECT_EQ(form.FNavigator->FindButton->width(), 62);

        EXPECT_EQ(form.BottomPanel->height(), 56);
        EXPECT_EQ(form.BottomPanel->geometry().bottom() + 1, form.height());
        EXPECT_EQ(form.Bevel->frameShape(), QFrame::HLine);
        EXPECT_LE(form.Bevel->geometry().bottom(), 8) << "the line runs across the panel's top";
        EXPECT_EQ(form.Bevel->width(), form.BottomPanel->width());
        EXPECT_EQ(form.OKButton->text(), QStringLiteral("&U redu"));
        EXPECT_TRUE(form.OKButton->isDefault());
        EXPECT_EQ(form.CancelButton->text(), QStringLiteral("&Otkaži"));
        EXPECT_LT(form.OKButton->x(), form.CancelButton->x());
        EXPECT_GE(form.CancelButton->geometry().right(), form.BottomPanel->width() - 16)
            << "at the right";

        EXPECT_EQ(form.focusWidget(), &keys) << "the focus starts in the search keys";
        // Escape cancels the dialog, so the picker must answer false.
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_FALSE(picked);
}

// One state of the console's setting and how the picker must open under it.
struct WindowSetting {
    const char *name;
    const char *stored; // the text of "GetWindow" in section "Appearance"; nullptr: no key
    bool maximized;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// WindowSetting. Without it, a failure would print the struct's raw bytes.
void PrintTo(const WindowSetting &setting, std::ostream *os) { *os << setting.name; }

// Built on RegisterFixture with its own parameter interface, because the parameter here is a
// window setting and not a dialect. SetUp therefore names the dialect itself.
class PickerWindowTest : public RegisterFixture,
                         public ::testing::WithParamInterface<WindowSetting> {
protected:
    void SetUp() override { ASSERT_TRUE(setUpDatabase(dataset::Dialect::SQLite)); }
};

TEST_P(PickerWindowTest, OpensMaximizedOnlyWhenTheConsoleSaysSo)
{
    // A null `stored` writes nothing, which tests the default for a missing key; "0" tests a key
    // that is there and says no.
    if (GetParam().stored != nullptr)
        korvel::TDBIniFile(*db).WriteString("Appearance", "GetWindow", GetParam().stored);
    korvel::TTransportErrandDesc errand;
    pick(errand, [](TGetTransportErrandForm &form) {
        EXPECT_EQ(form.isMaximized(), GetParam().maximized);
        if (GetParam().maximized) {
            // The window system maximizes the window once it is shown.
            const QRect screen = form.screen()->availableGeometry();
            // isMaximized() reports the state asked for, while the geometry follows later from the
            // window system, so this waits up to two seconds for it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry() == screen; }, 2000));
        } else {
            EXPECT_EQ(form.size(), QSize(720, 480));
        }
        form.CancelButton->click();
    });
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GetWindow, PickerWindowTest,
                         ::testing::Values(WindowSetting{"KeyAbsent", nullptr, false},
                                           WindowSetting{"Off", "0", false},
                                           WindowSetting{"On", "1", true}),
                         [](const auto &setting) { return std::string(setting.param.name); });

TEST_P(PickerTest, OkOnAnEmptyListDoesNothingAndADoubleClickAcceptsTheRow)
{
    korvel::TTransportErrandDesc errand;
    const bool picked = pick(errand, [](TGetTransportErrandForm &form) {
        // Before any search there is no open list, which is a different state from the open but
        // empty list tested next. OK must leave the window open in both.
        form.OKButton->click();
        EXPECT_TRUE(form.isVisible()) << "no list yet";
        form.FNavigator->SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("zzz"));
        form.FNavigator->FindButton->click();
        ASSERT_TRUE(errands().active());
        ASSERT_TRUE(errands().isEmpty());
        form.OKButton->click();
        EXPECT_TRUE(form.isVisible()) << "a search that found nothing";
        widgets::TDBGrid &grid = *form.FViewer->DBG;
        // The event goes to the viewport, the part of an item view that receives mouse events.
        // With no rows there is no cell to aim at, so a fixed point near the corner serves.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(form.isVisible()) << "a double click on the empty list";

        // Clearing the key removes the condition that matched nothing, so this search fills the
        // list.
        form.FNavigator->SearchVLE->setValues(QStringLiteral("number"), QString());
        form.FNavigator->FindButton->click();
        // Rows count from 0, so index 2 is the third row and must answer kNewestFirst[2]. Aiming
        // at the centre of its cell keeps the click independent of row heights.
        const QModelIndex third = grid.model()->index(2, 0);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
        EXPECT_FALSE(form.isVisible()) << "the double click accepted the row";
    });
    EXPECT_TRUE(picked);
    EXPECT_EQ(errand.TransportErrandID, kNewestFirst[2]);
}

TEST_P(PickerTest, EnterOnTraziFindsAndEnterInTheListThenAcceptsTheRow)
{
    korvel::TTransportErrandDesc errand;
    const bool picked = pick(errand, [](TGetTransportErrandForm &form) {
        form.FNavigator->FindButton->setFocus();
        // Return on the focused search button must search, although OK is the window's default
        // button.
        QTest::keyClick(form.FNavigator->FindButton, Qt::Key_Return);
        ASSERT_TRUE(errands().active());
        widgets::TDBGrid *list = form.FViewer->DBG;
        // The search moves the focus to the list, so the keyboard alone is enough to go on.
        ASSERT_EQ(QApplication::focusWidget(), list) << "the list that found errands";
        // Moves from the first row to the second, which is why the answer below is
        // kNewestFirst[1].
        QTest::keyClick(list, Qt::Key_Down);
        // The dialog's default button, not the editor of the tab's list.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(picked);
    EXPECT_EQ(errand.TransportErrandID, kNewestFirst[1]);
}

// The window behaves the same whatever the engine, and SQLite needs no configured server.
INSTANTIATE_TEST_SUITE_P(SQLite, PickerTest, ::testing::Values(dataset::Dialect::SQLite),
                         testing_support::dialectName);

} // namespace
} // namespace register_tests
