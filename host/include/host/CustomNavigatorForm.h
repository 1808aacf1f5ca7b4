#pragma once
// The console's base of a module's search frame: a key/value grid of search keys above a panel with
// the buttons "Očisti" and "Traži". A derived frame adds its keys and declares them in
// SetSearchProps, turns the filled keys into its statement in ParseSQL (a TSearchSQL) and runs the
// search in FindButtonClick, which the Find button calls (by a click, Alt+T, or Enter while it has
// the focus). Delete in a value that is not being typed into empties it; "Očisti" (Alt+I) empties
// every one. The frame's focus goes to its grid.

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
    QPushButton *const ClearButton;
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

    // Empties the key's value; a derived frame that keeps more of a key (the id of a pick)
    // forgets that too.
    virtual void ClearKey(const QString &key);
    // Every key emptied (ClearKey), the cursor on the first one.
    void ClearKeys();

    // A key counts as filled when its cell holds at least one character (blanks count).
    bool Filled(const QString &key) const;
    // The cell's text, UTF-8.
    std::string SearchText(const QString &key) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitKeyColumn();
    void SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers);

    int FKeyColumnWidth = 0; // what the captions need, or the width given to the column since
    bool FFitting = false;
};

} // namespace korvel
