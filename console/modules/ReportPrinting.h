#pragma once
// What the report engine and the print wizard share: a page laid out as rich text, printed on
// A4 into a PDF file or shown in a print preview that prints or saves a PDF.

#include <string_view>

#include <QPageLayout>
#include <QString>

namespace korvel::console {

struct TPrintDocument {
    QString title; // the PDF's title and the preview's caption
    QString html;  // the page content, in the subset of HTML that QTextDocument lays out
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal fontPoints = 8; // the body text; titles scale with it
};

// Writes the document as a PDF file; throws dataset::DatabaseError (State) when the file
// cannot be written.
void WritePdf(const TPrintDocument &document, const QString &fileName);

// The print preview, with the printer's own print command and "Sačuvaj PDF"; it remembers its
// geometry.
void ShowPrintPreview(const TPrintDocument &document);

// Text for the page: HTML special characters escaped, line breaks kept.
QString HtmlText(std::string_view text);

} // namespace korvel::console
