#pragma once
// The console's options dialog: the console's own page (the database it works on, shown only,
// and the appearance settings kept in the database) and one page for every loaded module that
// offers one (IOptionsTab). "&U redu" (Enter) checks every module page, then stores every page;
// a page that refuses its values keeps the dialog open; "&Otkaži" (Esc) stores nothing. The
// module pages are destroyed whenever the dialog closes. The dialog remembers its geometry.

#include <memory>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "app/ConsoleSettings.h"
#include "host/ConsoleIntf.h"

class QCheckBox;
class QTabWidget;

namespace Ui {
class TOptionsDialog;
}

namespace korvel::console {

class TConsole;

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TOptionsDialog(TConsole &console, const ConsoleSettings &settings, QWidget *parent = nullptr);
    ~TOptionsDialog() override;

    void done(int result) override;

    QTabWidget *pages() const;
    // The "GetWindow" choice of section "Appearance"; disabled when it could not be read.
    QCheckBox *getWindowBox() const;

private:
    struct ModulePage {
        IRef<IOptionsTab> tab;
        QPointer<QWidget> frame;
    };

    // The database rows and the stored appearance choice of the console's own page.
    void fillConsolePage(const ConsoleSettings &settings);
    void addModulePages();
    // Every check, then every store; false (an error shown, or a page focused) when any failed.
    bool storeAll();
    void destroyModulePages();

    std::unique_ptr<Ui::TOptionsDialog> ui_;
    TConsole &console_;
    std::vector<ModulePage> modulePages_;
};

} // namespace korvel::console
