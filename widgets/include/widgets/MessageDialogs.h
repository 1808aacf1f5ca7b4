#pragma once
// Message boxes and confirmations with Serbian captions. Every one goes through one seam, so
// that tests can answer them and see what was asked.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "widgets/widgets_export.h"

class QDialogButtonBox;
class QMessageBox;

namespace widgets {

enum class MsgType { Warning, Error, Information, Confirmation };
enum class MsgButtons { OK, YesNo, YesNoCancel };
enum class MsgResult { OK, Yes, No, Cancel };

// The button that Enter presses: OK, or Yes in a question; No in a question whose Yes destroys
// something or that guards against a mistake, so that Enter alone does no harm.
enum class MsgDefault { Usual, No };

class WIDGETS_EXPORT IMessageDialogs {
public:
    virtual ~IMessageDialogs();
    virtual MsgResult show(MsgType type, const std::string &text, MsgButtons buttons,
                           MsgDefault defaultButton) = 0;
};

// The message box that MessageDlg shows, not yet shown: the type's icon and caption, and the
// buttons "&U redu", or "&Da" and "&Ne" (and "&Otkaži"); Enter presses OK or Yes (No when that
// is the default asked for), Esc presses OK, No or Cancel.
WIDGETS_EXPORT std::unique_ptr<QMessageBox>
CreateMessageDialog(const std::string &text, MsgType type, MsgButtons buttons,
                    MsgDefault defaultButton = MsgDefault::Usual);

// Gives the standard buttons of a dialog's button box the console's captions, each with its
// accelerator ("&U redu", "&Otkaži", "&Zatvori", "&Primeni", "&Da", "&Ne"), and the names
// OKButton, CancelButton, CloseButton, ApplyButton, YesButton and NoButton.
WIDGETS_EXPORT void SetButtonCaptions(QDialogButtonBox *box);

// Shows a modal message box (Qt's, unless a test installed its own seam) and answers the button.
WIDGETS_EXPORT MsgResult MessageDlg(const std::string &text, MsgType type, MsgButtons buttons,
                                    MsgDefault defaultButton = MsgDefault::Usual);
// The question before a deletion or anything else that cannot be undone: Yes and No, No the
// default button. True when the user answered Yes.
inline bool ConfirmDestructive(const std::string &text)
{
    return MessageDlg(text, MsgType::Confirmation, MsgButtons::YesNo, MsgDefault::No) ==
           MsgResult::Yes;
}
inline void ShowWarning(const std::string &text)
{
    MessageDlg(text, MsgType::Warning, MsgButtons::OK);
}
inline void ShowError(const std::string &text) { MessageDlg(text, MsgType::Error, MsgButtons::OK); }
inline void ShowInformation(const std::string &text)
{
    MessageDlg(text, MsgType::Information, MsgButtons::OK);
}

// Installs a seam (nullptr: back to Qt's message boxes); answers the one installed before.
WIDGETS_EXPORT IMessageDialogs *setMessageDialogs(IMessageDialogs *dialogs);

// A seam for tests: answers from a script and keeps what was shown. Installs itself for its
// lifetime. A box with no scripted answer left gets OK, or Cancel/No when OK is not offered,
// and is counted as unexpected.
class WIDGETS_EXPORT ScriptedMessageDialogs : public IMessageDialogs {
public:
    struct Shown {
        MsgType type;
        std::string text;
        MsgButtons buttons;
        MsgDefault defaultButton;
    };
    ScriptedMessageDialogs();
    ~ScriptedMessageDialogs() override;
    ScriptedMessageDialogs(const ScriptedMessageDialogs &) = delete;
    ScriptedMessageDialogs &operator=(const ScriptedMessageDialogs &) = delete;

    void answer(MsgResult result) { answers_.push_back(result); }
    MsgResult show(MsgType type, const std::string &text, MsgButtons buttons,
                   MsgDefault defaultButton) override;

    std::vector<Shown> shown;
    int unexpected = 0;

private:
    std::deque<MsgResult> answers_;
    IMessageDialogs *previous_;
};

} // namespace widgets
