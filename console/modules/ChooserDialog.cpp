#include "modules/ChooserDialog.h"

#include <numeric>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui_ChooserDialog.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"
#include "widgets/WindowGeometry.h"

namespace korvel::console {
namespace {

// " ab " becomes "%ab%". An empty box gives "%%", which as a LIKE pattern matches any text that is
// not null.
dataset::Value searchPattern(const QString &typed)
{
    // Appended in place: g++ -O2 warns (-Wrestrict) on "%" + text + "%".
    std::string pattern = "%";
    pattern.append(typed.trimmed().toStdString()).append("%");
    return dataset::Value(std::move(pattern));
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
    widgets::FitToScreen(this, size());
    setWindowTitle(setup.caption);
    ui_->SearchE->setPlaceholderText(setup.searched);
    ui_->SearchE->setToolTip(QStringLiteral("Traži po: ") + setup.searched);
    QDialogButtonBox *buttons = ui_->ButtonBox;
    widgets::SetButtonCaptions(buttons);

    chooserZQ_.setConnection(&connection);
    chooserZQ_.setSql({setup.sql});
    for (const auto &def : setup.fields)
        chooserZQ_.addField(def);
    for (const TChooserCaptions &coded : setup.captions)
        chooserZQ_.fieldByName(coded.fieldName).onGetText =
            [codes = coded.codes](dataset::Field &field, std::string &text, bool) {
                for (const auto &[code, caption] : codes)
                    if (field.asString() == code)
                        text = caption;
            };
    chooserZQ_.setParam("search", searchPattern({}));
    chooserZQ_.open();

    widgets::TDBGrid *grid = ui_->ChooserDBG;
    grid->setDataSource(&chooserDS_);
    for (const auto &column : setup.columns) {
        grid->addColumn(column.fieldName, column.width).readOnly = true;
        proportions_.push_back(std::max(column.width, 1));
    }
    grid->setReadOnly(true);
    grid->setIndicator(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->viewport()->installEventFilter(this);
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

    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(SearchPauseMs);
    connect(&searchTimer_, &QTimer::timeout, this, &TChooserDialog::RunSearch);
    connect(ui_->SearchE, &QLineEdit::textChanged, this, &TChooserDialog::SearchEChange);
    // Enter in the search box presses the default button, OK.
    connect(buttons, &QDialogButtonBox::accepted, this, &TChooserDialog::OKButtonClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The arrow keys in the search box move through the list, so the keyboard never has to
    // leave the box.
    ui_->SearchE->installEventFilter(this);
    ui_->SearchE->setFocus();
}

// Defined here, where Ui::TChooserDialog is a complete type, as the unique_ptr needs in order to
// delete it.
TChooserDialog::~TChooserDialog() = default;

QLineEdit *TChooserDialog::SearchE() const { return ui_->SearchE; }
widgets::TDBGrid *TChooserDialog::ChooserDBG() const { return ui_->ChooserDBG; }

// A value that is not in the list selects the first row.
void TChooserDialog::Preset(std::string_view fieldName, const dataset::Value &value)
{
    if (!chooserZQ_.locate(fieldName, value))
        chooserZQ_.first();
}

bool TChooserDialog::Execute() { return exec() == QDialog::Accepted; }

// Starting a running timer begins its pause anew, so quick typing leads to one query and not one
// for each letter.
void TChooserDialog::SearchEChange() { searchTimer_.start(); }

void TChooserDialog::RunSearch()
{
    // OKButtonClick() may call this before the pause is over; without the stop the same search
    // would run a second time.
    searchTimer_.stop();
    widgets::RunGuarded([this] {
        chooserZQ_.close();
        chooserZQ_.setParam("search", searchPattern(ui_->SearchE->text()));
        chooserZQ_.open();
    });
}

void TChooserDialog::OKButtonClick()
{
    // What was typed last is what the user accepts from.
    if (SearchPending())
        RunSearch();
    // After a failed search or one with no matches there is no row to take, so the dialog stays
    // open.
    if (chooserZQ_.active() && !chooserZQ_.isEmpty())
        accept();
}

void TChooserDialog::FitColumns()
{
    // The widths go into the grid's columns too, so that a reopened list keeps them.
    widgets::TDBGrid *grid = ui_->ChooserDBG;
    const int room = grid->viewport()->width();
    const int total = std::accumulate(proportions_.begin(), proportions_.end(), 0);
    const int minimum = grid->horizontalHeader()->minimumSectionSize();
    int used = 0;
    // Proportions 100, 200 and 100 in a room of 401 give 100 and 200 by integer division, and the
    // last column gets the remaining 101. In a very narrow list the minimum wins, and the columns
    // may then need more than the room.
    for (std::size_t i = 0; i < proportions_.size(); ++i) {
        // The last column takes what the others leave, so the widths add up to the room.
        const int width = std::max(
            minimum, i + 1 < proportions_.size() ? proportions_[i] * room / total : room - used);
        grid->column(static_cast<int>(i)).width = width;
        grid->setColumnWidth(static_cast<int>(i), width);
        used += width;
    }
}

bool TChooserDialog::eventFilter(QObject *watched, QEvent *event)
{
    // No return here: the grid must still receive its own resize event.
    if (watched == ui_->ChooserDBG->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (watched == ui_->SearchE && event->type() == QEvent::KeyPress &&
        movesInList(static_cast<QKeyEvent *>(event)->key())) {
        // Sent straight to the grid, so the focus stays in the search box. The copy carries no
        // modifiers, so Shift+Down moves like Down, and returning true keeps the original key from
        // the box.
        QKeyEvent copy(QEvent::KeyPress, static_cast<QKeyEvent *>(event)->key(), Qt::NoModifier);
        QCoreApplication::sendEvent(ui_->ChooserDBG, &copy);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvel::console
