// The console as a Serbian-speaking user meets it: Qt's own texts (context menus, the print
// preview, the wizard and dialog buttons, file dialogs) in Serbian Latin with Serbian number
// forms, and the main window, its tab's splitter, the options dialog and the print preview
// where the user left them.

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWizard>

#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SerbianLanguage.h"
#include "app/SnapinPage.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "dataset/Sqlite.h"
#include "modules/ReportPrinting.h"
#include "widgets/Actions.h"
#include "widgets/WindowGeometry.h"

namespace {

using korvel::IRef;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;

// Checks the texts Qt itself supplies and then the windows' remembered places. The language is
// installed once for the whole process, and each text test asks for it before making a widget,
// because widgets take their captions as they are built. The window tests share a fixture that
// sends stored geometry to an ini file in a temporary folder; they open a window, change it, close
// it and open another to compare. Modal dialogs block their caller, so the function that inspects
// and closes one is registered with whenModal before the call that opens it.
void installSerbian()
{
    static const bool installed = korvel::console::InstallSerbianLanguage(*qApp);
    // The macro returns only from this helper, so a calling test would go on and fail on its texts
    // as well.
    ASSERT_TRUE(installed);
}

// The captions of a menu's items, without the shortcut Qt adds after a tab.
QStringList captions(const QMenu &menu)
{
    QStringList texts;
    // A caption such as "&Kopiraj", a tab and "Ctrl+C" gives "&Kopiraj"; one without a tab is kept
    // whole. The ampersands stay and are part of what the tests compare.
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

QStringList actionTexts(const QWidget &window)
{
    // findChildren searches the whole tree, so actions held by inner widgets of the window are
    // found too.
    QStringList texts;
    for (const QAction *action : window.findChildren<QAction *>())
        texts << action->text();
    return texts;
}

TEST(SerbianLanguage, QtsOwnTextsAreSerbianLatin)
{
    installSerbian();
    const QStringList editMenu = {QStringLiteral("&Opozovi"),   QStringLiteral("&Ponovi"),
                                  QStringLiteral("Is&eci"),     QStringLiteral("&Kopiraj"),
                                  QStringLiteral("&Nalepi"),    QStringLiteral("Izbriši"),
                                  QStringLiteral("Izaberi sve")};
    QLineEdit line;
    // The caller owns the menu. Being declared after its widget, it is destroyed before it.
    const std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    for (const QString &item : editMenu)
        EXPECT_TRUE(captions(*lineMenu).contains(item)) << item.toStdString();
    // A plain text editor builds its menu in other Qt code than a line edit, so the same captions
    // are checked again.
    QPlainTextEdit memo;
    const std::unique_ptr<QMenu> memoMenu(memo.createStandardContextMenu());
    for (const QString &item : editMenu)
        EXPECT_TRUE(captions(*memoMenu).contains(item)) << item.toStdString();

    QPrintPreviewDialog preview;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Pregled pre štampe"));
    const QStringList previewActions = actionTexts(preview);
    for (const char *text : {"Sledeća strana", "Prethodna strana", "Prva strana",
                             "Poslednja strana", "Prilagodi širini", "Cela strana", "Uvećaj",
                             "Umanji", "Uspravno", "Položeno", "Štampaj", "Podešavanje strane"})
        EXPECT_TRUE(previewActions.contains(QString::fromUtf8(text))) << text;

    QWizard wizard;
    EXPECT_EQ(wizard.buttonText(QWizard::BackButton), QStringLiteral("< &Nazad"));
    EXPECT_EQ(wizard.buttonText(QWizard::NextButton), QStringLiteral("&Dalje >"));
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), QStringLiteral("&Završi"));
    EXPECT_EQ(wizard.buttonText(QWizard::CancelButton), QStringLiteral("Otkaži"));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("U redu"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Otkaži"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Sačuvaj"));

    // Qt's own file dialog, as the print preview's "Sačuvaj PDF" shows it.
    QFileDialog files(nullptr, QStringLiteral("Sačuvaj PDF"));
    // A native dialog would not have the child labels and buttons that are looked up below.
    files.setOption(QFileDialog::DontUseNativeDialog);
    // The accept mode decides the button: a dialog for opening would have no Save button to find.
    files.setAcceptMode(QFileDialog::AcceptSave);
    // Looks labels up by the object names Qt gives them inside its dialog. A name that is not
    // found yields an empty text, so the comparison fails without touching a null pointer.
    const auto label = [&files](const char *name) {
        const auto *found = files.findChild<QLabel *>(QString::fromLatin1(name));
        return found ? found->text() : QString();
    };
    EXPECT_EQ(label("fileNameLabel"), QStringLiteral("&Naziv datoteke:"));
    EXPECT_EQ(label("lookInLabel"), QStringLiteral("Traži u:"));
    EXPECT_EQ(label("fileTypeLabel"), QStringLiteral("Vrsta datoteka:"));
    const auto *box = files.findChild<QDialogButtonBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Save)->text(), QStringLiteral("&Sačuvaj"));

    // The default locale, which the installation has to set. The name sr_RS does not tell the
    // script, so Latin is checked separately.
    EXPECT_EQ(QLocale().name(), QStringLiteral("sr_RS"));
    EXPECT_EQ(QLocale().script(), QLocale::LatinScript);
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
}

// The file dialog's list: a folder's type, a file's type, size and date in Serbian Latin (no
// English month names, no Cyrillic from the MIME database), the date as dd.mm.gggg.
TEST(SerbianLanguage, FileDialogsListSizesTypesAndDatesInSerbianLatin)
{
    installSerbian();
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Nalozi"));
    QFile pdf(folder.filePath(QStringLiteral("Nalog za transport 0025-26.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // 1536 bytes are exactly 1.5 KiB, which shows the decimal comma and the two decimals in "1,50
    // KiB".
    pdf.write(QByteArray(1536, 'x'));
    pdf.close();
    // A day and a month of one digit each, so that the leading zeros in "02.06.2026" are checked.
    const QDateTime modified(QDate(2026, 6, 2), QTime(14, 5));
    // The time is set in a second opening, after the writing that would change it. ReadWrite keeps
    // the content, where WriteOnly alone would empty the file.
    ASSERT_TRUE(pdf.open(QIODevice::ReadWrite));
    ASSERT_TRUE(pdf.setFileTime(modified, QFileDevice::FileModificationTime));
    pdf.close();

    QFileDialog files(nullptr, QStringLiteral("Sačuvaj PDF"), folder.path());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setViewMode(QFileDialog::Detail);
    files.show();
    // QFileDialog has no proxy model by default and the test sets none, so one found here comes
    // from the installed language.
    const QAbstractItemModel *list = files.proxyModel();
    ASSERT_NE(list, nullptr);
    // Maps the folder from the file system model into the proxy on each call, because rows may
    // move while the list fills. Gives an invalid index when the name is not listed.
    const auto rowOf = [&](const QString &name) {
        const QModelIndex root = files.proxyModel()->mapFromSource(
            files.findChild<QFileSystemModel *>()->index(folder.path()));
        for (int r = 0; r < list->rowCount(root); ++r)
            if (list->index(r, 0, root).data().toString() == name)
                return list->index(r, 0, root);
        return QModelIndex();
    };
    // QFileSystemModel reads folders in the background, so the file may not be listed yet when
    // show() returns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rowOf(QStringLiteral("Nalog za transport 0025-26.pdf")).isValid(); }, 5000));
    const QModelIndex file = rowOf(QStringLiteral("Nalog za transport 0025-26.pdf"));
    const QModelIndex sub = rowOf(QStringLiteral("Nalozi"));
    ASSERT_TRUE(sub.isValid());
    // Reads another cell of the same row: column 1 is the size, 2 the type and 3 the date.
    const auto column = [](const QModelIndex &row, int c) {
        return row.sibling(row.row(), c).data().toString();
    };
    EXPECT_EQ(column(sub, 2), QStringLiteral("Fascikla"));
    EXPECT_EQ(column(file, 2), QStringLiteral("PDF datoteka"));
    EXPECT_EQ(column(file, 1), QStringLiteral("1,50 KiB"));
    EXPECT_EQ(column(file, 3), QStringLiteral("02.06.2026 14:05"));
}

// A console over the test module with its own settings file for the windows.
class RememberedWindows : public console_tests::ModalTest {
protected:
    void SetUp() override
    {
        // Redirects the geometry of all windows in the process, so the former store is kept for
        // TearDown to put back.
        previous_ = widgets::setGeometrySettings(&stored);
        settings.sqlitePath = folder.filePath(QStringLiteral("korvel.db")).toStdString();
        settings.modulePaths = {KORVEL_TESTSNAPIN};
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(settings.sqlitePath), "demo"));
        console = IRef<TConsole>(new TConsole(security, {}));
    }
    // The store has to be put back before the fixture ends, because stored is a member and the
    // pointer to it would outlive it.
    void TearDown() override
    {
        console->UnloadModules();
        console.reset();
        widgets::setGeometrySettings(previous_);
    }

    // The caller owns the window and calls ShutDown on it before making another, since both load
    // the same module into the one console.
    std::unique_ptr<TMainWindow> mainWindow()
    {
        auto window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules(folder.path());
        return window;
    }

    // Has to stay declared before stored, whose initializer takes its path from this folder.
    QTemporaryDir folder;
    QSettings stored{folder.filePath(QStringLiteral("korvel-console.ini")), QSettings::IniFormat};
    korvel::console::ConsoleSettings settings;
    IRef<TConsole> console;

private:
    QSettings *previous_ = nullptr;
};

TEST_F(RememberedWindows, MainWindowAndItsSplitterComeBackAsTheyWereLeft)
{
    QRect left;
    QList<int> division;
    {
        auto window = mainWindow();
        window->show();
        window->setGeometry(30, 40, 700, 500);
        // Lets the new size reach the layout before the splitter's width is read.
        QCoreApplication::processEvents();
        QSplitter *splitter = window->page(0)->splitter();
        // The two panes and the handle share the width: with 700 pixels and a handle of 5, the
        // panes get 150 and 545.
        splitter->setSizes({150, splitter->width() - 150 - splitter->handleWidth()});
        // Read back instead of assumed, since the splitter may adjust the sizes it is given.
        division = splitter->sizes();
        left = window->geometry();
        window->close();
        window->ShutDown();
    }
    auto again = mainWindow();
    // Compared before show(), so the geometry has to be restored by the time the window is built
    // and its modules are loaded.
    EXPECT_EQ(again->geometry(), left);
    again->show();
    // The splitter's sizes are final only after the layout has run, so they are compared later
    // than the window's geometry.
    QCoreApplication::processEvents();
    EXPECT_EQ(again->page(0)->splitter()->sizes(), division);
    again->ShutDown();
}

TEST_F(RememberedWindows, OptionsDialogComesBackInItsSize)
{
    auto window = mainWindow();
    window->show();
    QSize shown;
    console_tests::whenModal<korvel::console::TOptionsDialog>(
        context, [](korvel::console::TOptionsDialog &dialog) {
            // The dialog is resized and then cancelled, so its size has to be remembered even when
            // its settings are not stored.
            dialog.resize(560, 420);
            dialog.reject();
        });
    window->actions()->action(QStringLiteral("Options"))->execute();
    console_tests::whenModal<korvel::console::TOptionsDialog>(
        context, [&shown](korvel::console::TOptionsDialog &dialog) {
            shown = dialog.size();
            dialog.reject();
        });
    window->actions()->action(QStringLiteral("Options"))->execute();
    EXPECT_EQ(shown, QSize(560, 420));
    window->ShutDown();
}

TEST_F(RememberedWindows, OptionsDialogTakesEnterAsOKAndEscAsCancel)
{
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto &c : cases) {
        korvel::console::TOptionsDialog dialog(*console, settings);
        console_tests::whenModal<korvel::console::TOptionsDialog>(
            context, [&c](korvel::console::TOptionsDialog &shown) {
                // With the focus on a check box and not on a button, the key has to work through
                // the dialog's own handling of Enter and Esc.
                shown.getWindowBox()->setFocus();
                QTest::keyClick(shown.getWindowBox(), c.key);
                // If the key did nothing, exec() would never return. The result -1 is neither
                // Accepted nor Rejected, so the test fails instead of hanging.
                if (shown.isVisible())
                    shown.done(-1);
            });
        EXPECT_EQ(dialog.exec(), c.result) << c.key;
    }
}

TEST_F(RememberedWindows, PrintPreviewStartsWithinTheScreenThenComesBackInItsSize)
{
    const korvel::console::TPrintDocument page{QStringLiteral("Vozila"),
                                               QStringLiteral("<p>x</p>")};
    QSize first, second;
    QRect screen;
    // The preview exists only during the blocking call, so its measurements are copied out through
    // references.
    console_tests::whenModal<QPrintPreviewDialog>(context, [&](QPrintPreviewDialog &preview) {
        first = preview.size();
        screen = preview.screen()->availableGeometry();
        preview.resize(600, 500);
        preview.reject();
    });
    korvel::console::ShowPrintPreview(page);
    console_tests::whenModal<QPrintPreviewDialog>(context, [&](QPrintPreviewDialog &preview) {
        second = preview.size();
        preview.reject();
    });
    korvel::console::ShowPrintPreview(page);
    // 900 by 1000 where the screen allows; never more than the screen.
    EXPECT_EQ(first.width(), std::min(900, screen.width() - 8));
    // The height has only an upper bound, while the width is exact: 900 on a screen 1920 wide, 792
    // on one 800 wide.
    EXPECT_LE(first.height(), screen.height());
    EXPECT_EQ(second, QSize(600, 500));
}

} // namespace
