#pragma once
// What the console module tests share: a console database with a few rows that carry Serbian
// letters, acting inside a modal window's own event loop, typing any letter, and reading the
// text of a PDF (and whether a printed grid's words stand in it whole).

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "schema/ConsoleSchema.h"
#include "support/TestDatabases.h"

namespace console_tests {

// The console schema with employees, partners, products, warehouses and users; nullptr when
// MariaDB is asked for and not configured.
inline std::unique_ptr<dataset::Connection> consoleDatabase(dataset::Dialect dialect)
{
    auto db = testing_support::freshDatabase(dialect);
    if (!db)
        return db;
    korvel::createConsoleSchema(*db);
    testing_support::executeScript(*db, R"(
INSERT INTO employee (firstname, lastname, jobtitle) VALUES ('Marko', 'Petrović', 'Vozač');
INSERT INTO employee (firstname, lastname, jobtitle) VALUES ('Đorđe', 'Šćekić', 'Vozač C+E');
INSERT INTO employee (firstname, lastname, jobtitle) VALUES ('Živko', 'Čolić', 'Vozač pratilac');
INSERT INTO partner (name, contactperson, city) VALUES ('Žitopromet d.o.o.', 'Ljiljana Đurić', 'Čačak');
INSERT INTO partner (name, contactperson, city) VALUES ('Šećerana Crvenka', 'Nenad Ćirić', 'Crvenka');
INSERT INTO partner (name, contactperson, city) VALUES ('Agrotrans', NULL, 'Niš');
INSERT INTO product (name, price, unit) VALUES ('Šećer kristal', 89.9, 'kg');
INSERT INTO product (name, price, unit) VALUES ('Brašno T-400', 64.5, 'kg');
INSERT INTO product (name, price, unit) VALUES ('Ulje suncokretovo', 199.99, 'l');
INSERT INTO warehouse (name, address, status) VALUES ('Centralni magacin', 'Beograd', 'primary');
INSERT INTO warehouse (name, address, status) VALUES ('Magacin Novi Sad', 'Novi Sad', 'active');
INSERT INTO warehouse (name, address, status) VALUES ('Magacin Niš', 'Niš', 'active');
INSERT INTO user (username, firstname, lastname, active) VALUES ('demo', 'Dragan', 'Đokić', 'y');
INSERT INTO user (username, firstname, lastname, active) VALUES ('zika', 'Žika', 'Šarić', 'y');
INSERT INTO user (username, firstname, lastname, active) VALUES ('stari', 'Nenad', 'Nikolić', 'n');
)");
    return db;
}

// keyClicks refuses letters outside Latin-1 (č ć š đ ž); they go one by one.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The window's child of that type and name; the test fails when there is none.
template <class W>
W *namedChild(QWidget &window, const char *name)
{
    auto *found = window.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs `act` on the next modal window of type W once it is shown, inside its event loop: not
// on the one shown now, whose own event loop runs while the next is being made (while its
// statements are answered).
template <class W>
void whenModal(QObject &context, std::function<void(W &)> act)
{
    auto *timer = new QTimer(&context);
    timer->setInterval(5);
    const QPointer<QWidget> shown = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, shown] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (window != nullptr && window != shown.data()) {
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start();
}

// A test that opens modal windows: one still open after ten seconds is closed and fails the
// test, so that a dialog that ignores its keys cannot hang the suite.
class ModalTest : public ::testing::Test {
protected:
    ModalTest()
    {
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, &context, [] {
            while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal window stayed open: "
                              << dialog->metaObject()->className();
                dialog->reject();
            }
        });
        watchdog_.start(10000);
    }

    QObject context;

private:
    QTimer watchdog_;
};

// Where a test writes its PDFs; kept after the run when KORVEL_KEEP_TEST_OUTPUT is set.
inline QString outputDir()
{
    struct Output {
        Output()
        {
            if (qEnvironmentVariableIsEmpty("KORVEL_KEEP_TEST_OUTPUT"))
                return;
            dir.setAutoRemove(false);
            std::cout << "test output in " << dir.path().toStdString() << "\n";
        }
        QTemporaryDir dir;
    };
    static Output output;
    return output.dir.path();
}

// The text of a PDF as pdftotext reads it, in reading order.
inline QString pdfText(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << fileName.toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of the cells of a grid's model that a PDF of it does not hold whole, as often as
// they are missing: a number, date or word broken over two lines is not found as one word.
inline QStringList wordsBrokenInPdf(const QAbstractItemModel &cells, const QString &fileName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::map<QString, int> wanted;
    for (int r = 0; r < cells.rowCount(); ++r)
        for (int c = 0; c < cells.columnCount(); ++c)
            for (const QString &word :
                 cells.index(r, c).data().toString().split(blanks, Qt::SkipEmptyParts))
                ++wanted[word];
    // pdftotext gives the font's ligatures ("ﬁ") as characters of their own.
    const QString text = pdfText(fileName).normalized(QString::NormalizationForm_KC);
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
        if (const auto found = wanted.find(word); found != wanted.end())
            --found->second;
    QStringList broken;
    for (const auto &[word, missing] : wanted)
        for (int i = 0; i < missing; ++i)
            broken << word;
    return broken;
}

} // namespace console_tests
