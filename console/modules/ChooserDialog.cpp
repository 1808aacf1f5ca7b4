#include "modules/ChooserDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui_ChooserDialog.h"
#include "widgets/ErrorDisplay.h"

namespace korvel::console {
namespace {

dataset::Value searchPattern(const QString &typed)
{
    return dataset::Value("%" + typed.trimmed().toStdString() + "%");
}

bool movesInList(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

} // namespace

TChooserDialog::TChooserDialog(dataset::Connection &connection, const TChooserSetup &setup,
                               QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TChooserDialog>())
{
    ui_->setupUi(this);
    setWindowTitle(setup.caption);

    chooserZQ_.setConnection(&connection);
    chooserZQ_.setSql({setup.sql});
    for (const auto &def : setup.fields)
        chooserZQ_.addField(def);
    chooserZQ_.setParam("search", searchPattern({}));
    chooserZQ_.open();

    widgets::TDBGrid *grid = ui_->ChooserDBG;
    grid->setDataSource(&chooserDS_);
    for (const auto &column : setup.columns)
        grid->addColumn(column.fieldName, column.width).readOnly = true;
    grid->setReadOnly(true);
    grid->setIndicator(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->onDblClick = [this](widgets::GridCoord at) {
        if (at.row > 0)
            OKButtonClick();
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            OKButtonClick();
        }
    };

    connect(ui_->SearchE, &QLineEdit::textChanged, this, &TChooserDialog::SearchEChange);
    connect(ui_->SearchE, &QLineEdit::returnPressed, this, &TChooserDialog::OKButtonClick);
    connect(ui_->OKButton, &QPushButton::clicked, this, &TChooserDialog::OKButtonClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The arrow keys in the search box move through the list, so the keyboard never has to
    // leave the box.
    ui_->SearchE->installEventFilter(this);
    ui_->SearchE->setFocus();
}

TChooserDialog::~TChooserDialog() = default;

QLineEdit *TChooserDialog::SearchE() const { return ui_->SearchE; }
widgets::TDBGrid *TChooserDialog::ChooserDBG() const { return ui_->ChooserDBG; }

void TChooserDialog::Preset(std::string_view fieldName, const dataset::Value &value)
{
    if (!chooserZQ_.locate(fieldName, value))
        chooserZQ_.first();
}

bool TChooserDialog::Execute() { return exec() == QDialog::Accepted; }

void TChooserDialog::SearchEChange()
{
    widgets::RunGuarded([this] {
        chooserZQ_.close();
        chooserZQ_.setParam("search", searchPattern(ui_->SearchE->text()));
        chooserZQ_.open();
    });
}

void TChooserDialog::OKButtonClick()
{
    if (chooserZQ_.active() && !chooserZQ_.isEmpty())
        accept();
}

bool TChooserDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_->SearchE && event->type() == QEvent::KeyPress &&
        movesInList(static_cast<QKeyEvent *>(event)->key())) {
        QKeyEvent copy(QEvent::KeyPress, static_cast<QKeyEvent *>(event)->key(),
                       Qt::NoModifier);
        QCoreApplication::sendEvent(ui_->ChooserDBG, &copy);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvel::console
