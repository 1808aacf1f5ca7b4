/*
 * Shows message boxes with the application's own captions and lets another object answer in their
 * place. MessageDlg is the entry point: it asks the installed IMessageDialogs if there is one, and
 * otherwise builds a QMessageBox, runs it modally and maps the clicked button to a MsgResult.
 * ScriptedMessageDialogs is such a replacement: it installs itself for its lifetime, records what
 * was asked and answers from a queue. The caption table also serves button boxes of other dialogs.
 */
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace widgets {
namespace {

// Not owned: whoever installs a replacement must remove it before destroying it. Null means real
// message boxes.
IMessageDialogs *installed = nullptr;

// The console's captions and names of the standard buttons.
struct Caption {
    QDialogButtonBox::StandardButton button;
    const char *text;
    const char *name;
};
// The texts are UTF-8 and the ampersand marks the mnemonic letter; a standard button missing here
// gets an empty caption from captionOf.
const Caption kCaptions[] = {
    {QDialogButtonBox::Ok, "&U redu", "OKButton"},
    {QDialogButtonBox::Cancel, "&Otkaži", "CancelButton"},
    {QDialogButtonBox::Close, "&Zatvori", "CloseButton"},
    {QDialogButtonBox::Apply, "&Primeni", "ApplyButton"},
    {QDialogButtonBox::Yes, "&Da", "YesButton"},
    {QDialogButtonBox::No, "&Ne", "NoButton"},
};

// Takes an int because QMessageBox and QDialogButtonBox declare separate StandardButton enums
// whose values agree, so one table serves both.
QString captionOf(int button)
{
    for (const Caption &c : kCaptions)
        if (c.button == button)
            return QString::fromUtf8(c.text);
    return {};
}

MsgResult qtMessageBox(MsgType type, const std::string &text, MsgButtons buttons,
                       MsgDefault defaultButton)
{
    const std::unique_ptr<QMessageBox> box =
        CreateMessageDialog(text, type, buttons, defaultButton);
    box->exec();
    switch (box->standardButton(box->clickedButton())) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    // The OK button lands here too; with other button sets, anything unrecognised counts as
    // Cancel.
    default: return buttons == MsgButtons::OK ? MsgResult::OK : MsgResult::Cancel;
    }
}

} // namespace

IMessageDialogs::~IMessageDialogs() = default;

std::unique_ptr<QMessageBox> CreateMessageDialog(const std::string &text, MsgType type,
                                                 MsgButtons buttons, MsgDefault defaultButton)
{
    // Used only when the box has Yes and No; every default other than No selects Yes.
    const QMessageBox::StandardButton yesOrNo =
        defaultButton == MsgDefault::No ? QMessageBox::No : QMessageBox::Yes;
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setText(QString::fromStdString(text));
    switch (type) {
    case MsgType::Warning:
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Upozorenje"));
        break;
    case MsgType::Error:
        box->setIcon(QMessageBox::Critical);
        box->setWindowTitle(QStringLiteral("Greška"));
        break;
    case MsgType::Information:
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("Obaveštenje"));
        break;
    case MsgType::Confirmation:
        box->setIcon(QMessageBox::Question);
        box->setWindowTitle(QStringLiteral("Potvrda"));
        break;
    }
    switch (buttons) {
    case MsgButtons::OK:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        // Escape or closing the window counts as this button, so every set names one explicitly.
        box->setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(yesOrNo);
        box->setEscapeButton(QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(yesOrNo);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The buttons exist only after setStandardButtons, so the captions have to be set last.
    for (QAbstractButton *button : box->buttons())
        button->setText(captionOf(box->standardButton(button)));
    return box;
}

void SetButtonCaptions(QDialogButtonBox *box)
{
    // QDialogButtonBox::button gives null for a button the box lacks, so the whole table can be
    // tried on any box. The object name lets code find a button whatever its caption.
    for (const Caption &c : kCaptions)
        if (QPushButton *button = box->button(c.button)) {
            button->setText(QString::fromUtf8(c.text));
            button->setObjectName(QString::fromLatin1(c.name));
        }
}

MsgResult MessageDlg(const std::string &text, MsgType type, MsgButtons buttons,
                     MsgDefault defaultButton)
{
    return installed ? installed->show(type, text, buttons, defaultButton)
                     : qtMessageBox(type, text, buttons, defaultButton);
}

// Returns the previous object so that the caller can put it back; passing null brings back the
// real message boxes.
IMessageDialogs *setMessageDialogs(IMessageDialogs *dialogs)
{
    IMessageDialogs *previous = installed;
    installed = dialogs;
    return previous;
}

// Instances nest like a stack: if B is created after A, destroying B reinstates A, and destroying
// A reinstates what was there before. They must therefore be destroyed in reverse order.
ScriptedMessageDialogs::ScriptedMessageDialogs() : previous_(setMessageDialogs(this)) {}

ScriptedMessageDialogs::~ScriptedMessageDialogs() { setMessageDialogs(previous_); }

MsgResult ScriptedMessageDialogs::show(MsgType type, const std::string &text, MsgButtons buttons,
                                       MsgDefault defaultButton)
{
    // Recorded before an answer is looked for, so unexpected questions appear in the list too.
    shown.push_back({type, text, buttons, defaultButton});
    if (answers_.empty()) {
        ++unexpected;
        // With no answer queued, the reply is the one that Escape would give in the real box.
        return buttons == MsgButtons::OK      ? MsgResult::OK
               : buttons == MsgButtons::YesNo ? MsgResult::No
                                              : MsgResult::Cancel;
    }
    // Answers are used in the order they were queued and are not checked against the buttons
    // offered.
    const MsgResult r = answers_.front();
    answers_.pop_front();
    return r;
}

} // namespace widgets
