#include "MariaDbErrors.h"

namespace dataset::mariadb {

ErrorCategory categoryOf(unsigned code)
{
    switch (code) {
    case kDeadlock: return ErrorCategory::Deadlock;
    case 1062: // duplicate key
    case 1451: // row is referenced
    case 1452: // referenced row missing
    case 1048: // column cannot be null
    case 1364: // field has no default
    case 4025: // check constraint
        return ErrorCategory::Constraint;
    case 1406: // data too long
    case 1292: // incorrect date or number
    case 1264: // out of range
    case 1366: // incorrect value for column
    case 1265: // data truncated
        return ErrorCategory::Validation;
    case 2002: // cannot connect (socket)
    case 2003: // cannot connect (TCP)
    case 2005: // unknown host
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2026: // TLS failed, or the TLS connection broke
    case 2055: // lost connection (reading)
    case 1927: // connection was killed
    case 4031: // disconnected for inactivity
    case 1045: // access denied
    case 1044: // no access to the database
    case 1049: // unknown database
    case 1040: // too many connections
    case 1053: // server shutdown
    case kNotPrimary: return ErrorCategory::Connection;
    default: return ErrorCategory::Statement;
    }
}

bool loses(unsigned code)
{
    return code == 2006 || code == 2013 || code == 2026 || code == 2055 || code == 1927 ||
           code == 4031 || code == 1053;
}

EngineCause causeOf(unsigned code)
{
    switch (code) {
    case 1044: // no access to the database
    case 1045: // wrong user or password
    case 1142: // command denied on a table
    case 1143: // command denied on a column
    case 1227: // a privilege is missing
    case 1698: // access denied (no password)
        return EngineCause::AccessDenied;
    case 1205: // lock wait timeout
    case kDeadlock: return EngineCause::LockWait;
    case 1036: // table is read only
    case 1290: // server runs read-only
    case 1792: // read-only transaction
        return EngineCause::ReadOnly;
    case 1021: // disk full
    case 1114: // table is full
        return EngineCause::DiskFull;
    default: return loses(code) ? EngineCause::LostConnection : EngineCause::Other;
    }
}

std::string leadOf(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Constraint: return "Podaci krše pravilo baze podataka.";
    case ErrorCategory::Validation: return "Vrednost ne odgovara polju.";
    case ErrorCategory::Connection: return "Greška u vezi sa serverom baze podataka.";
    default: return "Baza podataka je odbila naredbu.";
    }
}

std::string notPrimaryMessage(const std::string &where)
{
    return "Server baze podataka (" + where +
           ") je čvor klastera odvojen od ostalih čvorova (nije u primarnoj komponenti), pa ne "
           "prima upise dok se veza među čvorovima ne obnovi. Ništa nije upisano: pokušajte "
           "ponovo malo kasnije ili se povežite na drugi čvor klastera.";
}

std::string tlsRefusalMessage(std::string_view engineText, const std::string &host,
                              const std::string &ca)
{
    const auto says = [&](std::string_view part) {
        return engineText.find(part) != std::string_view::npos;
    };
    if (says("does not support"))
        return "server ne nudi šifrovanu vezu, a za ovu vezu ona je obavezna: uključite TLS na "
               "serveru.";
    // The connector's own check of the name, after the chain was trusted.
    if (says("Validation of SSL server certificate failed"))
        return "sertifikat servera nije izdat za ime \"" + host +
               "\": povežite se imenom koje njegov sertifikat navodi.";
    if (says("certificate"))
        return "sertifikat servera nije potpisao " +
               (ca.empty() ? std::string("nijedan izdavalac kome ovaj računar veruje")
                           : "izdavalac iz --mariadb-ssl-ca (" + ca + ")") +
               ": zadajte sertifikat izdavaoca koji ga je potpisao.";
    return {};
}

} // namespace dataset::mariadb
