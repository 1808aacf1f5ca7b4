/*
 * Lays out the fields of the data module's four queries as constant tables, which addFields walks
 * from first row to last, so the order of the rows is the order of the fields. The rest of the
 * module finds a field by its name string, so a row renamed here without its lookups is not
 * noticed by the compiler. For the errand table the names must also be result columns of
 * TransportErrandSQL, because the methods that take a stored errand read one value for each field
 * by that name.
 */
#pragma once
// The fields of the data module's datasets: the columns of the module's tables with their
// types, widths in characters, labels, required marks and display formats, and the display
// columns that the queries compute.

#include "dataset/FieldType.h"

namespace transport {

// One row of the tables. The tables fill it by position and addFields passes the members on in
// this same order, so a member added or moved means changing both.
struct TransportFieldSpec {
    const char *name;
    dataset::FieldType type;
    // String rows carry a width here; rows of every other type, Memo included, give 0.
    int size;
    const char *label;
    // Each table's own key is left unmarked, while the link of an item or product to its errand is
    // marked: the module's event handlers fill that link before the row is stored.
    bool required;
    // With 2.5 as the value, "0.###" shows 2.5 and "0.00" shows 2.50. In the date formats nn
    // stands for minutes, as mm is the month.
    const char *displayFormat;
};

using F = dataset::FieldType;

// Everything up to savetoken is a column of transporterrand itself; the seven display columns at
// the end are aliases from the joined tables. Code that changes a key on the row, such as userid,
// has to set the matching display column as well, as TransportErrandZQNewRecord does with
// username. Quantity, weight and the prices are text of up to 50 characters here, not numbers as
// in the product table.
inline constexpr TransportFieldSpec kTransportErrandFields[] = {
    {"transporterrandid", F::Integer64, 0, "", false, ""},
    {"number", F::String, 30, "Broj", true, ""},
    {"transporterranddate", F::Date, 0, "Datum", true, ""},
    {"userid", F::Integer64, 0, "", false, ""},
    {"transportrelation", F::String, 255, "Relacija prevoza", true, ""},
    {"status", F::String, 1, "Status", true, ""},
    // The driver and the vehicle are required: the refusal of an empty one names it.
    {"employeeid", F::Integer64, 0, "Vozač", true, ""},
    {"vehicleid", F::Integer64, 0, "Vozilo", true, ""},
    {"additionalvehicleid", F::Integer64, 0, "", false, ""},
    {"additionalstartcounter", F::Integer64, 0, "Početni brojač", false, ""},
    {"additionalendcounter", F::Integer64, 0, "Krajnji brojač", false, ""},
    {"partnerid", F::Integer64, 0, "", false, ""},
    {"contactperson", F::String, 50, "Kontakt osoba", false, ""},
    {"partnernumber", F::String, 50, "Broj partnera", false, ""},
    {"transporterpartnerid", F::Integer64, 0, "", false, ""},
    {"transportercontactperson", F::String, 50, "Kontakt osoba transportera", false, ""},
    {"contracteddate", F::Date, 0, "Datum ugov. trans.", false, ""},
    {"transporter2partnerid", F::Integer64, 0, "", false, ""},
    {"transporter2contactperson", F::String, 50, "Kontakt osoba transportera 2", false, ""},
    {"loadingplace", F::Memo, 0, "Mesto utovara", false, ""},
    {"unloadingplace", F::Memo, 0, "Mesto istovara", false, ""},
    {"loadingstartdate", F::Date, 0, "Datum utovara od", false, ""},
    {"loadingenddate", F::Date, 0, "Datum utovara do", false, ""},
    {"unloadingstartdate", F::Date, 0, "Datum istovara od", false, ""},
    {"unloadingenddate", F::Date, 0, "Datum istovara do", false, ""},
    {"exportcustoms", F::String, 255, "Izvozna carina", false, ""},
    {"importcustoms", F::String, 255, "Uvozna carina", false, ""},
    {"bordercrossing", F::String, 100, "Granični prelaz", false, ""},
    {"goods", F::String, 100, "Roba", false, ""},
    {"quantity", F::String, 50, "Količina", false, ""},
    {"weight", F::String, 50, "Težina", false, ""},
    {"price", F::String, 50, "Cena", false, ""},
    {"transporterprice", F::String, 50, "Cena transportera", false, ""},
    {"transporter2price", F::String, 50, "Cena transportera 2", false, ""},
    {"payment", F::String, 100, "Plaćanje", false, ""},
    {"comment", F::String, 255, "Komentar", false, ""},
    {"rloadingstartdate", F::Date, 0, "Real. datum utov. od", false, ""},
    {"rloadingenddate", F::Date, 0, "Real. datum utov. do", false, ""},
    {"runloadingstartdate", F::Date, 0, "Real. datum istov. od", false, ""},
    {"runloadingenddate", F::Date, 0, "Real. datum istov. do", false, ""},
    {"description", F::Memo, 0, "", false, ""},
    // What a new errand's saves use to find it stored (TakeStoredNewTransportErrand).
    {"savetoken", F::String, 36, "", false, ""},
    // Display columns of the errand query.
    {"driver", F::String, 51, "Vozač", false, ""},
    {"vehicle", F::String, 16, "Vozilo", false, ""},
    {"username", F::String, 101, "Disponent", false, ""},
    {"additionalvehicle", F::String, 16, "Priključno vozilo", false, ""},
    {"partnername", F::String, 101, "Partner", false, ""},
    {"transporterpartnername", F::String, 101, "Transporter", false, ""},
    {"transporter2partnername", F::String, 101, "Transporter 2", false, ""},
};

// The query selects the table's columns alone, so there are no display columns.
// TransportErrandItemZQNewRecord fills transporterrandid when the row is made.
inline constexpr TransportFieldSpec kTransportErrandItemFields[] = {
    {"transporterranditemid", F::Integer64, 0, "", false, ""},
    {"counterstatus", F::Integer64, 0, "Stanje brojila", true, ""},
    {"place", F::String, 50, "Mesto", true, ""},
    {"starttime", F::DateTime, 0, "Vreme odlaska", true, "dd.mm.yyyy hh:nn"},
    {"endtime", F::DateTime, 0, "Vreme dolaska", true, "dd.mm.yyyy hh:nn"},
    {"transporterrandid", F::Integer64, 0, "", true, ""},
};

// The name of the product comes from the joined product table, yet it is required: a new row needs
// productname beside productid. The column sort holds the row's position, which
// RecalcTransportErrandProductSortNum closes up when a row is deleted.
inline constexpr TransportFieldSpec kTransportErrandProductFields[] = {
    {"transporterrandproductid", F::Integer64, 0, "", false, ""},
    {"transporterrandid", F::Integer64, 0, "", true, ""},
    {"productid", F::Integer64, 0, "Proizvod", true, ""},
    {"quantity", F::Float, 0, "Količina", true, "0.###"},
    {"price", F::Float, 0, "Cena", true, "0.00"},
    {"sort", F::Integer32, 0, "", false, ""},
    {"productname", F::String, 100, "Proizvod", true, ""},
};

// The driver's name is required but the employee key is not, so a vehicle can carry the name of a
// driver without naming an employee. The column our is shown and entered as yes or no text through
// the handlers set in CreateFields.
inline constexpr TransportFieldSpec kVehicleFields[] = {
    {"vehicleid", F::Integer64, 0, "", false, ""},
    {"our", F::Boolean, 0, "Naše", true, ""},
    {"registrationarea", F::String, 5, "Reg. područje", true, ""},
    {"registrationnumber", F::String, 20, "Reg. broj", true, ""},
    {"employeeid", F::Integer64, 0, "Vozač", false, ""},
    {"employeename", F::String, 50, "Ime vozača", true, ""},
    {"vehiclebrandtype", F::String, 30, "Marka i tip vozila", true, ""},
    {"lastservicenumber", F::String, 20, "Broj poslednje kontrole", false, ""},
    {"lastservicedate", F::Date, 0, "Datum poslednje kontrole", false, ""},
    {"registrationdate", F::Date, 0, "Datum registracije", false, ""},
    {"mass", F::Integer64, 0, "Masa", true, ""},
    {"tonnage", F::Integer64, 0, "Nosivost", true, ""},
    {"volume", F::Integer64, 0, "Zapremina", true, ""},
    {"chassisnumber", F::String, 30, "Broj šasije", false, ""},
    {"enginepower", F::Integer64, 0, "Snaga mot.", false, ""},
    {"enginevolume", F::Integer64, 0, "Zapremina mot.", false, ""},
    {"yearmanufactured", F::Integer16, 0, "Godina proiz.", false, ""},
    {"assurance", F::String, 50, "Osiguranje", false, ""},
    {"assurancedate", F::Date, 0, "Datum osig.", false, ""},
    {"officialowner", F::String, 50, "Zvan. vlasnik", false, ""},
    {"monthlyrefund", F::Float, 0, "Mesečna rata", false, ""},
    {"duerefund", F::Float, 0, "Dospela naknada", false, ""},
    {"medicalcertificate", F::String, 50, "Lek. uverenje", false, ""},
};

} // namespace transport
