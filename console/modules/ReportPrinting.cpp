#include "modules/ReportPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

#include "dataset/Error.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/WindowGeometry.h"

namespace korvel::console {
namespace {

// Cells of every table get the same padding and a thin rule; labels stand out in grey.
const QString kStyleSheet =
    QStringLiteral("h1 { font-size: 15pt; margin-bottom: 2px; }"
                   "h2 { font-size: 10.5pt; margin-top: 10px; margin-bottom: 3px; }"
                   "p { margin-top: 0px; margin-bottom: 2px; }"
                   "table { border-collapse: collapse; }"
                   "td, th { padding: 2px 4px; border: 1px solid #9a9a9a; vertical-align: top; }"
                   "th { background-color: #e4e4e4; font-weight: bold; text-align: left; }"
                   "td.label { background-color: #f1f1f1; color: #303030; }"
                   "td.number, th.number { text-align: right; }"
                   "td.whole { white-space: nowrap; }");

void setUpPrinter(QPrinter &printer, const TPrintDocument &document)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(document.orientation);
    printer.setPageMargins(QMarginsF(15, 12, 15, 10), QPageLayout::Millimeter);
    printer.setDocName(document.title);
    printer.setCreator(QStringLiteral("Korvel"));
}

// Lays the text out for the printable area less a footer line and prints it page by page,
// each page with its number; the document's own 2 cm print margin would waste the page.
void printOn(QPrinter &printer, const TPrintDocument &document)
{
    QTextDocument text;
    text.documentLayout()->setPaintDevice(&printer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(document.fontPoints);
    text.setDefaultFont(font);
    text.setDefaultStyleSheet(kStyleSheet);
    text.setDocumentMargin(0);
    text.setHtml(document.html);

    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const qreal footer = printer.resolution() * 7 / 25.4; // 7 mm
    const QSizeF body(area.width(), area.height() - footer);
    text.setPageSize(body);
    const int pages = text.pageCount();

    QPainter painter(&printer);
    const QString printed = QStringLiteral("Odštampano ") + QDateTime::currentDateTime().toString(
                                                                QStringLiteral("dd.MM.yyyy HH:mm"));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        painter.save();
        const QRectF visible(QPointF(0, page * body.height()), body);
        painter.translate(0, -visible.top());
        painter.setClipRect(visible);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = visible;
        text.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
        const QRectF line(0, body.height(), body.width(), footer);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, printed);
        painter.drawText(line, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Strana %1 od %2").arg(page + 1).arg(pages));
    }
}

// The file a title is saved as: one name, its slashes (errand numbers such as "0026/26" hold
// them) made dashes, so that the name does not name a folder.
QString PdfFileName(QString title)
{
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    title.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return title + QStringLiteral(".pdf");
}

} // namespace

void WritePdf(const TPrintDocument &document, const QString &fileName)
{
    // QPrinter reports no failure of its own; a file that cannot be opened is found here.
    if (QFile probe(fileName); !probe.open(QIODevice::WriteOnly))
        throw dataset::DatabaseError(dataset::ErrorCategory::State,
                                     "PDF se ne može upisati u datoteku \"" +
                                         fileName.toStdString() + "\".");
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, document);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printOn(printer, document);
}

void ShowPrintPreview(const TPrintDocument &document)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, document);
    // The print dialog proposes its file from the document's name (the part before its
    // extension): the name "Sačuvaj PDF" proposes, so that a slash of the title does not make
    // it a folder.
    printer.setDocName(PdfFileName(document.title));
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setWindowTitle(document.title);
    // Tall enough for a whole page where the screen allows.
    widgets::RememberGeometry(&preview, QStringLiteral("PrintPreview"), QSize(900, 1000));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *target) { printOn(*target, document); });
    if (auto *toolBar = preview.findChild<QToolBar *>()) {
        toolBar->addSeparator();
        QAction *save = toolBar->addAction(QStringLiteral("Sačuvaj PDF"));
        save->setObjectName(QStringLiteral("SavePdfAction"));
        QObject::connect(save, &QAction::triggered, &preview, [&preview, &document] {
            const QString fileName = QFileDialog::getSaveFileName(
                &preview, QStringLiteral("Sačuvaj PDF"), PdfFileName(document.title),
                QStringLiteral("PDF (*.pdf)"));
            if (!fileName.isEmpty())
                widgets::RunGuarded([&] { WritePdf(document, fileName); });
        });
    }
    preview.exec();
}

QString HtmlText(std::string_view text)
{
    QString escaped =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

} // namespace korvel::console
