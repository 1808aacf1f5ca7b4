// The editor's window on an errand of the demo data: caption and size, the header's rows of
// labels in their order, every label readable and nothing overlapping, the lists and their
// column, the status bar, the bottom buttons and the order of the Tab key.
//
// With KORVEL_SHOT_DIR set, the window is also saved there as errand-editor.png to be looked at.

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "EditorTestSupport.h"
#include "widgets/DBGrid.h"
#include "widgets/StatusBar.h"
#include "widgets/WindowGeometry.h"

namespace editor_tests {
namespace {

class EditorLayoutTest : public EditorFixture {
protected:
    void SetUp() override { ASSERT_TRUE(setUpDatabase(dataset::Dialect::SQLite, true)); }

    // The active demo errand with the most filled in: transporters, a trailer, a comment, products.
    std::int64_t fullestErrand()
    {
        return scalar(
            "SELECT te.transporterrandid FROM transporterrand te WHERE te.status = 'a' ORDER BY "
            "te.transporter2partnerid IS NULL, te.transporterpartnerid IS NULL, "
            "te.additionalvehicleid IS NULL, te.comment IS NULL, (SELECT COUNT(*) FROM "
            "transporterrandproduct p WHERE p.transporterrandid = te.transporterrandid) DESC, "
            "te.transporterrandid LIMIT 1");
    }
};

// The header's labels row by row, left to right; in rows 5 and 6 each memo stands beside a
// column of two dates.
const std::vector<std::vector<const char *>> kRows = {
    {"Broj*", "Datum*", "Disponent", "Vozilo*", "Priključno vozilo", "Vozač"},
    {"Partner", "Kontakt osoba", "Cena", "Broj partnera", "Početni brojač", "Krajnji brojač"},
    {"Trasporter", "Kontakt osoba transportera", "Cena transportera", "Datum ugov. trans.",
     "Relacija prevoza"},
    {"Trasporter 2", "Kontakt osoba transportera 2", "Cena transportera 2"},
    {"Mesto utovara", "Datum utovara od", "Mesto istovara", "Datum istovara od"},
    {"Datum utovara do", "Datum istovara do"},
    {"Izvozna carina", "Granični prelaz", "Uvozna carina"},
    {"Roba", "Količina", "Težina", "Plaćanje"},
    {"Komentar", "Real. datum utov. od", "Real. datum utov. do", "Real. datum istov. od",
     "Real. datum istov. do"},
};

QLabel *labelWithText(QWidget &form, const char *text)
{
    for (QLabel *l : form.findChildren<QLabel *>())
        if (l->text() == QString::fromUtf8(text))
            return l;
    throw std::runtime_error(std::string("no label ") + text);
}

QRect inWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

TEST_F(EditorLayoutTest, TheWindowOnADemoErrand)
{
    openErrand(fullestErrand());
    runEditor([&](Form &form) {
        runIdle();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Putni nalog"));
        // 816 by 644, within the screen with a frame; the offscreen screen may be narrower, so
        // the layout is looked at in the window's own size.
        EXPECT_EQ(form.size(),
                  QSize(816, 644).boundedTo(form.screen()
                                                ->availableGeometry()
                                                .marginsRemoved(widgets::WindowFrameAllowance)
                                                .size()));
        form.resize(816, 644);
        runIdle();
        EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

        // Rows from top to bottom, labels from left to right, each readable in full.
        int rowTop = -1;
        for (std::size_t r = 0; r < kRows.size(); ++r) {
            int left = -1;
            const int top = inWindow(labelWithText(form, kRows[r][0])).top();
            EXPECT_GT(top, rowTop) << "row " << r + 1;
            for (const char *text : kRows[r]) {
                const QLabel *l = labelWithText(form, text);
                const QRect at = inWindow(l);
                EXPECT_EQ(at.top(), top) << text;
                EXPECT_GT(at.left(), left) << text;
                EXPECT_GE(l->width(), l->sizeHint().width()) << text << " is cut";
                EXPECT_TRUE(l->isVisible()) << text;
                left = at.right();
            }
            rowTop = top;
        }
        std::size_t labels = 0;
        for (const auto &row : kRows)
            labels += row.size();
        auto *header = control<QScrollArea>(form, "HeaderPanel");
        EXPECT_EQ(static_cast<std::size_t>(header->widget()->findChildren<QLabel *>().size()),
                  labels);
        EXPECT_FALSE(header->verticalScrollBar()->isVisible()) << "the header fits its 377 pixels";
        EXPECT_FALSE(header->horizontalScrollBar()->isVisible());
        EXPECT_EQ(header->height(), 377);

        // No two controls of the header overlap.
        std::vector<QWidget *> leaves;
        for (QWidget *w : header->widget()->findChildren<QWidget *>())
            if (w->isVisible() &&
                (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) ||
                 qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QPushButton *>(w)))
                leaves.push_back(w);
        for (std::size_t i = 0; i < leaves.size(); ++i)
            for (std::size_t j = i + 1; j < leaves.size(); ++j)
                EXPECT_FALSE(inWindow(leaves[i]).intersects(inWindow(leaves[j])))
                    << leaves[i]->objectName().toStdString() << " overlaps "
                    << leaves[j]->objectName().toStdString();
        EXPECT_EQ(control<QWidget>(form, "LDBMemo")->size(), QSize(240, 61));
        EXPECT_EQ(control<QWidget>(form, "UDBMemo")->size(), QSize(240, 61));

        // The lists: items left, the products' column of 332 pixels right, the status bar below.
        const QRect itemsAt = inWindow(control<QWidget>(form, "TransportErrandItemDBG"));
        const QRect productsAt = inWindow(control<QWidget>(form, "ProductsPanel"));
        EXPECT_EQ(productsAt.width(), 332);
        EXPECT_LT(itemsAt.right(), productsAt.left());
        EXPECT_EQ(control<QWidget>(form, "ItemsNavPanel")->height(), 41);
        auto *productGrid = control<widgets::TDBGrid>(form, "TransportErrandProductDBG");
        EXPECT_EQ(productGrid->columnWidth(0), 132);
        EXPECT_GT(productGrid->model()->rowCount(), 0);
        auto *status = control<widgets::TStatusBar>(form, "StatusBar");
        ASSERT_EQ(status->panelCount(), 3);
        EXPECT_EQ(status->panelText(0), QStringLiteral(" Status:"));
        EXPECT_FALSE(status->panelText(1).isEmpty());
        EXPECT_GT(inWindow(status).top(), itemsAt.bottom());

        // The bottom panel, left to right; the card's button is there but hidden.
        const char *bottom[] = {"CopyButton", "PrintButton", "StatusButton",
                                "OKButton",   "ApplyButton", "CancelButton"};
        const char *captions[] = {"Kopiraj u Račun", "Š&tampaj", "&Status",
                                  "&U redu",         "&Primeni", "&Otkaži"};
        int left = -1;
        for (std::size_t i = 0; i < std::size(bottom); ++i) {
            auto *b = control<QPushButton>(form, bottom[i]);
            EXPECT_EQ(b->text(), QString::fromUtf8(captions[i]));
            EXPECT_GT(inWindow(b).left(), left) << bottom[i];
            left = inWindow(b).right();
        }
        EXPECT_GT(inWindow(control<QWidget>(form, "PrintButton")).left() -
                      inWindow(control<QWidget>(form, "CopyButton")).right(),
                  200);
        EXPECT_EQ(control<QPushButton>(form, "PrintCardButton")->text(),
                  QStringLiteral("Š&tampaj kart."));
        EXPECT_FALSE(control<QWidget>(form, "PrintCardButton")->isVisible());

        // The number has the focus; Tab skips display fields and date buttons.
        QWidget *at = control<QWidget>(form, "NumberDBE");
        EXPECT_EQ(form.focusWidget(), at);
        const char *tabOrder[] = {
            "DateDBE",      "PublisherButton", "VehicleButton",    "AdditionalVehicleButton",
            "DriverButton", "PartnerButton",   "ContactPersonDBE", "PriceDBE"};
        for (const char *next : tabOrder) {
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !at->isEnabled());
            EXPECT_EQ(at->objectName().toStdString(), next);
        }

        if (const QByteArray dir = qgetenv("KORVEL_SHOT_DIR"); !dir.isEmpty())
            form.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/errand-editor.png"));
        click(form, "CancelButton");
    });
}

} // namespace
} // namespace editor_tests
