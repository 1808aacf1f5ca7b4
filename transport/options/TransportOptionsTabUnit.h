#pragma once
// The module's options page: the errand number pattern and the default errand description,
// kept in the console's settings store in the database (section "TransportErrand"). It is the
// module's page in the console's options dialog and the one page of the module's own dialog.

#include <memory>

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TransportOptionTabFrame;
}

namespace transport {

class TTransportOptionTabFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTransportOptionTabFrame(QWidget *parent = nullptr);
    ~TTransportOptionTabFrame() override;

private:
    std::unique_ptr<Ui::TransportOptionTabFrame> ui;

public:
    QGroupBox *const GeneralGB;
    QLineEdit *const TranErrNumFmtE;
    // Under the pattern: the number a new errand of today would get by it, as it is typed; and
    // what the pattern's letters mean.
    QLabel *const TranErrNumFmtNextLabel;
    QLabel *const TranErrNumFmtHelpLabel;
    QPlainTextEdit *const TranErrDescMemo;

    // Shows the stored pattern (its default when none is stored) and description. Needs the
    // data module's connection.
    void OptionsToControls();
    // The number a new errand of today would get by the pattern as typed.
    void TranErrNumFmtEChange();
    // Stores both values as they stand, changed or not, and makes the pattern the one that
    // numbering uses at once. Both keys are written or, on an error, neither.
    void ControlsToOptions();
};

// The description as the settings store keeps it: every line followed by a carriage return
// and a line feed. The memo's text has its lines joined by line feeds.
std::string StoredDescription(const QString &memoText);
// The stored description as the memo shows it, which StoredDescription turns back into the
// same text.
QString MemoDescription(const std::string &stored);

} // namespace transport
