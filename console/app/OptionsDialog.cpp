/*
 * Carries the console's page and the module pages from creation to destruction. The constructor
 * fills the console's page first, which connects the security module, and then asks the loaded
 * modules for their frames. Accepting and rejecting both arrive in done(), which stores only on
 * acceptance and leaves the dialog open when storing fails. The state they share is modulePages_:
 * an entry in it means that DestroyFrame is still owed to that module.
 */
#include "app/OptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

#include "app/Console.h"
#include "host/DBIniFile.h"
#include "ui_OptionsDialog.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ReadOnlyLook.h"
#include "widgets/WindowGeometry.h"

namespace korvel::console {

namespace {

constexpr const char *kAppearance = "Appearance";
constexpr const char *kGetWindow = "GetWindow";

QLineEdit *shownOnly(const std::string &text, QWidget *parent)
{
    auto *edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setReadOnly(true);
    widgets::SetReadOnlyLook(edit, true);
    return edit;
}

} // namespace

TOptionsDialog::TOptionsDialog(TConsole &console, const ConsoleSettings &settings, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TOptionsDialog>()), console_(console)
{
    ui_->setupUi(this);
    widgets::SetButtonCaptions(ui_->ButtonBox);
    connect(ui_->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fillConsolePage(settings);
    addModulePages();
    widgets::RememberGeometry(this, QStringLiteral("OptionsDialog"), QSize(480, 360));
}

// Covers a dialog destroyed without passing through done(); after done() the list is already empty
// and nothing is destroyed twice.
TOptionsDialog::~TOptionsDialog() { destroyModulePages(); }

QTabWidget *TOptionsDialog::pages() const { return ui_->PageControl; }
QCheckBox *TOptionsDialog::getWindowBox() const { return ui_->GetWindowCB; }

void TOptionsDialog::fillConsolePage(const ConsoleSettings &settings)
{
    // The rows of the database box depend on the kind of database.
    QGroupBox *database = ui_->DatabaseGB;
    QFormLayout *form = ui_->DatabaseLayout;
    if (settings.mariaDb) {
        const auto &maria = *settings.mariaDb;
        form->addRow(QStringLiteral("&Vrsta:"), shownOnly("MariaDB", database));
        form->addRow(QStringLiteral("&Server:"),
                     shownOnly(maria.host + ":" + std::to_string(maria.port), database));
        form->addRow(QStringLiteral("&Baza:"), shownOnly(maria.database, database));
        form->addRow(QStringLiteral("&Korisnik:"), shownOnly(maria.user, database));
    } else {
        form->addRow(QStringLiteral("&Vrsta:"), shownOnly("SQLite", database));
        form->addRow(QStringLiteral("&Datoteka:"), shownOnly(settings.sqlitePath, database));
    }
    QCheckBox *getWindow = ui_->GetWindowCB;
    // When connecting or reading fails the box is disabled, and storeAll() skips a disabled box,
    // so a value that was never read does not replace the stored one.
    const bool read = widgets::RunGuarded([this, getWindow] {
        console_.security().Connect();
        const TDBIniFile ini(*console_.security().GetConnection());
        getWindow->setChecked(ini.ReadBool(kAppearance, kGetWindow, false));
    });
    getWindow->setEnabled(read);
    // After Connect, which signs the user in.
    const std::string &user = console_.security().signedInUserText();
    form->addRow(QStringLiteral("P&rijavljeni korisnik:"),
                 shownOnly(user.empty() ? "(niko nije prijavljen)" : user, database));
}

void TOptionsDialog::addModulePages()
{
    for (const auto &module : console_.modules()) {
        IRef<IOptionsTab> tab = IRef<ISnapin>(module->snapin()).query<IOptionsTab>();
        if (!tab)
            continue;
        // The guard is inside the loop, so one failing module does not cost the others their
        // pages. If CreateFrame throws, nothing is recorded; if only GetTabCaption throws, the
        // entry stays without a tab and still takes part in storeAll().
        widgets::RunGuarded([&] {
            QWidget *frame = tab->CreateFrame();
            // From here on DestroyFrame is owed, whatever follows.
            modulePages_.push_back({tab, frame});
            if (frame != nullptr)
                ui_->PageControl->addTab(frame, QString::fromStdString(tab->GetTabCaption()));
        });
    }
}

bool TOptionsDialog::storeAll()
{
    // A separate loop before the first write, so that a refusal by the last page still finds
    // nothing stored.
    for (const ModulePage &page : modulePages_) {
        bool accepted = false;
        if (!widgets::RunGuarded([&] { accepted = page.tab->CheckValues(); }))
            return false;
        if (!accepted) {
            // The QPointer is null when the module gave no frame or the frame has since been
            // deleted; then there is no tab to bring forward.
            if (page.frame)
                ui_->PageControl->setCurrentWidget(page.frame);
            return false;
        }
    }
    // One guard around all the writes: the first exception skips the Updates after it and gives
    // false.
    return widgets::RunGuarded([this] {
        if (ui_->GetWindowCB->isEnabled()) {
            TDBIniFile ini(*console_.security().GetConnection());
            ini.WriteBool(kAppearance, kGetWindow, ui_->GetWindowCB->isChecked());
        }
        for (const ModulePage &page : modulePages_)
            page.tab->Update();
    });
}

void TOptionsDialog::done(int result)
{
    // Returning without QDialog::done is what keeps the dialog open.
    if (result == QDialog::Accepted && !storeAll())
        return;
    destroyModulePages();
    QDialog::done(result);
}

void TOptionsDialog::destroyModulePages()
{
    // Guarded one by one, so a DestroyFrame that throws does not stop the rest.
    for (ModulePage &page : modulePages_)
        widgets::RunGuarded([&page] { page.tab->DestroyFrame(); });
    modulePages_.clear();
}

} // namespace korvel::console
