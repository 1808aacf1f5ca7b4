// The keys of a picked field: F4 and Alt+Down open the picker, Delete and Backspace clear the
// pick, every other key goes on to the control; an error of either command is shown, not
// thrown out of the event.

#include <stdexcept>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "widgets/MessageDialogs.h"
#include "widgets/PickKeys.h"

using namespace widgets;

TEST(PickKeys, OnlyF4AndAltDownAreTheDropDownKeys)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool dropDown;
    } cases[] = {
        {Qt::Key_F4, Qt::NoModifier, true},
        {Qt::Key_Down, Qt::AltModifier, true},
        {Qt::Key_Down, Qt::AltModifier | Qt::KeypadModifier, true},
        {Qt::Key_F4, Qt::AltModifier, false}, // closes the window
        {Qt::Key_F4, Qt::ControlModifier, false},
        {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_Up, Qt::AltModifier, false},
        {Qt::Key_F2, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(isDropDownKey(&event), c.dropDown) << c.key << " " << c.modifiers.toInt();
    }
}

TEST(PickKeys, FieldAndButtonOpenAndClearAndLetOtherKeysThrough)
{
    QLineEdit field;
    QPushButton button;
    int opened = 0;
    int cleared = 0;
    SetPickKeys(
        {&field, &button}, [&opened] { ++opened; }, [&cleared] { ++cleared; });
    QTest::keyClick(&field, Qt::Key_F4);
    QTest::keyClick(&button, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(opened, 2);
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClick(&button, Qt::Key_Backspace);
    EXPECT_EQ(cleared, 2);
    // Ctrl+Delete and typing are the control's own.
    QTest::keyClick(&field, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("ab"));
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(field.text(), QStringLiteral("ab"));

    // Without a clear command, Delete edits the text.
    QLineEdit date;
    SetPickKeys({&date}, [&opened] { ++opened; });
    date.setText(QStringLiteral("05.03.2024"));
    date.setCursorPosition(0);
    QTest::keyClick(&date, Qt::Key_Delete);
    EXPECT_EQ(date.text(), QStringLiteral("5.03.2024"));

    ScriptedMessageDialogs dialogs;
    dialogs.answer(MsgResult::OK);
    QLineEdit failing;
    SetPickKeys({&failing}, [] { throw std::runtime_error("Izbor nije uspeo."); });
    QTest::keyClick(&failing, Qt::Key_F4);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
    EXPECT_EQ(dialogs.shown[0].text, "Izbor nije uspeo.");
}
