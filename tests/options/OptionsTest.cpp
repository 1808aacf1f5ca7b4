// The module's options page and dialog: what they show with nothing stored, the next number
// shown as the pattern is typed, "U redu" storing both keys and the pattern taking effect at once,
// "Otkaži" storing nothing, a description of several lines as the settings store keeps it, and a
// failing store keeping the dialog open.

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "data/TransportOptionKeys.h"
#include "dataset/Connection.h"
#include "host/DBIniFile.h"
#include "host/ModalForm.h"
#include "options/TransportOptionsTabUnit.h"
#include "options/TransportOptionsUnit.h"
#include "schema/ConsoleSchema.h"
#include "support/TestDatabases.h"
#include "widgets/MessageDialogs.h"

namespace {

using transport::TransportDM;
using transport::TTransportOptionsForm;

// Runs the tests below once per database dialect, on a new database that holds the console's
// schema. The dialog takes no arguments: it works through the global TransportDM, so SetUp has to
// create that module, connect it and load its options before a test opens the dialog. Tests then
// compare three places: the widgets, the rows in dbinifile and the module's own fields.
class OptionsTest : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        // Null leads to a skip: the body does not run but TearDown still does, and its delete then
        // meets a null TransportDM, which does nothing.
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*db);
        TransportDM = new transport::TTransportDM;
        // The fixture keeps ownership of the connection. LoadOptions comes last because it works
        // on the module that was connected here.
        TransportDM->SetZConnection(db.get());
        TransportDM->LoadOptions();
    }
    void TearDown() override
    {
        // The module goes before `db`, which is destroyed with the fixture after TearDown, so the
        // module does not outlive the connection it points to. The null keeps the global from
        // dangling between tests.
        delete TransportDM;
        TransportDM = nullptr;
    }

    std::string stored(const char *key, const char *absent = "<none>")
    {
        return korvel::TDBIniFile(*db).ReadString(transport::kTransportErrandSection, key, absent);
    }
    // Counts the rows of the module's section, so 0 proves that neither key was written. COUNT(*)
    // yields one row even on an empty table, hence the unchecked next().
    long long storedKeys()
    {
        auto cursor = db->query("SELECT COUNT(*) FROM dbinifile WHERE section = 'TransportErrand'");
        cursor->next();
        return cursor->getInt(0);
    }

    // Shows the module's dialog and runs the script inside its modal loop; answers its result.
    int runDialog(const std::function<void(TTransportOptionsForm &)> &script)
    {
        // Becomes null if the form is deleted while the script runs, which the check after the
        // script relies on.
        QPointer<TTransportOptionsForm> form = new TTransportOptionsForm;
        // Queued before ShowModalForm, which returns only when the dialog has closed; the timer
        // fires once the modal loop runs. The lambda may capture locals by reference because
        // runDialog is still waiting at that point.
        QTimer::singleShot(0, form, [&] {
            script(*form);
            // A script that leaves the dialog open would keep the modal loop running and hang the
            // test, so this records a failure and closes the dialog.
            if (form && form->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                form->reject();
            }
        });
        return korvel::ShowModalForm(form);
    }

    std::unique_ptr<dataset::Connection> db;
    // Keeps the message dialogs that were shown; the failing store test counts them to see that
    // the error reached the user once.
    widgets::ScriptedMessageDialogs dialogs;
};

TEST_P(OptionsTest, TheDialogShowsTheDefaultsAndOKStoresBothKeys)
{
    const int result = runDialog([&](TTransportOptionsForm &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Opcije"));
        EXPECT_EQ(form.size(), QSize(424, 341));
        EXPECT_EQ(form.PageControl->count(), 1);
        EXPECT_EQ(form.PageControl->tabText(0), QStringLiteral("Opšte"));
        EXPECT_EQ(form.OKButton->text(), QStringLiteral("U redu"));
        EXPECT_TRUE(form.OKButton->isDefault());
        EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Otkaži"));
        EXPECT_EQ(form.FOptionTab->TranErrNumFmtE->text(), QStringLiteral("{g}{g}{g}{g}/yy"));
        EXPECT_EQ(form.FOptionTab->TranErrNumFmtE->width(), 161);
        EXPECT_EQ(form.FOptionTab->TranErrDescMemo->size(), QSize(325, 105));
        EXPECT_EQ(form.FOptionTab->TranErrDescMemo->toPlainText(), QString());
        // With no row stored yet, the texts checked above can only be defaults.
        EXPECT_EQ(storedKeys(), 0);
        form.OKButton->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(stored(transport::kTranErrNumFmtKey), "{g}{g}{g}{g}/yy");
    EXPECT_EQ(stored(transport::kTransportErrandDescKey), "");
}

TEST_P(OptionsTest, ANewPatternNumbersTheNextErrandAtOnceAndCancelStoresNothing)
{
    const std::string before = TransportDM->TranErrNumFmt;
    runDialog([](TTransportOptionsForm &form) {
        form.FOptionTab->TranErrNumFmtE->setText(QStringLiteral("X-{g}{g}"));
        form.CancelButton->click();
    });
    EXPECT_EQ(storedKeys(), 0);
    EXPECT_EQ(TransportDM->TranErrNumFmt, before);

    runDialog([](TTransportOptionsForm &form) {
        form.FOptionTab->TranErrNumFmtE->setText(QStringLiteral(" X-{g}{g}"));
        form.OKButton->click();
    });
    EXPECT_EQ(stored(transport::kTranErrNumFmtKey), " X-{g}{g}") << "stored as typed";
    EXPECT_EQ(TransportDM->TranErrNumFmt, " X-{g}{g}");
    // The table holds no errands, so the next count is 1, and {g}{g} pads it to two digits: "
    // X-01". The leading space survives into the number too.
    EXPECT_EQ(TransportDM->GetTransportErrandNum(dataset::encodeDate(2024, 3, 5)), " X-01");
}

// Under the pattern, as it is typed, the number that a new errand of today would get by it
// (today's period counted on the database), or that it would get none; nothing is stored.
TEST_P(OptionsTest, ThePatternShowsTheNextNumberAsItIsTyped)
{
    const QDate today = QDate::currentDate();
    const QDate lastYear(today.year() - 1, 12, 31);
    // Two errands of today and one of last 31 December. Counting by year or by day both give 2, so
    // the next number is 3; if C were counted too it would be 4.
    db->execute("INSERT INTO transporterrand (number, transporterranddate, transportrelation, "
                "status) VALUES ('A', '" +
                today.toString(Qt::ISODate).toStdString() + "', 'R', 'a'), ('B', '" +
                today.toString(Qt::ISODate).toStdString() + "', 'R', 'a'), ('C', '" +
                lastYear.toString(Qt::ISODate).toStdString() + "', 'R', 'z')");
    // {g} numbers within the year and {d} within the day, and the count of placeholders sets the
    // digits: three give 003, two give 03. The quotes around PN do not appear in the number. The
    // last pattern has no counter, so no number can be suggested.
    const struct {
        const char *typed;
        QString next;
    } cases[] = {
        {"{g}{g}{g}/yy", QStringLiteral("Sledeći broj: 003/") + today.toString(u"yy")},
        {"\"'PN'\"-{d}{d}.mm", QStringLiteral("Sledeći broj: PN-03.") + today.toString(u"MM")},
        {"PN/yy", QStringLiteral("Bez {g}, {m} ili {d} nema predloga broja.")},
    };
    runDialog([&](TTransportOptionsForm &form) {
        transport::TTransportOptionTabFrame &page = *form.FOptionTab;
        EXPECT_EQ(page.TranErrNumFmtNextLabel->text(),
                  QStringLiteral("Sledeći broj: 0003/") + today.toString(u"yy"))
            << "the stored pattern's, at once";
        EXPECT_TRUE(page.TranErrNumFmtHelpLabel->isVisible());
        for (const auto &c : cases) {
            // keyClicks adds to the text already there, so the field is emptied first. Typing key
            // by key also takes the label through the unfinished patterns.
            page.TranErrNumFmtE->clear();
            QTest::keyClicks(page.TranErrNumFmtE, QString::fromUtf8(c.typed));
            EXPECT_EQ(page.TranErrNumFmtNextLabel->text(), c.next) << c.typed;
        }
        // A count the database cannot give says so, and typing goes on.
        TransportDM->SetZConnection(nullptr);
        // The field still holds "PN/yy" from the last case, which needed no count. Adding {g}
        // makes one necessary, and without a connection it fails.
        QTest::keyClicks(page.TranErrNumFmtE, QStringLiteral("{g}"));
        EXPECT_EQ(page.TranErrNumFmtNextLabel->text(),
                  QStringLiteral("Sledeći broj se ne može izračunati: Veza sa bazom podataka "
                                 "nije otvorena."));
        EXPECT_EQ(page.TranErrNumFmtE->text(), QStringLiteral("PN/yy{g}"));
        // Reconnected before the dialog closes, so that the module is whole again for whatever
        // follows.
        TransportDM->SetZConnection(db.get());
        form.CancelButton->click();
    });
    EXPECT_EQ(storedKeys(), 0);
}

TEST_P(OptionsTest, ADescriptionOfThreeLinesIsStoredAsLinesWithLineEndsAndReadsBack)
{
    runDialog([](TTransportOptionsForm &form) {
        form.FOptionTab->TranErrDescMemo->setPlainText(
            QStringLiteral("Prvi red\nDrugi red\nTreći, ćirilica ž"));
        form.OKButton->click();
    });
    EXPECT_EQ(stored(transport::kTransportErrandDescKey),
              "Prvi red\r\nDrugi red\r\nTreći, ćirilica ž\r\n");
    runDialog([](TTransportOptionsForm &form) {
        EXPECT_EQ(form.FOptionTab->TranErrDescMemo->toPlainText(),
                  QStringLiteral("Prvi red\nDrugi red\nTreći, ćirilica ž"));
        // The line end stored after the third line must not come back as a fourth, empty line.
        EXPECT_EQ(form.FOptionTab->TranErrDescMemo->document()->blockCount(), 3);
        form.CancelButton->click();
    });
}

// "U redu" without a change stores exactly the description that was stored, empty lines at its
// end included.
TEST_P(OptionsTest, OKWithoutAChangeStoresTheDescriptionAsItWas)
{
    for (const char *description :
         {"a\r\n\r\n", "\r\n", "\r\n\r\n", "a\r\n", "a\r\n\r\nb\r\n", "a\r\nb\r\n\r\n\r\n", ""}) {
        SCOPED_TRACE(description);
        // Written straight to the store, past the module, and LoadOptions is not called again: the
        // dialog has to pick the text up when it opens.
        korvel::TDBIniFile(*db).WriteString(transport::kTransportErrandSection,
                                            transport::kTransportErrandDescKey, description);
        runDialog([](TTransportOptionsForm &form) { form.OKButton->click(); });
        EXPECT_EQ(stored(transport::kTransportErrandDescKey), description);
    }
}

TEST_P(OptionsTest, AFailingStoreShowsTheErrorWritesNeitherKeyAndKeepsTheDialogOpen)
{
    // Neither Accepted nor Rejected, so the check at the end cannot pass on the starting value.
    int result = -1;
    result = runDialog([&](TTransportOptionsForm &form) {
        form.FOptionTab->TranErrNumFmtE->setText(QStringLiteral("N{g}"));
        form.FOptionTab->TranErrDescMemo->setPlainText(QStringLiteral("opis"));
        // The description cannot be stored: the second write fails after the first went in.
        db->execute(GetParam() == dataset::Dialect::SQLite
                        ? "CREATE TRIGGER refuse BEFORE INSERT ON dbinifile WHEN NEW.keyname = "
                          "'TransportErrandDesc' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"
                        : "CREATE TRIGGER refuse BEFORE INSERT ON dbinifile FOR EACH ROW "
                          "IF NEW.keyname = 'TransportErrandDesc' THEN "
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF");
        form.OKButton->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(form.FOptionTab->TranErrNumFmtE->text(), QStringLiteral("N{g}"));
        form.CancelButton->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // The pattern's write succeeded before the description failed, so 0 rows means that it was
    // undone as well.
    EXPECT_EQ(storedKeys(), 0) << "nothing half-written";
    EXPECT_EQ(TransportDM->TranErrNumFmt, "{g}{g}{g}{g}/yy");
}

INSTANTIATE_TEST_SUITE_P(Engines, OptionsTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Needs no database: it checks the two conversions between the memo's "\n" and the store's "\r\n".
// Storing ends the last line if it has no end yet, so "jedan" and "jedan\n" are stored alike.
TEST(OptionsDescription, MemoTextAndStoredTextConvert)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"jedan", "jedan\r\n"},
        {"jedan\ndva", "jedan\r\ndva\r\n"},
        {"jedan\n", "jedan\r\n"},
        {"\n", "\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
    };
    for (const auto &[memo, store] : cases)
        EXPECT_EQ(transport::StoredDescription(QString::fromUtf8(memo)), store) << memo;
    // The last line end is dropped when text stands before it, and kept when the last line is
    // empty. Without that, "a\r\n\r\n" would come back as "a\n" and be stored again as "a\r\n",
    // one line short.
    EXPECT_EQ(transport::MemoDescription("a\r\n\r\nb\r\n"), QStringLiteral("a\n\nb"));
    // An empty last line keeps the line break that shows it.
    EXPECT_EQ(transport::MemoDescription("a\r\n\r\n"), QStringLiteral("a\n\n"));
    EXPECT_EQ(transport::MemoDescription("\r\n"), QStringLiteral("\n"));
    // A lone "\r" or "\n" counts as a line end too.
    EXPECT_EQ(transport::MemoDescription("a\rb\nc"), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(transport::MemoDescription("bez kraja"), QStringLiteral("bez kraja"));
}

} // namespace
