#pragma once
// The console's base of a module's search frame: a key/value grid of search keys above a panel with
// the Find button. A derived frame adds its keys and declares them in SetSearchProps, turns the
// filled keys into its statement in ParseSQL (a TSearchSQL) and runs the search in FindButtonClick,
// which the Find button and Enter in the grid call.

#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "host/SearchSQL.h"
#include "host/host_export.h"

class QPushButton;

namespace widgets {
class TValueListEditor;
}

namespace Ui {
class CustomNavigatorForm;
}

namespace korvel {

class HOST_EXPORT TCustomNavigatorForm : public QWidget {
    Q_OBJECT
public:
    explicit TCustomNavigatorForm(QWidget *parent = nullptr);
    ~TCustomNavigatorForm() override;

private:
    std::unique_ptr<Ui::CustomNavigatorForm> ui;

public:
    widgets::TValueListEditor *const SearchVLE;
    QWidget *const SearchPanel;
    QPushButton *const FindButton;

protected:
    // Declares the keys' captions, buttons and lists. A derived frame adds its rows, sets their
    // props and then runs the base's step, which captions the grid's columns, fits the key column
    // to the captions (narrower while the pane is too narrow for them; a width set later is kept
    // instead; the value column fills the rest) and puts the cursor on the first value. The derived
    // frame's constructor calls it once, when its keys are in the grid.
    virtual void SetSearchProps();
    // The statement for the filled keys; the base has no keys and answers an empty one.
    virtual TSearchSQL ParseSQL();
    // The search. The base's step takes in the value still being typed in a cell, so that the
    // search sees it; a derived frame runs it first and then searches.
    virtual void FindButtonClick();

    // A key counts as filled when its cell holds at least one character (blanks count).
    bool Filled(const QString &key) const;
    // The cell's text, UTF-8.
    std::string SearchText(const QString &key) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitKeyColumn();

    int FKeyColumnWidth = 0; // what the captions need, or the width given to the column since
    bool FFitting = false;
};

} // namespace korvel
