/*
 * Fills a two-column grid with the caller's caption and value pairs, in the order given, once and
 * in the constructor. The button box's rejected signal ends the dialog.
 */
#include "modules/ServiceRecordDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>

#include "ui_ServiceRecordDialog.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ValueListEditor.h"

namespace korvel::console {

TServiceRecordDialog::TServiceRecordDialog(const QString &caption,
                                           const std::vector<TRecordRow> &rows, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TServiceRecordDialog>())
{
    ui_->setupUi(this);
    setWindowTitle(caption);
    widgets::TValueListEditor *grid = ui_->RecordVLE;
    grid->setTitleCaptions(QStringLiteral("Polje"), QStringLiteral("Vrednost"));
    for (const auto &[field, value] : rows) {
        grid->insertRow(field, value);
        // Properties are addressed by the row's caption, so the row is inserted first.
        grid->setItemProps(field, widgets::ItemProp{{}, widgets::CellButton::None, {}, true});
    }
    grid->resizeColumnToContents(0);
    widgets::SetButtonCaptions(ui_->ButtonBox);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->setFocus();
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
TServiceRecordDialog::~TServiceRecordDialog() = default;

widgets::TValueListEditor *TServiceRecordDialog::RecordVLE() const { return ui_->RecordVLE; }

} // namespace korvel::console
