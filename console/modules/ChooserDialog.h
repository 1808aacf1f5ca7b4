#pragma once
// The one selection window of the console's modules: a search box over a read-only grid of a
// table's rows. Typing narrows the list once the user pauses (the typed text is bound as a LIKE
// parameter, so it compares as the database compares names: case-insensitive, č ć š đ ž letters
// of their own); the box says which columns it searches. The columns share the grid's width in
// the proportions of the setup, so no horizontal scroll bar appears. Enter, a double click or
// "&U redu" accepts the current row (after a search still waiting for its pause), Esc or
// "&Otkaži" cancels.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>
#include <QTimer>

#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "widgets/DBGrid.h"

class QLineEdit;

namespace Ui {
class TChooserDialog;
}

namespace korvel::console {

struct TChooserColumn {
    std::string fieldName;
    int width = 100; // pixels at the default size; the columns share the grid in these proportions
};

struct TChooserCaptions {
    std::string fieldName;
    std::vector<std::pair<std::string, std::string>> codes; // code, caption
};

struct TChooserSetup {
    QString caption;
    // The query; `:search` stands for the typed text between '%' signs ("%%" while nothing is
    // typed), so a condition such as COALESCE(name, '') LIKE :search lists every row at first.
    std::string sql;
    // Every column the query gives, with its type; the label is the grid's column title.
    std::vector<dataset::FieldDef> fields;
    // The columns shown, in order.
    std::vector<TChooserColumn> columns;
    // What the search box searches, as the user reads it ("naziv, kontakt osoba, mesto").
    QString searched;
    // Columns that hold codes, with the caption the grid shows for each code ("primary" is
    // "Glavni"); a code without a caption shows as it is.
    std::vector<TChooserCaptions> captions = {};
};

class TChooserDialog : public QDialog {
    Q_OBJECT
public:
    // How long typing must pause before the list is searched again.
    static constexpr int SearchPauseMs = 300;

    TChooserDialog(dataset::Connection &connection, const TChooserSetup &setup,
                   QWidget *parent = nullptr);
    ~TChooserDialog() override;

    // Puts the current row on the one whose field holds the value; the first row stays
    // current when none does.
    void Preset(std::string_view fieldName, const dataset::Value &value);
    // Shows the window modally: true when the user accepted a row, on which the dataset then
    // stands.
    bool Execute();

    dataset::Query &ChooserZQ() { return chooserZQ_; }
    QLineEdit *SearchE() const;
    widgets::TDBGrid *ChooserDBG() const;
    // Whether typed text still waits for its pause before the list is searched.
    bool SearchPending() const { return searchTimer_.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SearchEChange();
    void RunSearch();
    void OKButtonClick();
    void FitColumns();

    std::unique_ptr<Ui::TChooserDialog> ui_;
    dataset::Query chooserZQ_;
    dataset::DataSource chooserDS_{&chooserZQ_};
    std::vector<int> proportions_;
    QTimer searchTimer_;
};

} // namespace korvel::console
