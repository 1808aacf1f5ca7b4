#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace widgets {
namespace {

IMessageDialogs *installed = nullptr;

MsgResult qtMessageBox(MsgType type, const std::string &text, MsgButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    switch (type) {
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QStringLiteral("Upozorenje")); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QStringLiteral("Greška")); break;
    case MsgType::Information: box.setIcon(QMessageBox::Information); box.setWindowTitle(QStringLiteral("Obaveštenje")); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QStringLiteral("Potvrda")); break;
    }
    QPushButton *ok = nullptr, *yes = nullptr, *no = nullptr, *cancel = nullptr;
    if (buttons == MsgButtons::OK) {
        ok = box.addButton(QStringLiteral("U redu"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
    } else {
        yes = box.addButton(QStringLiteral("Da"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
        if (buttons == MsgButtons::YesNoCancel)
            cancel = box.addButton(QStringLiteral("Otkaži"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel ? cancel : no);
    }
    box.exec();
    const auto *clicked = box.clickedButton();
    if (clicked == yes && yes)
        return MsgResult::Yes;
    if (clicked == no && no)
        return MsgResult::No;
    if (clicked == cancel && cancel)
        return MsgResult::Cancel;
    return buttons == MsgButtons::OK ? MsgResult::OK : MsgResult::Cancel;
}

} // namespace

IMessageDialogs::~IMessageDialogs() = default;

MsgResult MessageDlg(const std::string &text, MsgType type, MsgButtons buttons)
{
    return installed ? installed->show(type, text, buttons) : qtMessageBox(type, text, buttons);
}

IMessageDialogs *setMessageDialogs(IMessageDialogs *dialogs)
{
    IMessageDialogs *previous = installed;
    installed = dialogs;
    return previous;
}

ScriptedMessageDialogs::ScriptedMessageDialogs() : previous_(setMessageDialogs(this)) {}

ScriptedMessageDialogs::~ScriptedMessageDialogs() { setMessageDialogs(previous_); }

MsgResult ScriptedMessageDialogs::show(MsgType type, const std::string &text, MsgButtons buttons)
{
    shown.push_back({type, text, buttons});
    if (answers_.empty()) {
        ++unexpected;
        return buttons == MsgButtons::OK ? MsgResult::OK
               : buttons == MsgButtons::YesNo ? MsgResult::No
                                              : MsgResult::Cancel;
    }
    const MsgResult r = answers_.front();
    answers_.pop_front();
    return r;
}

} // namespace widgets
