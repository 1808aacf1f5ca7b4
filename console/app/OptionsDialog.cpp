#include "app/OptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Console.h"
#include "host/CommonResourceString.h"
#include "host/DBIniFile.h"
#include "widgets/ErrorDisplay.h"

namespace korvel::console {

namespace {

constexpr const char *kAppearance = "Appearance";
constexpr const char *kGetWindow = "GetWindow";

QLineEdit *shownOnly(const std::string &text, QWidget *parent)
{
    auto *edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TOptionsDialog::TOptionsDialog(TConsole &console, const ConsoleSettings &settings,
                               QWidget *parent)
    : QDialog(parent), console_(console), pages_(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Opcije"));
    resize(480, 360);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("U redu"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QString::fromUtf8(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    pages_->addTab(createConsolePage(settings), QStringLiteral("Konzola"));
    addModulePages();
}

TOptionsDialog::~TOptionsDialog() { destroyModulePages(); }

QWidget *TOptionsDialog::createConsolePage(const ConsoleSettings &settings)
{
    auto *page = new QWidget;
    auto *database = new QGroupBox(QStringLiteral("Baza podataka"), page);
    auto *form = new QFormLayout(database);
    if (settings.mariaDb) {
        const auto &maria = *settings.mariaDb;
        form->addRow(QStringLiteral("Vrsta:"), shownOnly("MariaDB", database));
        form->addRow(QStringLiteral("Server:"),
                     shownOnly(maria.host + ":" + std::to_string(maria.port), database));
        form->addRow(QStringLiteral("Baza:"), shownOnly(maria.database, database));
        form->addRow(QStringLiteral("Korisnik:"), shownOnly(maria.user, database));
    } else {
        form->addRow(QStringLiteral("Vrsta:"), shownOnly("SQLite", database));
        form->addRow(QStringLiteral("Datoteka:"), shownOnly(settings.sqlitePath, database));
    }
    form->addRow(QStringLiteral("Prijavljeni korisnik:"),
                 shownOnly(console_.security().signInName(), database));

    auto *appearance = new QGroupBox(QStringLiteral("Izgled"), page);
    auto *appearanceLayout = new QVBoxLayout(appearance);
    getWindowBox_ = new QCheckBox(
        QStringLiteral("Prozori za izbor se otvaraju preko celog ekrana"), appearance);
    appearanceLayout->addWidget(getWindowBox_);
    const bool read = widgets::RunGuarded([this] {
        console_.security().Connect();
        const TDBIniFile ini(*console_.security().GetConnection());
        getWindowBox_->setChecked(ini.ReadBool(kAppearance, kGetWindow, false));
    });
    getWindowBox_->setEnabled(read);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(database);
    layout->addWidget(appearance);
    layout->addStretch();
    return page;
}

void TOptionsDialog::addModulePages()
{
    for (const auto &module : console_.modules()) {
        IRef<IOptionsTab> tab = IRef<ISnapin>(module->snapin()).query<IOptionsTab>();
        if (!tab)
            continue;
        widgets::RunGuarded([&] {
            QWidget *frame = tab->CreateFrame();
            // From here on DestroyFrame is owed, whatever follows.
            modulePages_.push_back({tab, frame});
            if (frame != nullptr)
                pages_->addTab(frame, QString::fromStdString(tab->GetTabCaption()));
        });
    }
}

bool TOptionsDialog::storeAll()
{
    for (const ModulePage &page : modulePages_) {
        bool accepted = false;
        if (!widgets::RunGuarded([&] { accepted = page.tab->CheckValues(); }))
            return false;
        if (!accepted) {
            if (page.frame)
                pages_->setCurrentWidget(page.frame);
            return false;
        }
    }
    return widgets::RunGuarded([this] {
        if (getWindowBox_->isEnabled()) {
            TDBIniFile ini(*console_.security().GetConnection());
            ini.WriteBool(kAppearance, kGetWindow, getWindowBox_->isChecked());
        }
        for (const ModulePage &page : modulePages_)
            page.tab->Update();
    });
}

void TOptionsDialog::done(int result)
{
    if (result == QDialog::Accepted && !storeAll())
        return;
    destroyModulePages();
    QDialog::done(result);
}

void TOptionsDialog::destroyModulePages()
{
    for (ModulePage &page : modulePages_)
        widgets::RunGuarded([&page] { page.tab->DestroyFrame(); });
    modulePages_.clear();
}

} // namespace korvel::console
