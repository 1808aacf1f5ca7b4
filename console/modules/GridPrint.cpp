/*
 * Prints a grid as an HTML table built from the texts and column widths it shows. DefaultGridPrint
 * derives the first choices from the parameter text and the grid, and GridPrintDocument turns a
 * set of choices into the page, whether a user has changed them or not. WritePrintWizardPdf chains
 * the two directly. The chosen columns are numbers in the grid's model, so a TGridPrint has to be
 * used with the grid it was made from.
 */
#include "modules/GridPrint.h"

#include <algorithm>

#include "dataset/Field.h"
#include "dataset/Query.h"
#include "widgets/DBGrid.h"

namespace korvel::console {
namespace {

// The printable width of a portrait and of a landscape page, in screen pixels (96 per inch).
constexpr int kPortraitWidth = 680;
constexpr int kLandscapeWidth = 1000;

// A column without a field counts as text.
bool isNumber(const dataset::Field *field)
{
    if (!field)
        return false;
    switch (field->dataType()) {
    case dataset::FieldType::Integer16:
    case dataset::FieldType::Integer32:
    case dataset::FieldType::Integer64:
    case dataset::FieldType::Float: return true;
    default: return false;
    }
}

// Takes the widths as the grid has them now, so a column the user has resized also changes the
// proposed orientation and its share of the printed table.
int widthOf(const widgets::TDBGrid &grid, const std::vector<int> &columns)
{
    int total = 0;
    for (const int c : columns)
        total += grid.columnWidth(c);
    return total;
}

} // namespace

TWizardParameters ParseWizardParameters(std::string_view parameters)
{
    TWizardParameters result;
    const QString text =
        QString::fromUtf8(parameters.data(), static_cast<qsizetype>(parameters.size()));
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        // Splits at the first colon, so "Header: od 10:30" gives the key "header" and the value
        // "od 10:30".
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = piece.left(colon).trimmed().toLower();
        const QString value = piece.mid(colon + 1).trimmed();
        // When a key occurs twice, the later value replaces the earlier one.
        if (key == QLatin1String("title"))
            result.title = value;
        else if (key == QLatin1String("header"))
            result.header = value;
    }
    return result;
}

bool WiderThanPortrait(const widgets::TDBGrid &grid, const std::vector<int> &columns)
{
    // Exactly 680 pixels still fit a portrait page; 681 do not.
    return widthOf(grid, columns) > kPortraitWidth;
}

TGridPrint DefaultGridPrint(const widgets::TDBGrid &grid, std::string_view parameters)
{
    const TWizardParameters wizard = ParseWizardParameters(parameters);
    TGridPrint print;
    print.title = wizard.title;
    print.header = wizard.header;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            print.columns.push_back(c);
    // Needs the column list filled above, since the width is summed over it.
    print.orientation =
        WiderThanPortrait(grid, print.columns) ? QPageLayout::Landscape : QPageLayout::Portrait;
    return print;
}

TPrintDocument GridPrintDocument(const widgets::TDBGrid &grid, const TGridPrint &print)
{
    const QAbstractItemModel *model = grid.model();
    // Sums the printed columns alone, so their percentages add up to about 100 even when others
    // are left out.
    const int totalWidth = widthOf(grid, print.columns);

    QString html = QStringLiteral("<h1>") + print.title.toHtmlEscaped() + QStringLiteral("</h1>");
    if (!print.header.isEmpty())
        html += QStringLiteral("<p>") + print.header.toHtmlEscaped() + QStringLiteral("</p>");
    // The title row is repeated on every page.
    html += QStringLiteral("<p>&nbsp;</p><table width=\"100%\" cellspacing=\"0\"><thead><tr>");
    // Runs parallel to print.columns: entry i describes the i-th printed column, not column i of
    // the grid.
    std::vector<bool> numeric;
    for (const int c : print.columns) {
        numeric.push_back(isNumber(grid.columnField(c)));
        // Widths of 200, 100 and 100 give 50.00, 25.00 and 25.00 percent. The check avoids a
        // division by zero when the total width is zero.
        const double percent = totalWidth > 0 ? grid.columnWidth(c) * 100.0 / totalWidth : 0;
        html += QStringLiteral("<th width=\"%1%\"%2>")
                    .arg(percent, 0, 'f', 2)
                    .arg(numeric.back() ? QStringLiteral(" class=\"number\"") : QString()) +
                model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toHtmlEscaped() +
                QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>");
    int first = 0;
    int last = model->rowCount() - 1;
    if (print.currentRowOnly) {
        const dataset::Query *q = grid.dataSet();
        // Without a dataset, or with a current row of -1, last becomes -1 while the loop starts at
        // 0, so the table prints its title row alone.
        first = last = q != nullptr ? q->currentRow() : -1;
    }
    for (int r = std::max(first, 0); r <= last; ++r) {
        html += QStringLiteral("<tr>");
        for (std::size_t i = 0; i < print.columns.size(); ++i)
            html +=
                (numeric[i] ? QStringLiteral("<td class=\"number\">") : QStringLiteral("<td>")) +
                model->data(model->index(r, print.columns[i]), Qt::DisplayRole)
                    .toString()
                    .toHtmlEscaped() +
                QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    const int pageWidth =
        print.orientation == QPageLayout::Landscape ? kLandscapeWidth : kPortraitWidth;
    // Shrinks the 8 point type in proportion, but not below 6. On a portrait page a table 850 wide
    // gets 8 * 680 / 850 = 6.4 points; one 1360 wide would get 4 and is held at 6.
    const qreal points =
        totalWidth > pageWidth ? std::max<qreal>(6, 8.0 * pageWidth / totalWidth) : 8;
    return {print.title, html, print.orientation, points};
}

void WritePrintWizardPdf(const widgets::TDBGrid &grid, std::string_view parameters,
                         const QString &fileName)
{
    WritePdf(GridPrintDocument(grid, DefaultGridPrint(grid, parameters)), fileName);
}

} // namespace korvel::console
