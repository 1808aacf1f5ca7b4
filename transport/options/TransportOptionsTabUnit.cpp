/*
 * Moves two options, the errand number pattern and the default description, between the settings
 * store and the page's fields. OptionsToControls loads them, and ControlsToOptions writes them
 * back in one transaction before handing the pattern to the data module. In between, each change
 * of the pattern field recomputes the preview of the next number. StoredDescription and
 * MemoDescription convert the line breaks and must stay inverses, or a description would change
 * merely by being loaded and saved.
 */
#include "options/TransportOptionsTabUnit.h"

#include <exception>

#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "data/TransportDMUnit.h"
#include "data/TransportOptionKeys.h"
#include "dataset/Connection.h"
#include "dataset/DateTime.h"
#include "host/DBIniFile.h"
#include "ui_TransportOptionsTabUnit.h"

namespace transport {
namespace {

std::unique_ptr<Ui::TransportOptionTabFrame> setUp(QWidget *frame)
{
    auto ui = std::make_unique<Ui::TransportOptionTabFrame>();
    ui->setupUi(frame);
    return ui;
}

dataset::Connection &Connection() { return korvel::RequireConnection(TransportDM->ZConnection()); }

} // namespace

// "a\nb" and "a\nb\n" both give "a\r\nb\r\n", while "a\n\n" gives "a\r\n\r\n", as only the last
// empty part is dropped.
std::string StoredDescription(const QString &memoText)
{
    if (memoText.isEmpty())
        return {};
    QStringList lines = memoText.split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no further one.
    if (lines.last().isEmpty())
        lines.removeLast();
    std::string stored;
    for (const QString &line : lines)
        stored += line.toStdString() + "\r\n";
    return stored;
}

QString MemoDescription(const std::string &stored)
{
    QString text = QString::fromStdString(stored);
    // The pairs go first: replacing lone carriage returns before them would turn each "\r\n" into
    // two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The last line's break goes, as StoredDescription adds it back; an empty last line keeps
    // it, for without it the memo would not hold that line.
    if (text.endsWith(QLatin1Char('\n')) && text != QLatin1String("\n") &&
        !text.endsWith(QLatin1String("\n\n")))
        text.chop(1);
    return text;
}

// The header declares ui ahead of the widget pointers, so setUp has created the widgets by the
// time those pointers are copied from it.
TTransportOptionTabFrame::TTransportOptionTabFrame(QWidget *parent)
    : QWidget(parent), ui(setUp(this)), GeneralGB(ui->GeneralGB),
      TranErrNumFmtE(ui->TranErrNumFmtE), TranErrNumFmtNextLabel(ui->TranErrNumFmtNextLabel),
      TranErrNumFmtHelpLabel(ui->TranErrNumFmtHelpLabel), TranErrDescMemo(ui->TranErrDescMemo)
{
    connect(TranErrNumFmtE, &QLineEdit::textChanged, this, [this] { TranErrNumFmtEChange(); });
}

// Defined here, where the Ui class is complete, because the header only forward-declares it and
// unique_ptr must delete it.
TTransportOptionTabFrame::~TTransportOptionTabFrame() = default;

void TTransportOptionTabFrame::OptionsToControls()
{
    const korvel::TDBIniFile ini(Connection());
    // A text that differs from the field's current one fires textChanged, so loading refreshes the
    // preview too.
    TranErrNumFmtE->setText(QString::fromStdString(
        ini.ReadString(kTransportErrandSection, kTranErrNumFmtKey, kDefaultTranErrNumFmt)));
    TranErrDescMemo->setPlainText(MemoDescription(ini.ReadString(
        kTransportErrandSection, kTransportErrandDescKey, kDefaultTransportErrandDesc)));
}

void TTransportOptionTabFrame::TranErrNumFmtEChange()
{
    QString shown;
    try {
        const std::string next = TransportDM->GetTransportErrandNum(
            TranErrNumFmtE->text().toStdString(), dataset::today());
        shown = next.empty() ? QStringLiteral("Bez {g}, {m} ili {d} nema predloga broja.")
                             : QStringLiteral("Sledeći broj: ") + QString::fromStdString(next);
    } catch (const std::exception &e) {
        // A preview only: the pattern is stored all the same.
        shown =
            QStringLiteral("Sledeći broj se ne može izračunati: ") + QString::fromUtf8(e.what());
    }
    TranErrNumFmtNextLabel->setText(shown);
}

void TTransportOptionTabFrame::ControlsToOptions()
{
    const std::string pattern = TranErrNumFmtE->text().toStdString();
    dataset::Connection &connection = Connection();
    korvel::TDBIniFile ini(connection);
    // Converted before the transaction, so a repeated run writes the same two values.
    const std::string description = StoredDescription(TranErrDescMemo->toPlainText());
    // Both keys or neither; written again when another console's save of them wins a conflict.
    dataset::runTransaction(connection, [&](dataset::Transaction &) {
        ini.WriteString(kTransportErrandSection, kTranErrNumFmtKey, pattern);
        ini.WriteString(kTransportErrandSection, kTransportErrandDescKey, description);
    });
    // Reached only once the transaction has succeeded; if it throws, numbering keeps the previous
    // pattern.
    TransportDM->TranErrNumFmt = pattern;
}

} // namespace transport
