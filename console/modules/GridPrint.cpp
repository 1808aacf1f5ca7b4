#include "modules/PrintWizard.h"

#include <algorithm>

#include <QHeaderView>

#include "dataset/Field.h"
#include "modules/ConsoleModules.h"
#include "widgets/DBGrid.h"

namespace korvel::console {
namespace {

// The printable width of a portrait and of a landscape page, in screen pixels (96 per inch).
constexpr int kPortraitWidth = 680;
constexpr int kLandscapeWidth = 1000;

bool isNumber(const dataset::Field *field)
{
    if (!field)
        return false;
    switch (field->dataType()) {
    case dataset::FieldType::Integer16:
    case dataset::FieldType::Integer32:
    case dataset::FieldType::Integer64:
    case dataset::FieldType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

TWizardParameters ParseWizardParameters(std::string_view parameters)
{
    TWizardParameters result;
    const QString text = QString::fromUtf8(parameters.data(), static_cast<qsizetype>(parameters.size()));
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = piece.left(colon).trimmed().toLower();
        const QString value = piece.mid(colon + 1).trimmed();
        if (key == QLatin1String("title"))
            result.title = value;
        else if (key == QLatin1String("header"))
            result.header = value;
    }
    return result;
}

TPrintDocument PrintWizardDocument(widgets::TDBGrid &grid, std::string_view parameters)
{
    const TWizardParameters wizard = ParseWizardParameters(parameters);
    const QAbstractItemModel *model = grid.model();
    std::vector<int> shown;
    int totalWidth = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        shown.push_back(c);
        totalWidth += grid.columnWidth(c);
    }

    QString html = QStringLiteral("<h1>") + wizard.title.toHtmlEscaped() + QStringLiteral("</h1>");
    if (!wizard.header.isEmpty())
        html += QStringLiteral("<p>") + wizard.header.toHtmlEscaped() + QStringLiteral("</p>");
    // The title row is repeated on every page.
    html += QStringLiteral("<p>&nbsp;</p><table width=\"100%\" cellspacing=\"0\"><thead><tr>");
    std::vector<bool> numeric;
    for (const int c : shown) {
        numeric.push_back(isNumber(grid.columnField(c)));
        const double percent = totalWidth > 0 ? grid.columnWidth(c) * 100.0 / totalWidth : 0;
        html += QStringLiteral("<th width=\"%1%\"%2>")
                    .arg(percent, 0, 'f', 2)
                    .arg(numeric.back() ? QStringLiteral(" class=\"number\"") : QString()) +
                model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toHtmlEscaped() +
                QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (std::size_t i = 0; i < shown.size(); ++i)
            html += (numeric[i] ? QStringLiteral("<td class=\"number\">") : QStringLiteral("<td>")) +
                    model->data(model->index(r, shown[i]), Qt::DisplayRole)
                        .toString()
                        .toHtmlEscaped() +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // A grid wider than the page is printed smaller, down to a size still easy to read.
    const bool landscape = totalWidth > kPortraitWidth;
    const int pageWidth = landscape ? kLandscapeWidth : kPortraitWidth;
    const qreal points =
        totalWidth > pageWidth ? std::max<qreal>(6, 8.0 * pageWidth / totalWidth) : 8;
    return {wizard.title, html, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            points};
}

void WritePrintWizardPdf(widgets::TDBGrid &grid, std::string_view parameters,
                         const QString &fileName)
{
    WritePdf(PrintWizardDocument(grid, parameters), fileName);
}

void RunPrintWizard(widgets::TDBGrid *grid, std::string_view parameters)
{
    if (grid)
        ShowPrintPreview(PrintWizardDocument(*grid, parameters));
}

} // namespace korvel::console
