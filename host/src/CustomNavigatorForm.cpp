#include "host/CustomNavigatorForm.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>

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
      ClearButton(ui->ClearButton), FindButton(ui->FindButton)
{
    setFocusProxy(SearchVLE);
    SearchVLE->viewport()->installEventFilter(this);
    SearchVLE->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        SearchVLEKeyDown(key, modifiers);
    };
    // A width given to the key column from outside (by the user's drag, or by a holder of the
    // frame) is the one it keeps from then on.
    connect(SearchVLE->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section == 0 && !FFitting && FKeyColumnWidth > 0)
                    FKeyColumnWidth = size;
            });
    connect(FindButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { FindButtonClick(); }); });
    connect(ClearButton, &QPushButton::clicked, this,
            [this] { widgets::RunGuarded([this] { ClearKeys(); }); });
}

TCustomNavigatorForm::~TCustomNavigatorForm() = default;

void TCustomNavigatorForm::SetSearchProps()
{
    SearchVLE->setTitleCaptions(QStringLiteral("Kriterijum"), QStringLiteral("Vrednost"));
    // The captions decide the key column; the values take the rest of a narrow pane, which never
    // scrolls sideways (that would hide the captions behind the current value).
    QHeaderView *header = SearchVLE->horizontalHeader();
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    SearchVLE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFitting = true;
    SearchVLE->resizeColumnToContents(0);
    FFitting = false;
    FKeyColumnWidth = SearchVLE->columnWidth(0);
    FitKeyColumn();
    if (SearchVLE->rowCount() > 0)
        SearchVLE->setRow(0);
}

void TCustomNavigatorForm::FitKeyColumn()
{
    const int valueWidth = SearchVLE->horizontalHeader()->minimumSectionSize();
    FFitting = true;
    SearchVLE->setColumnWidth(
        0, std::max(valueWidth,
                    std::min(FKeyColumnWidth, SearchVLE->viewport()->width() - valueWidth)));
    FFitting = false;
}

bool TCustomNavigatorForm::eventFilter(QObject *watched, QEvent *event)
{
    // The pane is narrower than the captions: they give way, so the values keep a column.
    if (watched == SearchVLE->viewport() && event->type() == QEvent::Resize && FKeyColumnWidth > 0)
        FitKeyColumn();
    return QWidget::eventFilter(watched, event);
}

TSearchSQL TCustomNavigatorForm::ParseSQL() { return TSearchSQL(); }

void TCustomNavigatorForm::FindButtonClick()
{
    // The cell editor's own delegate hands its text to the grid and closes it, as leaving the cell
    // would.
    if (QWidget *editor = SearchVLE->indexWidget(SearchVLE->currentIndex())) {
        QAbstractItemDelegate *delegate = SearchVLE->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TCustomNavigatorForm::SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // In a value being typed into, Delete is the line's own key.
    if (key != Qt::Key_Delete || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier ||
        SearchVLE->indexWidget(SearchVLE->currentIndex()) != nullptr)
        return;
    const int row = SearchVLE->row();
    if (row >= 0)
        ClearKey(SearchVLE->key(row));
    key = 0;
}

void TCustomNavigatorForm::ClearKey(const QString &key) { SearchVLE->setValues(key, QString()); }

void TCustomNavigatorForm::ClearKeys()
{
    SearchVLE->commitEditor();
    for (int row = 0; row < SearchVLE->rowCount(); ++row)
        ClearKey(SearchVLE->key(row));
    if (SearchVLE->rowCount() > 0)
        SearchVLE->setRow(0);
    SearchVLE->setFocus();
}

bool TCustomNavigatorForm::Filled(const QString &key) const
{
    return !SearchVLE->values(key).isEmpty();
}

std::string TCustomNavigatorForm::SearchText(const QString &key) const
{
    return SearchVLE->values(key).toStdString();
}

} // namespace korvel
