#include "modules/GridPrint.h"

#include <algorithm>
#include <numeric>

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include "dataset/Field.h"
#include "dataset/Query.h"
#include "widgets/DBGrid.h"

namespace korvel::console {
namespace {

// The printable width of a portrait and of a landscape page, in screen pixels (96 per inch).
constexpr qreal kPortraitWidth = 680;
constexpr qreal kLandscapeWidth = 1000;
// The sizes of the table's text tried, largest first: the smallest is still easy to read.
constexpr qreal kFontPoints[] = {8, 7.5, 7, 6.5, 6};
// What a cell adds around its text (padding and rules), with room for the printer's rounding.
constexpr qreal kCellAllowance = 12;
// The title of the row numbers that each band of a table split into bands begins with.
const QString kRowNumberTitle = QStringLiteral("Rb.");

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

// Numbers, dates and the yes and no words are never broken over two lines.
bool isWhole(const dataset::Field *field)
{
    if (isNumber(field))
        return true;
    if (!field)
        return false;
    switch (field->dataType()) {
    case dataset::FieldType::Date:
    case dataset::FieldType::DateTime:
    case dataset::FieldType::Boolean: return true;
    default: return false;
    }
}

// The font the table is printed in, measured at the printer's resolution (where no hinting
// rounds the glyphs' widths), in pixels of a screen of 96 per inch.
class TPrintMetrics {
public:
    explicit TPrintMetrics(qreal points)
        : body_(font(points, false), probe()), title_(font(points, true), probe())
    {}
    qreal body(const QString &text) const { return body_.horizontalAdvance(text) * kScale; }
    qreal title(const QString &text) const { return title_.horizontalAdvance(text) * kScale; }

private:
    static constexpr qreal kScale = 96.0 / 1200.0;
    static QFont font(qreal points, bool bold)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    static const QPaintDevice *probe()
    {
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            image.setDotsPerMeterX(47244); // 1200 per inch
            image.setDotsPerMeterY(47244);
            return image;
        }();
        return &device;
    }
    QFontMetricsF body_;
    QFontMetricsF title_;
};

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// How wide a column must be so that nothing of it breaks (its longest word, or its whole value
// where that is never broken), how wide with every value on one line, and how wide with its
// title on one line too: of its texts alone, or of its cells with their allowance.
struct TColumnWidth {
    qreal least = 0;
    qreal values = 0;
    qreal titled = 0;
};

// The printed rows, first to last.
std::pair<int, int> printedRows(const widgets::TDBGrid &grid, const TGridPrint &print)
{
    if (!print.currentRowOnly)
        return {0, grid.model()->rowCount() - 1};
    const dataset::Query *q = grid.dataSet();
    const int row = q != nullptr ? q->currentRow() : -1;
    return {std::max(row, 0), row};
}

TColumnWidth measure(const widgets::TDBGrid &grid, int column, std::pair<int, int> rows,
                     const TPrintMetrics &metrics)
{
    const QAbstractItemModel *model = grid.model();
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    TColumnWidth width;
    for (const QString &word : wordsOf(title))
        width.least = std::max(width.least, metrics.title(word));
    const bool whole = isWhole(grid.columnField(column));
    for (int r = rows.first; r <= rows.second; ++r) {
        const QString text = model->data(model->index(r, column), Qt::DisplayRole).toString();
        const qreal all = metrics.body(text);
        width.values = std::max(width.values, all);
        if (whole) {
            width.least = std::max(width.least, all);
            continue;
        }
        for (const QString &word : wordsOf(text))
            width.least = std::max(width.least, metrics.body(word));
    }
    width.values = std::max(width.values, width.least);
    width.titled = std::max(metrics.title(title), width.values);
    return width;
}

TColumnWidth rowNumberWidth(int rows, const TPrintMetrics &metrics)
{
    const qreal widest =
        std::max(metrics.title(kRowNumberTitle), metrics.body(QString::number(std::max(rows, 1))));
    return {widest, widest, widest};
}

// The widths of a column whose texts were measured in the largest print, in a print of
// `points`: the texts' widths grow with the size, the cell's allowance does not.
TColumnWidth inPrintOf(const TColumnWidth &texts, qreal points)
{
    const qreal scale = points / kFontPoints[0];
    return {texts.least * scale + kCellAllowance, texts.values * scale + kCellAllowance,
            texts.titled * scale + kCellAllowance};
}

// The columns (positions in the printed columns) of each band, as many as the page holds by
// their least widths; more than one band gives each room for the row numbers.
std::vector<std::vector<std::size_t>> splitIntoBands(const std::vector<TColumnWidth> &widths,
                                                     qreal page, qreal rowNumber)
{
    const qreal all =
        std::accumulate(widths.begin(), widths.end(), qreal(0),
                        [](qreal sum, const TColumnWidth &w) { return sum + w.least; });
    std::vector<std::vector<std::size_t>> bands(1);
    if (all <= page) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            bands[0].push_back(i);
        return bands;
    }
    qreal used = rowNumber;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (!bands.back().empty() && used + widths[i].least > page) {
            bands.emplace_back();
            used = rowNumber;
        }
        bands.back().push_back(i);
        used += widths[i].least;
    }
    return bands;
}

// The widths of a band's columns: each its least; what the page has over goes first towards
// each one's values on one line, then towards its title on one line, in proportion to what
// each still lacks.
std::vector<qreal> shareOut(const std::vector<TColumnWidth> &widths, qreal page)
{
    std::vector<qreal> shares;
    for (const TColumnWidth &w : widths)
        shares.push_back(w.least);
    for (const qreal TColumnWidth::*goal : {&TColumnWidth::values, &TColumnWidth::titled}) {
        const qreal spare = page - std::accumulate(shares.begin(), shares.end(), qreal(0));
        qreal wanted = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
            wanted += widths[i].*goal - shares[i];
        if (spare <= 0 || wanted <= 0)
            break;
        const qreal part = std::min<qreal>(1, spare / wanted);
        for (std::size_t i = 0; i < widths.size(); ++i)
            shares[i] += (widths[i].*goal - shares[i]) * part;
    }
    return shares;
}

struct TGridLayout {
    qreal points = kFontPoints[0];
    std::vector<TColumnWidth> widths; // of the printed columns, in their order
    TColumnWidth rowNumber;
    std::vector<std::vector<std::size_t>> bands;
};

// The largest print in the fewest bands. The texts are measured once, in the largest print.
TGridLayout layOut(const widgets::TDBGrid &grid, const TGridPrint &print, qreal page)
{
    const std::pair<int, int> rows = printedRows(grid, print);
    const TPrintMetrics metrics(kFontPoints[0]);
    std::vector<TColumnWidth> texts;
    for (const int c : print.columns)
        texts.push_back(measure(grid, c, rows, metrics));
    const TColumnWidth rowNumbers = rowNumberWidth(rows.second - rows.first + 1, metrics);
    TGridLayout best;
    for (const qreal points : kFontPoints) {
        TGridLayout tried;
        tried.points = points;
        for (const TColumnWidth &t : texts)
            tried.widths.push_back(inPrintOf(t, points));
        tried.rowNumber = inPrintOf(rowNumbers, points);
        tried.bands = splitIntoBands(tried.widths, page, tried.rowNumber.least);
        if (best.bands.empty() || tried.bands.size() < best.bands.size())
            best = std::move(tried);
        if (best.bands.size() == 1)
            break;
    }
    return best;
}

QString percentOf(qreal width, qreal page)
{
    return QString::number(width * 100 / page, 'f', 2) + QLatin1Char('%');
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
    TGridPrint all;
    all.columns = columns;
    const TPrintMetrics metrics(kFontPoints[0]);
    qreal width = 0;
    for (const int c : columns)
        width += inPrintOf(measure(grid, c, printedRows(grid, all), metrics), kFontPoints[0]).least;
    return width > kPortraitWidth;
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
    const qreal page =
        print.orientation == QPageLayout::Landscape ? kLandscapeWidth : kPortraitWidth;
    const TGridLayout layout = layOut(grid, print, page);
    const bool numbered = layout.bands.size() > 1;
    const std::pair<int, int> rows = printedRows(grid, print);

    QString html = QStringLiteral("<h1>") + print.title.toHtmlEscaped() + QStringLiteral("</h1>");
    if (!print.header.isEmpty())
        html += QStringLiteral("<p>") + print.header.toHtmlEscaped() + QStringLiteral("</p>");
    for (const std::vector<std::size_t> &band : layout.bands) {
        std::vector<TColumnWidth> widths;
        if (numbered)
            widths.push_back(layout.rowNumber);
        for (const std::size_t i : band)
            widths.push_back(layout.widths[i]);
        const std::vector<qreal> shares = shareOut(widths, page);
        const qreal tableWidth = std::accumulate(shares.begin(), shares.end(), qreal(0));
        // The title row is repeated on every page.
        html += QStringLiteral("<p>&nbsp;</p><table width=\"%1\" cellspacing=\"0\"><thead><tr>")
                    .arg(percentOf(std::min(tableWidth, page), page));
        std::size_t share = 0;
        const auto title = [&](const QString &text, bool number) {
            html += QStringLiteral("<th width=\"%1\"%2>")
                        .arg(percentOf(shares[share++], tableWidth))
                        .arg(number ? QStringLiteral(" class=\"number\"") : QString()) +
                    text.toHtmlEscaped() + QStringLiteral("</th>");
        };
        if (numbered)
            title(kRowNumberTitle, true);
        for (const std::size_t i : band) {
            const int c = print.columns[i];
            title(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  isNumber(grid.columnField(c)));
        }
        html += QStringLiteral("</tr></thead>");
        for (int r = rows.first; r <= rows.second; ++r) {
            html += QStringLiteral("<tr>");
            if (numbered)
                html += QStringLiteral("<td class=\"number\">%1</td>").arg(r - rows.first + 1);
            for (const std::size_t i : band) {
                const int c = print.columns[i];
                const dataset::Field *field = grid.columnField(c);
                const QString cls = isNumber(field)  ? QStringLiteral(" class=\"number whole\"")
                                    : isWhole(field) ? QStringLiteral(" class=\"whole\"")
                                                     : QString();
                html +=
                    QStringLiteral("<td") + cls + QLatin1Char('>') +
                    model->data(model->index(r, c), Qt::DisplayRole).toString().toHtmlEscaped() +
                    QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    return {print.title, html, print.orientation, layout.points};
}

void WritePrintWizardPdf(const widgets::TDBGrid &grid, std::string_view parameters,
                         const QString &fileName)
{
    WritePdf(GridPrintDocument(grid, DefaultGridPrint(grid, parameters)), fileName);
}

} // namespace korvel::console
