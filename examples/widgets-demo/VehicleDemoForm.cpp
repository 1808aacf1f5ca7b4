/*
 * Builds a form whose data lives in its own in-memory database. The constructor first creates and
 * opens the data, then binds the edits, navigator and grid to the one data source, so they share a
 * current row. Edits pass from the controls through that source to the query's fields, where the
 * ownership flag is translated between its stored letter and its displayed word. Each data change
 * reported by the source refreshes the row count in the status bar, and the toolbar and popup menu
 * work on the same query through shared actions.
 */
#include "VehicleDemoForm.h"

#include <QDate>
#include <QToolBar>

#include "dataset/Sqlite.h"
#include "ui_VehicleDemoForm.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/StatusBar.h"

using namespace widgets;

TVehicleDemoForm::TVehicleDemoForm(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::VehicleDemoForm>()), ActionList(this),
      PopupMenu(this)
{
    ui->setupUi(this);
    // Leaves the query open and attached to VehicleDS before anything is bound. The onDataChange
    // handler is not set yet at this point, which is why ShowCount is called once directly further
    // down.
    CreateData();

    // The form's data bindings, all in one place.
    bindControls({{ui->NumberDBE, &VehicleDS, "registrationnumber"},
                  {ui->AreaDBT, &VehicleDS, "registrationarea"},
                  {ui->NoteDBMemo, &VehicleDS, "note"}});
    ui->NoteDBMemo->setScrollBars(ScrollBars::Both);
    ui->DBNavigator->setDataSource(&VehicleDS);
    ui->DBNavigator->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next,
                                        NavButton::Last, NavButton::Insert, NavButton::Delete,
                                        NavButton::Post, NavButton::Cancel});
    ui->DBNavigator->setFlat(true);

    TDBGrid *grid = ui->VehicleDBG;
    // These words must match the ones in the field's onGetText and onSetText: a picked word other
    // than "Da" is stored as "n".
    grid->addColumn("our").pickList = {QStringLiteral("Da"), QStringLiteral("Ne")};
    grid->addColumn("registrationarea", 72);
    grid->addColumn("registrationnumber", 100);
    grid->addColumn("employeename", 140).ellipsis = true;
    grid->addColumn("vehiclebrandtype", 160);
    grid->addColumn("registrationdate", 130).ellipsis = true;
    grid->setConfirmDelete(false);
    grid->setDataSource(&VehicleDS);
    grid->onEditButtonClick = [this] { VehicleDBGEditButtonClick(); };
    grid->onKeyPress = [this](QChar &key) { VehicleDBGKeyPress(key); };
    // Columns count from 0 in the order added above, so 3 is employeename; inserting a column
    // before it shifts this number.
    grid->setSelectedIndex(3); // the driver's cell, with its ellipsis button

    // The first panel added is panel 0, the one ShowCount writes to, so both panels must exist
    // before its first call.
    ui->StatusBar->addPanel(160);
    ui->StatusBar->addPanel(0, QStringLiteral("Točkić miša pomera red po red."));
    VehicleDS.onDataChange = [this](dataset::Field *) { ShowCount(); };
    ShowCount();

    CreateActions();
    ApplicationEvents.onMessage = wheelToArrowKeys;
    ui->Splitter->setSizes({220, 380});
}

// The handler captures this and reads the query and ui. It is cleared before the members are
// destroyed, so that a change reported during teardown cannot reach them.
TVehicleDemoForm::~TVehicleDemoForm() { VehicleDS.onDataChange = nullptr; }

void TVehicleDemoForm::CreateData()
{
    // The database lasts only as long as this connection, so every form starts with the same four
    // rows and keeps no edits.
    Connection = dataset::createSqliteConnection(":memory:");
    Connection->open();
    Connection->execute(
        "CREATE TABLE vehicle (vehicleid INTEGER PRIMARY KEY AUTOINCREMENT, "
        "our CHAR(1) DEFAULT 'y', registrationarea VARCHAR(2), registrationnumber VARCHAR(10), "
        "employeename VARCHAR(50), vehiclebrandtype VARCHAR(50), registrationdate DATE, note "
        "TEXT)");
    // Values stand in the order of the INSERT's column list below; vehicleid is left out because
    // SQLite assigns it.
    const char *rows[][7] = {
        {"y", "BG", "123-ČŠ", "Đorđe Petrović", "Volvo FH 460", "2026-03-14",
         "Redovan servis u Čačku.\nGume zamenjene u januaru; sledeća kontrola u junu, pre puta za "
         "Solun."},
        {"n", "NS", "456-ŽĆ", "Milica Šević", "Scania R 450", "2025-11-02", "Vozilo partnera."},
        {"y", "NI", "789-ĐŠ", "Živko Ćirić", "MAN TGX 18.510", "2026-01-20", ""},
        {"y", "KG", "321-ŽŽ", "Čedomir Đukić", "Mercedes-Benz Actros", "2025-06-30", "Hladnjača."},
    };
    for (const auto &r : rows) {
        const dataset::Value args[] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6]};
        Connection->execute(
            "INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
            "vehiclebrandtype, registrationdate, note) VALUES (?, ?, ?, ?, ?, ?, ?)",
            args);
    }
    VehicleZQ.setConnection(Connection.get());
    // "n" sorts before "y", so the rows come as NS, then BG, KG and NI, not in the order inserted.
    VehicleZQ.setSql({"SELECT * FROM vehicle ORDER BY our, registrationarea, registrationnumber"});
    using dataset::FieldType;
    VehicleZQ.addField({"vehicleid", FieldType::Integer32, 0, "Id"});
    VehicleZQ.addField({"our", FieldType::String, 1, "Naše"});
    VehicleZQ.addField({"registrationarea", FieldType::String, 2, "Područje"});
    VehicleZQ.addField({"registrationnumber", FieldType::String, 10, "Broj"});
    VehicleZQ.addField({"employeename", FieldType::String, 50, "Vozač"});
    VehicleZQ.addField({"vehiclebrandtype", FieldType::String, 50, "Marka i tip"});
    VehicleZQ.addField(
        {"registrationdate", FieldType::Date, 0, "Datum registracije", false, "dd.mm.yyyy"});
    VehicleZQ.addField({"note", FieldType::Memo, 0, "Napomena"});
    // The ownership flag reads as a word and is chosen from the list of the two words.
    dataset::Field &our = VehicleZQ.fieldByName("our");
    // Null shows as empty text, "y" as "Da" and any other value as "Ne".
    our.onGetText = [](dataset::Field &f, std::string &text, bool) {
        text = f.isNull() ? "" : f.asString() == "y" ? "Da" : "Ne";
    };
    // The reverse of onGetText, except that empty text also becomes "n": null is not restored
    // through this path.
    our.onSetText = [](dataset::Field &f, std::string_view text) {
        f.setString(text == "Da" ? "y" : "n");
    };
    VehicleZQ.open();
    VehicleDS.setDataSet(&VehicleZQ);
}

void TVehicleDemoForm::CreateActions()
{
    TAction *add = ActionList.add(QStringLiteral("VehicleAdd"), QStringLiteral("Dodaj vozilo"), -1,
                                  QKeySequence(QStringLiteral("Ctrl+Insert")),
                                  [this](TAction &) { VehicleZQ.append(); });
    TAction *del = ActionList.add(QStringLiteral("VehicleDelete"), QStringLiteral("Izbriši vozilo"),
                                  -1, QKeySequence(QStringLiteral("Ctrl+Delete")),
                                  [this](TAction &) { VehicleZQ.deleteRecord(); });
    // Deleting needs a row, so the action is enabled only while the query is open and not empty.
    del->onUpdate = [this](TAction &a) {
        a.setEnabled(VehicleZQ.active() && !VehicleZQ.isEmpty());
    };
    ActionList.attachTo(this);
    ui->ActionTB->addAction(add->qaction());
    ui->ActionTB->addAction(del->qaction());
    PopupMenu.addAction(add);
    PopupMenu.addAction(del);
    PopupMenu.attachTo(ui->VehicleDBG);
}

void TVehicleDemoForm::VehicleDBGEditButtonClick()
{
    // A row already being edited or inserted stays in that state; only a browsed one has to be
    // switched to editing first.
    if (VehicleZQ.state() == dataset::DataSetState::Browse)
        VehicleZQ.edit();
    dataset::Field *f = ui->VehicleDBG->selectedField();
    // The date is written as ISO text such as 2026-03-14, while the field's display format shows
    // it as 14.03.2026. The other ellipsis column is the driver's, which gets a fixed sample name.
    // Neither branch posts the row.
    if (f->fieldName() == "registrationdate")
        f->setString(QDate::currentDate().toString(Qt::ISODate).toStdString());
    else
        f->setString("Đurđa Šćekić");
}

void TVehicleDemoForm::VehicleDBGKeyPress(QChar &key)
{
    // The ownership is chosen from its list and the date through its button, never typed.
    const dataset::Field *f = ui->VehicleDBG->selectedField();
    // The key arrives by reference, so overwriting it with the null character discards what was
    // typed. With no selected field it passes unchanged.
    if (f && (f->fieldName() == "our" || f->fieldName() == "registrationdate"))
        key = QChar();
}

void TVehicleDemoForm::ShowCount()
{
    ui->StatusBar->setPanelText(0, QStringLiteral("Vozila: %1").arg(VehicleZQ.recordCount()));
}
