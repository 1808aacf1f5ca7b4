// What makes the widgets look and behave like the desktop's: the navigator's glyphs drawn at
// the device's pixel ratio in the ink of the palette, read-only fields that look read-only and
// follow palette changes, message boxes and button boxes with the console's captions, and
// windows that remember their geometry and never start larger than the screen.

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ReadOnlyLook.h"
#include "widgets/WindowGeometry.h"

using namespace widgets;

namespace {

// The glyph test goes through this list, and its failure messages give the enumerator's number,
// since the checks are the same for each button.
constexpr NavButton kAllButtons[] = {
    NavButton::First,  NavButton::Prior, NavButton::Next, NavButton::Last,   NavButton::Insert,
    NavButton::Delete, NavButton::Edit,  NavButton::Post, NavButton::Cancel, NavButton::Refresh};

// Of the pixels a glyph covers, the share covered only in part: the soft rim of its lines. A
// glyph drawn for the device keeps a rim of a device pixel or less; one drawn small and
// enlarged smoothly has a rim as wide as a logical pixel, or wider.
double softness(const QPixmap &pixmap)
{
    // In this format each pixel carries its own alpha and a colour not multiplied by it, so the
    // alpha can be read and compared directly.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0, partly = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            covered += alpha > 0 ? 1 : 0;
            partly += alpha > 0 && alpha < 255 ? 1 : 0;
        }
    // For example, 40 covered pixels of which 10 are partly covered give 0.25. An empty pixmap
    // gives 1, the worst value, instead of a division by zero, so a blank glyph does not pass for
    // a sharp one.
    return covered > 0 ? static_cast<double>(partly) / covered : 1;
}

// The blocks of 2 by 2 device pixels that are not of one colour: detail finer than a logical
// pixel, which a glyph enlarged pixel by pixel does not have.
int finerThanALogicalPixel(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int blocks = 0;
    // Steps of two keep the blocks from overlapping, and the +1 in the bounds leaves out an odd
    // last row or column. A pixmap of 32 by 32 has 256 blocks.
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            // The comparisons bind tighter than the conditional, so a block adds one when any of
            // its other three pixels differs from the top left one, however many do.
            blocks += p != image.pixel(x + 1, y) || p != image.pixel(x, y + 1) ||
                              p != image.pixel(x + 1, y + 1)
                          ? 1
                          : 0;
        }
    return blocks;
}

TEST(NavigatorGlyphs, AreDrawnAtTheDevicePixelRatio)
{
    TDBNavigator navigator;
    for (const NavButton which : kAllButtons) {
        const QIcon icon = navigator.button(which)->icon();
        // The same icon is asked for 16 by 16 logical pixels twice, at ratio 1 and at ratio 2. The
        // second must have 32 by 32 device pixels and still measure 16 by 16 in logical ones.
        const QPixmap single = icon.pixmap(QSize(16, 16), 1.0);
        const QPixmap twice = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(twice.size(), QSize(32, 32)) << static_cast<int>(which);
        EXPECT_EQ(twice.deviceIndependentSize(), QSizeF(16, 16)) << static_cast<int>(which);
        // The two measures catch different shortcuts. Smooth enlargement widens the soft rim and
        // raises the softness; enlargement pixel by pixel leaves the softness the same, but makes
        // each 2 by 2 block one colour, so the next check would count 0.
        EXPECT_LE(softness(twice), softness(single)) << static_cast<int>(which);
        EXPECT_GT(finerThanALogicalPixel(twice), 0) << static_cast<int>(which);
    }
}

TEST(NavigatorGlyphs, FollowTheInkOfAChangedPalette)
{
    QWidget window;
    auto *navigator = new TDBNavigator(&window);
    // A dark theme reaches the navigator through its window.
    QPalette dark = window.palette();
    // The two groups get different inks so that the checks can tell the enabled glyph from the
    // disabled one.
    dark.setColor(QPalette::Active, QPalette::ButtonText, QColor(250, 250, 0));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 120, 250));
    window.setPalette(dark);

    // The icon is fetched after the palette change, since the button must by then carry glyphs
    // drawn in the new ink.
    const QIcon insert = navigator->button(NavButton::Insert)->icon();
    // The middle of the plus sign.
    EXPECT_EQ(insert.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(8, 8).rgb(),
              QColor(250, 250, 0).rgb());
    EXPECT_EQ(insert.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage().pixelColor(8, 8).rgb(),
              QColor(0, 120, 250).rgb());
}

TEST(ReadOnlyLook, IsTheButtonFaceAndFollowsPaletteChangesUntilTakenAway)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    // Kept for the last check, which has to show that the colour the edit returns to is not simply
    // the one it began with.
    const QColor ownBase = edit->palette().color(QPalette::Base);
    SetReadOnlyLook(edit, true);
    EXPECT_TRUE(HasReadOnlyLook(edit));
    EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));

    QPalette dark = window.palette();
    // Each colour group is set and checked, because a look applied to the active group alone would
    // show the wrong colour in an inactive window or a disabled edit. Button and Base differ, so a
    // match with 45, 45, 48 can only come from the button face.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Button, QColor(45, 45, 48));
        dark.setColor(group, QPalette::Base, QColor(20, 20, 20));
    }
    window.setPalette(dark);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(edit->palette().color(group, QPalette::Base), QColor(45, 45, 48)) << group;

    // A theme of the whole application, as a dark or high-contrast one switched on while the
    // console runs.
    const QPalette before = QApplication::palette();
    QPalette contrast = before;
    contrast.setColor(QPalette::Button, Qt::black);
    contrast.setColor(QPalette::Base, Qt::white);
    // The first application palette is in place before the widgets are made and shown. The second
    // one, set below, is then a change that reaches living widgets, which is the case under test.
    QApplication::setPalette(contrast);
    QWidget shown;
    auto *plain = new QLineEdit(&shown);
    SetReadOnlyLook(plain, true);
    auto *navigator = new TDBNavigator(&shown);
    shown.show();
    contrast.setColor(QPalette::Button, QColor(0, 0, 90));
    contrast.setColor(QPalette::ButtonText, QColor(255, 255, 0));
    QApplication::setPalette(contrast);
    // Lets the event loop deliver what the palette change has queued before the colours are read.
    widget_tests::runIdle();
    EXPECT_EQ(plain->palette().color(QPalette::Base), QColor(0, 0, 90));
    EXPECT_EQ(navigator->button(NavButton::Insert)
                  ->icon()
                  .pixmap(QSize(16, 16), 1.0)
                  .toImage()
                  .pixelColor(8, 8)
                  .rgb(),
              QColor(255, 255, 0).rgb());
    // The application's palette is shared by the tests of this process, so it has to be put back.
    // The checks above are EXPECTs, which do not return early, so this line is reached even when
    // one of them fails.
    QApplication::setPalette(before);

    // The edit still belongs to the first window, whose palette sets its own Base. Taking the look
    // away must let that colour through again: 20, 20, 20, and neither the button face nor the
    // colour from before the window's change.
    SetReadOnlyLook(edit, false);
    EXPECT_FALSE(HasReadOnlyLook(edit));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(20, 20, 20)) << "the window's own";
    EXPECT_NE(ownBase, QColor(20, 20, 20));
}

// Adds nothing to the vehicle table; it only gives these tests a suite name of their own.
class DataEditLook : public widget_tests::VehicleTable {};

TEST_F(DataEditLook, DataEditsLookReadOnlyExactlyWhileTheyTakeNoTyping)
{
    // These controls have no parent and live on the stack, so they are gone before the fixture's
    // source that they are bound to.
    TDBEdit number;
    number.setDataSource(&source);
    number.setDataField("registrationnumber");
    TDBText area;
    area.setDataSource(&source);
    area.setDataField("registrationarea");
    EXPECT_TRUE(HasReadOnlyLook(&area));
    EXPECT_FALSE(HasReadOnlyLook(&number));

    // Read-only set on the edit itself shows at once in both directions, unlike the same setting
    // on the field below, for which the test moves to another row before it looks.
    number.setReadOnly(true);
    EXPECT_TRUE(HasReadOnlyLook(&number));
    number.setReadOnly(false);
    EXPECT_FALSE(HasReadOnlyLook(&number));

    // A field made read-only is shown so from the next row on.
    query.fieldByName("registrationnumber").setReadOnly(true);
    query.next();
    EXPECT_TRUE(HasReadOnlyLook(&number));
    // The change back needs a move as well. The table has three rows, so this second next() still
    // has a row to go to.
    query.fieldByName("registrationnumber").setReadOnly(false);
    query.next();
    EXPECT_FALSE(HasReadOnlyLook(&number));
}

// One set of buttons with what it should show. The captions include the ampersand that marks the
// accelerator key, and the enter and esc members name the expected buttons by caption.
struct MessageButtons {
    const char *name;
    MsgButtons buttons;
    MsgDefault defaultButton;
    QStringList captions;
    QString enter; // the default button
    QString esc;   // the escape button
};

void PrintTo(const MessageButtons &c, std::ostream *os) { *os << c.name; }

class MessageDialogButtons : public ::testing::TestWithParam<MessageButtons> {};

TEST_P(MessageDialogButtons, CarryTheirAcceleratorsAndAnswerEnterAndEsc)
{
    const MessageButtons &c = GetParam();
    // The box is created but not run, so its buttons can be read without a modal loop waiting for
    // an answer.
    const auto box = CreateMessageDialog("Da li ste sigurni?", MsgType::Confirmation, c.buttons,
                                         c.defaultButton);
    QStringList captions;
    for (const QAbstractButton *button : box->buttons())
        captions << button->text();
    // Both lists are sorted because only the set of captions is checked, not the order in which
    // the box holds its buttons.
    captions.sort();
    QStringList expected = c.captions;
    expected.sort();
    EXPECT_EQ(captions, expected);
    // The pointer is checked with ASSERT because the next line reads the button's text through it;
    // the escape button below is treated the same way.
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), c.enter);
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), c.esc);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Potvrda"));
}

// A lone OK button answers both keys. YesNo and YesNoDefaultNo differ only in what Enter presses,
// while Esc means "&Ne" in both. Once there is a Cancel button, Esc goes to that one and no longer
// to "&Ne".
INSTANTIATE_TEST_SUITE_P(
    EveryButtonSet, MessageDialogButtons,
    ::testing::Values(MessageButtons{"OK",
                                     MsgButtons::OK,
                                     MsgDefault::Usual,
                                     {QStringLiteral("&U redu")},
                                     QStringLiteral("&U redu"),
                                     QStringLiteral("&U redu")},
                      MessageButtons{"YesNo",
                                     MsgButtons::YesNo,
                                     MsgDefault::Usual,
                                     {QStringLiteral("&Da"), QStringLiteral("&Ne")},
                                     QStringLiteral("&Da"),
                                     QStringLiteral("&Ne")},
                      // A destructive question: Enter alone destroys nothing.
                      MessageButtons{"YesNoDefaultNo",
                                     MsgButtons::YesNo,
                                     MsgDefault::No,
                                     {QStringLiteral("&Da"), QStringLiteral("&Ne")},
                                     QStringLiteral("&Ne"),
                                     QStringLiteral("&Ne")},
                      MessageButtons{
                          "YesNoCancel",
                          MsgButtons::YesNoCancel,
                          MsgDefault::Usual,
                          {QStringLiteral("&Da"), QStringLiteral("&Ne"), QStringLiteral("&Otkaži")},
                          QStringLiteral("&Da"),
                          QStringLiteral("&Otkaži")}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(ButtonBoxCaptions, StandardButtonsGetTheConsolesCaptionsAndNames)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close |
                         QDialogButtonBox::Apply | QDialogButtonBox::Yes | QDialogButtonBox::No);
    // Changes the existing buttons in place: the text is what the user sees, and the object name
    // is what code can find the button by.
    SetButtonCaptions(&box);
    const struct {
        QDialogButtonBox::StandardButton button;
        const char *caption;
        const char *name;
    } expected[] = {
        {QDialogButtonBox::Ok, "&U redu", "OKButton"},
        {QDialogButtonBox::Cancel, "&Otkaži", "CancelButton"},
        {QDialogButtonBox::Close, "&Zatvori", "CloseButton"},
        {QDialogButtonBox::Apply, "&Primeni", "ApplyButton"},
        {QDialogButtonBox::Yes, "&Da", "YesButton"},
        {QDialogButtonBox::No, "&Ne", "NoButton"},
    };
    for (const auto &e : expected) {
        // The captions hold letters outside ASCII, such as the ž in "&Otkaži", and must be read as
        // UTF-8; the object names are plain ASCII.
        EXPECT_EQ(box.button(e.button)->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(box.button(e.button)->objectName(), QString::fromLatin1(e.name));
    }
}

TEST(FitToArea, KeepsAWindowInsideTheAreaAndNoLargerThanIt)
{
    const QRect laptop(0, 0, 1366, 728);
    // This area does not begin at zero, so a function that clamps to 0 instead of to the area's
    // own left edge fails the cases that use it.
    const QRect second(1366, 0, 910, 485); // a second screen at 150 %
    const struct {
        const char *what;
        QRect wanted;
        QSize minimum;
        QRect area;
        QRect fitted;
    } cases[] = {
        {"fits as it is", {100, 50, 640, 480}, {200, 100}, laptop, {100, 50, 640, 480}},
        {"larger than the area", {0, 0, 900, 1000}, {200, 100}, laptop, {0, 0, 900, 728}},
        {"off the right and the bottom",
         {1000, 600, 640, 480},
         {200, 100},
         laptop,
         {726, 248, 640, 480}},
        {"off the left and the top", {-300, -20, 640, 480}, {200, 100}, laptop, {0, 0, 640, 480}},
        {"smaller than its minimum", {10, 10, 100, 80}, {300, 200}, laptop, {10, 10, 300, 200}},
        {"minimum larger than the area",
         {0, 0, 800, 600},
         {1000, 700},
         second,
         {1366, 0, 910, 485}},
        {"on the other screen", {1200, 0, 900, 1000}, {200, 100}, second, {1366, 0, 900, 485}},
    };
    // The size is settled before the position. Off the right and the bottom, a window of 640 by
    // 480 moves to x = 1366 - 640 = 726 and y = 728 - 480 = 248. A size below the minimum is
    // raised to it, 100 by 80 becoming 300 by 200, but the area has the last word: a minimum of
    // 1000 by 700 still ends as 910 by 485.
    for (const auto &c : cases)
        EXPECT_EQ(FitToArea(c.wanted, c.minimum, c.area), c.fitted) << c.what;
}

// A settings file of its own, installed for the test's windows.
class RememberedGeometry : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the settings can be handed over here.
    // The destructor puts the previous ones back before the members go, so the widgets are not
    // left with a pointer to a destroyed object.
    RememberedGeometry() { previous_ = setGeometrySettings(&settings); }
    ~RememberedGeometry() override { setGeometrySettings(previous_); }

    // The folder must be declared before the settings: their file path is taken from it, and
    // members are destroyed in reverse order, so the settings write their file while the folder
    // still exists.
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("korvel-console.ini")), QSettings::IniFormat};

private:
    QSettings *previous_ = nullptr;
};

QRect screenArea(const QWidget &window)
{
    // A widget's geometry does not include its frame, so room for the frame is taken off the
    // screen's available area.
    return window.screen()->availableGeometry().marginsRemoved(WindowFrameAllowance);
}

TEST_F(RememberedGeometry, AWindowTakesItsPreferredSizeThenWhereItWasLeft)
{
    {
        // The inner block ends this window before the next one is made, so the second can learn
        // the place only from the settings. Nothing is stored yet for "Probe", so the preferred
        // size applies here.
        QWidget window;
        RememberGeometry(&window, QStringLiteral("Probe"), QSize(300, 200));
        EXPECT_EQ(window.size(), QSize(300, 200));
        window.show();
        window.setGeometry(40, 50, 420, 310);
        // Closing is what stores the geometry, under "windows/" and the window's key.
        window.close();
    }
    EXPECT_TRUE(settings.contains(QStringLiteral("windows/Probe")));
    QWidget again;
    RememberGeometry(&again, QStringLiteral("Probe"), QSize(300, 200));
    // The stored geometry wins over the preferred 300 by 200 and is in place before the window is
    // shown.
    EXPECT_EQ(again.geometry(), QRect(40, 50, 420, 310));
}

TEST_F(RememberedGeometry, AWindowNeverStartsLargerThanItsScreen)
{
    QWidget preview;
    // The preferred size is limited too, not only a stored one. On a screen with room for 900 by
    // 1000 the checks hold without any cutting.
    RememberGeometry(&preview, QStringLiteral("Large"), QSize(900, 1000));
    const QRect area = screenArea(preview);
    EXPECT_LE(preview.width(), area.width());
    EXPECT_LE(preview.height(), area.height());

    // Left larger than the screen it comes back to (say, on a larger monitor).
    {
        QWidget window;
        RememberGeometry(&window, QStringLiteral("Moved"), QSize(300, 200));
        window.show();
        // Starts 100 pixels inside the bottom right corner and is 300 wider and 200 higher than
        // the area, so both the size and the position must be corrected when it comes back.
        window.setGeometry(area.right() - 100, area.bottom() - 100, area.width() + 300,
                           area.height() + 200);
        window.close();
    }
    QWidget again;
    RememberGeometry(&again, QStringLiteral("Moved"), QSize(300, 200));
    EXPECT_TRUE(area.contains(again.geometry()))
        << again.geometry().x() << "," << again.geometry().y();
}

TEST_F(RememberedGeometry, ASplitterKeepsItsDivision)
{
    QList<int> left;
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *splitter = new QSplitter(&window);
        layout->addWidget(splitter);
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        RememberSplitter(splitter, QStringLiteral("Split"));
        window.resize(600, 300);
        window.show();
        splitter->setSizes({150, 450});
        // The sizes are read back instead of taking 150 and 450 as they stand, because the
        // layout's margins and the splitter's handle use part of the 600 pixels.
        left = splitter->sizes();
        window.close();
    }
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *splitter = new QSplitter(&window);
    layout->addWidget(splitter);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    // An even division to start from, so that a match at the end can come only from the stored
    // one. The window gets the same 600 by 300 as before, as the sizes in pixels depend on its
    // width.
    splitter->setSizes({300, 300});
    RememberSplitter(splitter, QStringLiteral("Split"));
    window.resize(600, 300);
    window.show();
    EXPECT_EQ(splitter->sizes(), left);
}

// A grid's columns keep the widths the user gave them: stored by field as the grid is hidden and
// given again to a grid of the same key; a column that was never given one keeps the grid's
// default, and what the file holds of columns no longer there, or garbled, is left aside.
TEST_F(RememberedGeometry, AGridKeepsTheWidthsItsUserGaveItsColumns)
{
    // Builds the same grid in each window passed in. The columns are added before
    // RememberColumnWidths, which finds them by field name, and the second is given no width on
    // purpose.
    const auto grid = [](QWidget &window) {
        auto *layout = new QVBoxLayout(&window);
        auto *g = new TDBGrid(&window);
        layout->addWidget(g);
        g->addColumn("number", 60);
        g->addColumn("transporterranddate");
        g->addColumn("transportrelation", 140);
        RememberColumnWidths(g, QStringLiteral("Errands"));
        window.resize(600, 300);
        window.show();
        return g;
    };
    {
        QWidget window;
        TDBGrid *g = grid(window);
        // Stands in for the user dragging the edge of the first column from 60 to 95.
        g->horizontalHeader()->resizeSection(0, 95);
        window.close();
    }
    // The third column is stored with the 140 it was added with, although nobody resized it. The
    // second has no width of its own and is left out, so that it goes on following the grid's
    // default.
    EXPECT_EQ(settings.value(QStringLiteral("windows/Errands")).toString(),
              QStringLiteral("number=95;transportrelation=140"));
    QWidget window;
    TDBGrid *again = grid(window);
    EXPECT_EQ(again->columnWidth(0), 95);
    EXPECT_EQ(again->columnWidth(1), again->horizontalHeader()->defaultSectionSize());
    EXPECT_EQ(again->columnWidth(2), 140);
    // Hiding a grid stores its widths, so this window is closed before the entry is overwritten;
    // closed later, it would replace the text set below.
    window.close();

    // One entry names a column the grid does not have and one has a width that is not a number.
    // Neither may stop the reading: "number" falls back to the 60 it was added with, and the 77
    // that comes after them still applies.
    settings.setValue(QStringLiteral("windows/Errands"),
                      QStringLiteral("gone=50;number=x;transportrelation=77"));
    QWidget third;
    TDBGrid *read = grid(third);
    EXPECT_EQ(read->columnWidth(0), 60);
    EXPECT_EQ(read->columnWidth(2), 77);
}

} // namespace
