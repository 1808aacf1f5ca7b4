#include "host/CustomNavigatorForm.h"

#include <QAbstractItemDelegate>
#include <QPushButton>
#include <QTimer>

#include "ui_CustomNavigatorForm.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ValueListEditor.h"

namespace korvel {
namespace {

std::unique_ptr<Ui::CustomNavigatorForm> setUp(QWidget *form)
{
    auto ui = std::make_unique<Ui::CustomNavigatorForm>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TCustomNavigatorForm::TCustomNavigatorForm(QWidget *parent)
    : QWidget(parent), ui(setUp(this)), SearchVLE(ui->SearchVLE), SearchPanel(ui->SearchPanel),
      FindButton(ui->FindButton)
{
    connect(FindButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { FindButtonClick(); }); });
    // Enter searches as the button does. In a cell editor Enter first commits the cell, on the
    // next turn of the event loop; the search is queued behind that commit. The hook sees an
    // Enter of the cell editor twice (in the editor, then in the grid it goes on to), so one
    // queued search serves both.
    SearchVLE->onKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || FFindQueued)
            return;
        FFindQueued = true;
        QTimer::singleShot(0, this, [this] {
            FFindQueued = false;
            widgets::RunGuarded([this] { FindButtonClick(); });
        });
    };
}

TCustomNavigatorForm::~TCustomNavigatorForm() = default;

void TCustomNavigatorForm::SetSearchProps()
{
    SearchVLE->setTitleCaptions(QStringLiteral("Kriterijum"), QStringLiteral("Vrednost"));
    SearchVLE->resizeColumnToContents(0);
    if (SearchVLE->rowCount() > 0)
        SearchVLE->setRow(0);
}

TSearchSQL TCustomNavigatorForm::ParseSQL() { return TSearchSQL(); }

void TCustomNavigatorForm::FindButtonClick()
{
    // The cell editor's own delegate hands its text to the grid and closes it, as leaving
    // the cell would.
    if (QWidget *editor = SearchVLE->indexWidget(SearchVLE->currentIndex())) {
        QAbstractItemDelegate *delegate = SearchVLE->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TCustomNavigatorForm::Filled(const QString &key) const { return !SearchVLE->values(key).isEmpty(); }

std::string TCustomNavigatorForm::SearchText(const QString &key) const
{
    return SearchVLE->values(key).toStdString();
}

} // namespace korvel
