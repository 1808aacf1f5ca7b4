/*
 * Turns one errand into a single HTML page for print. ErrandReportDocument joins the heading, the
 * field sections, the detail tables and the signature line, and both the preview and the PDF take
 * that document. Header fields are driven by tables: itemText makes a field's text by its kind,
 * and sectionHtml lays the texts out. Detail rows come from a dataset the caller holds or from the
 * database by the errand's key; both sources give the columns in the same order, because the table
 * builders read them by position.
 */
#include "modules/ErrandReport.h"

#include <vector>

#include "dataset/Format.h"
#include "dataset/Query.h"
#include "host/CommonResourceString.h"

namespace korvel::console {
namespace {

using Rows = std::vector<std::vector<dataset::Value>>;

// Date, DateTime and Status choose how itemText converts the value. Long changes the layout in
// sectionHtml instead, and its text is made the same way as that of Text.
enum class Kind { Text, Date, DateTime, Long, Status };

// The field name is looked up in the errand dataset at print time, so a misspelt name raises no
// error: its label is printed with an empty value. The pointers refer to string literals and own
// nothing.
struct Item {
    const char *field;
    const char *label;
    Kind kind = Kind::Text;
};

// The order of the items is their order on paper and also decides which of them share a line.
// Adding an item or changing a kind can therefore regroup the short items after it, up to the next
// Long one.
struct Section {
    const char *title;
    std::vector<Item> items;
};

// In the first section, number and date share a line and the Long route takes the next. Then come
// status with username, driver with vehicle, and the additional vehicle with the start counter.
// The end counter is left over and gets a half-empty line.
const std::vector<Section> &errandSections()
{
    // Built at the first call and kept until the program ends, so the returned reference and the
    // item pointers taken from it stay valid.
    static const std::vector<Section> sections = {
        {"Osnovni podaci",
         {{"number", "Broj"},
          {"transporterranddate", "Datum", Kind::Date},
          {"transportrelation", "Relacija prevoza", Kind::Long},
          {"status", "Status", Kind::Status},
          {"username", "Disponent"},
          {"driver", "Vozač"},
          {"vehicle", "Vozilo"},
          {"additionalvehicle", "Priključno vozilo"},
          {"additionalstartcounter", "Početni brojač"},
          {"additionalendcounter", "Krajnji brojač"}}},
        {"Partner i transporteri",
         {{"partnername", "Partner"},
          {"contactperson", "Kontakt osoba"},
          {"partnernumber", "Broj partnera"},
          {"contracteddate", "Datum ugov. trans.", Kind::Date},
          {"transporterpartnername", "Transporter"},
          {"transportercontactperson", "Kontakt transportera"},
          {"transporter2partnername", "Transporter 2"},
          {"transporter2contactperson", "Kontakt transportera 2"}}},
        {"Utovar i istovar",
         {{"loadingplace", "Mesto utovara", Kind::Long},
          {"loadingstartdate", "Datum utovara od", Kind::Date},
          {"loadingenddate", "Datum utovara do", Kind::Date},
          {"unloadingplace", "Mesto istovara", Kind::Long},
          {"unloadingstartdate", "Datum istovara od", Kind::Date},
          {"unloadingenddate", "Datum istovara do", Kind::Date},
          {"exportcustoms", "Izvozna carina"},
          {"importcustoms", "Uvozna carina"},
          {"bordercrossing", "Granični prelaz"}}},
        {"Roba i cene",
         {{"goods", "Roba"},
          {"quantity", "Količina"},
          {"weight", "Težina"},
          {"price", "Cena"},
          {"transporterprice", "Cena transportera"},
          {"transporter2price", "Cena transportera 2"},
          {"payment", "Plaćanje", Kind::Long}}},
        {"Realizacija",
         {{"rloadingstartdate", "Real. datum utov. od", Kind::Date},
          {"rloadingenddate", "Real. datum utov. do", Kind::Date},
          {"runloadingstartdate", "Real. datum istov. od", Kind::Date},
          {"runloadingenddate", "Real. datum istov. do", Kind::Date},
          {"comment", "Komentar", Kind::Long}}},
    };
    return sections;
}

// The card: who is responsible, for what route and when; no prices.
const std::vector<Section> &cardSections()
{
    // The short items between Long ones are even in number here, so no line of the card is left
    // half empty. A new short item would change that unless it comes with a second one.
    static const std::vector<Section> sections = {
        {"Osnovni podaci",
         {{"number", "Broj"},
          {"transporterranddate", "Datum", Kind::Date},
          {"transportrelation", "Relacija prevoza", Kind::Long},
          {"username", "Disponent"},
          {"driver", "Vozač"},
          {"vehicle", "Vozilo"},
          {"additionalvehicle", "Priključno vozilo"},
          {"partnername", "Partner"},
          {"contactperson", "Kontakt osoba"}}},
        {"Utovar i istovar",
         {{"loadingplace", "Mesto utovara", Kind::Long},
          {"loadingstartdate", "Datum utovara od", Kind::Date},
          {"loadingenddate", "Datum utovara do", Kind::Date},
          {"unloadingplace", "Mesto istovara", Kind::Long},
          {"unloadingstartdate", "Datum istovara od", Kind::Date},
          {"unloadingenddate", "Datum istovara do", Kind::Date},
          {"rloadingstartdate", "Real. datum utov. od", Kind::Date},
          {"rloadingenddate", "Real. datum utov. do", Kind::Date},
          {"runloadingstartdate", "Real. datum istov. od", Kind::Date},
          {"runloadingenddate", "Real. datum istov. do", Kind::Date},
          {"comment", "Komentar", Kind::Long}}},
    };
    return sections;
}

// Converts without any HTML escaping, so in the page body it is used for the fixed titles, labels
// and roles. Field values go through HtmlText.
QString utf8(const std::string &text) { return QString::fromStdString(text); }

// Dates travel as ISO text; the page shows them as the console writes dates.
std::string dateText(const dataset::Value &value, bool withTime)
{
    // Leaves the cell empty for a date not yet entered.
    if (value.isNull())
        return {};
    const std::string iso = value.asText();
    // With a time the whole text is parsed. Without one it is first cut to the ten characters of
    // yyyy-mm-dd, so a time part never reaches the date parser: "2024-03-05 14:30:00" prints as
    // 05.03.2024. A shorter text is passed on as it is.
    if (withTime) {
        if (const auto parsed = dataset::parseIsoDateTime(iso))
            return dataset::formatDateTime("dd.mm.yyyy hh:nn", *parsed);
    } else if (const auto parsed = dataset::parseIsoDate(iso.substr(0, 10))) {
        return dataset::formatDateTime("dd.mm.yyyy", *parsed);
    }
    // Text that does not parse is printed as stored, so an odd value stays visible on paper.
    return iso;
}

// A field the dataset lacks and a null field both give an empty text, so callers need no check of
// their own.
std::string itemText(const dataset::Query &errand, const Item &item)
{
    const dataset::Field *field = errand.findField(item.field);
    if (!field || field->isNull())
        return {};
    switch (item.kind) {
    case Kind::Date: return dateText(field->value(), false);
    case Kind::DateTime: return dateText(field->value(), true);
    // The braces keep the local code inside this case; without them the jump to default would
    // cross its initialization and not compile.
    case Kind::Status: {
        const std::string code = field->asString();
        // A code other than the two known ones is printed itself, so a new status shows up as its
        // raw code until it gets a caption here.
        return code == "a"   ? _ERRAND_STATUS_ACTIVE_CAPTION
               : code == "z" ? _ERRAND_STATUS_CLOSED_CAPTION
                             : code;
    }
    default: return field->displayText();
    }
}

// Label and value pairs two to a line; a long text takes a line of its own.
QString sectionHtml(const dataset::Query &errand, const Section &section)
{
    QString html = QStringLiteral("<h2>") + utf8(section.title) +
                   QStringLiteral("</h2><table width=\"100%\" cellspacing=\"0\">");
    // One label and value pair takes 20% and 30% of the width, so two pairs fill the line. The
    // rows written below keep to this grid of four columns.
    const auto cells = [&](const Item &item) -> QString {
        return QStringLiteral("<td class=\"label\" width=\"20%\">") + utf8(item.label) +
               QStringLiteral("</td><td width=\"30%\">") + HtmlText(itemText(errand, item)) +
               QStringLiteral("</td>");
    };
    // The short item still waiting for a partner on its line, or null. It points into
    // section.items, which does not change during the loop.
    const Item *pending = nullptr;
    // Writes a waiting item with two blank cells in place of the missing pair, which keeps the row
    // at four columns. With nothing waiting it does nothing, so it can be called at any point.
    const auto flush = [&] {
        if (pending)
            html += QStringLiteral("<tr>") + cells(*pending) +
                    QStringLiteral("<td class=\"label\">&nbsp;</td><td>&nbsp;</td></tr>");
        pending = nullptr;
    };
    for (const Item &item : section.items) {
        if (item.kind == Kind::Long) {
            // The waiting item must be written before the long one, or it would appear after it
            // and out of the table's order.
            flush();
            // The value spans the three columns that the label leaves free.
            html += QStringLiteral("<tr><td class=\"label\">") + utf8(item.label) +
                    QStringLiteral("</td><td colspan=\"3\">") + HtmlText(itemText(errand, item)) +
                    QStringLiteral("</td></tr>");
        } else if (pending) {
            html +=
                QStringLiteral("<tr>") + cells(*pending) + cells(item) + QStringLiteral("</tr>");
            pending = nullptr;
        } else {
            pending = &item;
        }
    }
    // Without this last call, a section with an unpaired short item at its end would lose that
    // item.
    flush();
    return html + QStringLiteral("</table>");
}

// The number flag puts the "number" class on the heading and on the cells below it, so both are
// styled alike.
struct ListColumn {
    const char *title;
    bool number;
};

// With `total`, the last row is a sum and printed bold.
QString listHtml(const char *title, const std::vector<ListColumn> &columns,
                 const std::vector<std::vector<std::string>> &rows, bool total = false)
{
    QString html = QStringLiteral("<h2>") + utf8(title) +
                   QStringLiteral("</h2><table width=\"100%\" cellspacing=\"0\"><thead><tr>");
    for (const auto &c : columns)
        html += (c.number ? QStringLiteral("<th class=\"number\">") : QStringLiteral("<th>")) +
                utf8(c.title) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Compares r + 1 with the size, which avoids subtracting from an unsigned zero. Of four
        // rows, r = 3 is the bold one.
        const bool bold = total && r + 1 == rows.size();
        html += QStringLiteral("<tr>");
        // The cell position also indexes columns, without a check, so a row must not hold more
        // cells than there are columns.
        for (std::size_t i = 0; i < rows[r].size(); ++i)
            html += (columns[i].number ? QStringLiteral("<td class=\"number\">")
                                       : QStringLiteral("<td>")) +
                    (bold ? QStringLiteral("<b>") + HtmlText(rows[r][i]) + QStringLiteral("</b>")
                          : HtmlText(rows[r][i])) +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Looks each name up once, then reads the records by row number. The result keeps the order of
// names, which the callers rely on.
Rows rowsOfQuery(const dataset::Query &query, const std::vector<const char *> &names)
{
    std::vector<int> indexes;
    for (const char *name : names) {
        const dataset::Field *field = query.findField(name);
        // A missing field is marked with -1 and later yields a null value, so the columns after it
        // keep their positions.
        indexes.push_back(field ? field->index() : -1);
    }
    Rows rows;
    for (int r = 0; r < query.recordCount(); ++r) {
        auto &row = rows.emplace_back();
        for (const int index : indexes)
            row.push_back(index < 0 ? dataset::Value() : query.valueAt(r, index));
    }
    return rows;
}

// The statement must hold one placeholder, for the errand's key, and select its columns in the
// order the caller reads them.
Rows rowsOfErrand(const dataset::Query &errand, const char *sql)
{
    const dataset::Field *key = errand.findField("transporterrandid");
    dataset::Connection *connection = errand.connection();
    // An errand without a positive key has no stored rows to look for, so no query is run and the
    // result is empty.
    if (!key || key->asLargeInt() <= 0 || !connection)
        return {};
    const dataset::Value args[] = {dataset::Value(key->asLargeInt())};
    auto cursor = connection->query(sql, args);
    Rows rows;
    while (cursor->next()) {
        auto &row = rows.emplace_back();
        for (int c = 0; c < cursor->columnCount(); ++c)
            row.push_back(cursor->get(c));
    }
    return rows;
}

// An open dataset is used even when it has no rows: if the editor's list was emptied but not
// saved, the report shows none and the database is not asked. The names and the statement's select
// list must agree in order; p.name, for example, stands where productname does.
Rows detailRows(const dataset::Query *given, const dataset::Query &errand,
                const std::vector<const char *> &names, const char *sql)
{
    return given && given->active() ? rowsOfQuery(*given, names) : rowsOfErrand(errand, sql);
}

QString routeHtml(const TErrandReportInput &input)
{
    const Rows rows =
        detailRows(input.items, *input.errand, {"counterstatus", "place", "starttime", "endtime"},
                   "SELECT counterstatus, place, starttime, endtime FROM transporterranditem "
                   "WHERE transporterrandid = ? ORDER BY starttime, transporterranditemid");
    // Without rows the whole block is left out, heading included.
    if (rows.empty())
        return {};
    std::vector<std::vector<std::string>> text;
    for (const auto &r : rows)
        text.push_back({r[0].asText(), r[1].asText(), dateText(r[2], true), dateText(r[3], true)});
    return listHtml("Stavke puta",
                    {{"Stanje brojila", true},
                     {"Mesto", false},
                     {"Vreme odlaska", false},
                     {"Vreme dolaska", false}},
                    text);
}

QString productsHtml(const TErrandReportInput &input)
{
    const Rows rows =
        detailRows(input.products, *input.errand, {"productname", "quantity", "price"},
                   "SELECT p.name, tp.quantity, tp.price FROM transporterrandproduct AS tp "
                   "LEFT JOIN product AS p ON p.productid = tp.productid "
                   "WHERE tp.transporterrandid = ? ORDER BY tp.sort, tp.transporterrandproductid");
    // Has to come before the sum row is added, or an errand without products would print a table
    // with just a zero total.
    if (rows.empty())
        return {};
    std::vector<std::vector<std::string>> text;
    double total = 0;
    for (const auto &r : rows) {
        // A null quantity or price counts as zero, so the line is still printed, with an amount of
        // 0.00.
        const double quantity = r[1].isNull() ? 0 : r[1].asDouble();
        const double price = r[2].isNull() ? 0 : r[2].asDouble();
        // Adds the unrounded amounts. Three lines of 0.251 at a price of 4 show 1.00 each, and the
        // total, 3.012, shows as 3.01.
        total += quantity * price;
        text.push_back({r[0].asText(), dataset::formatFloat("0.###", quantity),
                        dataset::formatFloat("#,##0.00", price),
                        dataset::formatFloat("#,##0.00", quantity * price)});
    }
    // Must be the last row added, because listHtml prints the last one bold. The two empty texts
    // keep the sum under the fourth column.
    text.push_back({"Ukupno", "", "", dataset::formatFloat("#,##0.00", total)});
    return listHtml("Proizvodi",
                    {{"Proizvod", false}, {"Količina", true}, {"Cena", true}, {"Iznos", true}},
                    text, true);
}

// Puts the roles side by side in one row, each above its own line for the signature.
QString signaturesHtml(const std::vector<const char *> &roles)
{
    QString html = QStringLiteral("<p>&nbsp;</p><table width=\"100%\" cellspacing=\"0\" "
                                  "style=\"border: none;\"><tr>");
    for (const char *role : roles)
        html += QStringLiteral("<td style=\"border: none;\">") + utf8(role) +
                QStringLiteral(":<br><br>______________________</td>");
    return html + QStringLiteral("</tr></table>");
}

} // namespace

// The errand pointer is required and dereferenced at once, while the items and products pointers
// may be null. The order of the appended parts is their order on paper.
TPrintDocument ErrandReportDocument(const TErrandReportInput &input)
{
    const dataset::Query &errand = *input.errand;
    QString html = QStringLiteral("<h1>") + HtmlText(input.caption) + QStringLiteral("</h1><p>") +
                   QStringLiteral("Datum: ") + HtmlText(input.dateText) + QStringLiteral("</p>");
    for (const Section &section : input.card ? cardSections() : errandSections())
        html += sectionHtml(errand, section);
    if (!input.card) {
        // Not part of the section tables, since it is printed as a paragraph below them. Left at
        // the default kind, it is converted as plain text.
        const Item description{"description", "Opis"};
        std::string text = itemText(errand, description);
        // A stored description ends each line with CR LF; the last break adds no line on paper.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // A description made of line breaks alone is empty by now, so its heading is not printed
        // either.
        if (!text.empty())
            html += QStringLiteral("<h2>Opis</h2><p>") + HtmlText(text) + QStringLiteral("</p>");
    }
    html += routeHtml(input);
    // Product rows carry prices and amounts, which the card leaves out.
    if (!input.card)
        html += productsHtml(input);
    html += input.card ? signaturesHtml({"Odgovorni disponent", "Vozač"})
                       : signaturesHtml({"Disponent", "Vozač", "Primio"});
    // The title is passed on as plain text, apart from the page's HTML, where the caption went
    // through HtmlText.
    return {utf8(input.caption), html, QPageLayout::Portrait};
}

void PreviewErrandReport(const TErrandReportInput &input)
{
    ShowPrintPreview(ErrandReportDocument(input));
}

void WriteErrandReportPdf(const TErrandReportInput &input, const QString &fileName)
{
    WritePdf(ErrandReportDocument(input), fileName);
}

} // namespace korvel::console
