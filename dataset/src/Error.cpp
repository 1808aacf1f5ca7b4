/*
 * Builds the exceptions that carry a database failure to the user. engineError() joins the
 * caller's lead with the Serbian sentence that engineCauseMessage() gives for the cause and keeps
 * the engine's own text apart as details; the constructor then puts both into what().
 * abortOperation() throws the same type under its own category, so a handler can tell a stopped
 * operation from a failure.
 */
#include "dataset/Error.h"

namespace dataset {
namespace {

std::string shown(const std::string &message, const std::string &details)
{
    return details.empty() ? message : message + "\nDetalji za podršku: " + details;
}

} // namespace

// The base class is initialised first, so shown() reads details before the last initialiser moves
// it away.
DatabaseError::DatabaseError(ErrorCategory category, const std::string &message, int engineCode,
                             std::string details)
    : std::runtime_error(shown(message, details)), category_(category), engineCode_(engineCode),
      message_(message), details_(std::move(details))
{}

DatabaseError::~DatabaseError() = default;

std::string engineCauseMessage(EngineCause cause)
{
    switch (cause) {
    case EngineCause::Busy:
        return "Bazu podataka upravo menja drugi program ili druga radna stanica. Sačekajte "
               "trenutak i pokušajte ponovo.";
    case EngineCause::LockWait:
        return "Iste podatke upravo menja drugi korisnik. Sačekajte trenutak i pokušajte ponovo.";
    case EngineCause::LostConnection:
        return "Veza sa serverom baze podataka je prekinuta. Proverite mrežu i da li server "
               "radi, pa pokušajte ponovo: veza se ponovo uspostavlja sama.";
    case EngineCause::Timeout:
        return "Server baze podataka ne odgovara. Proverite mrežu i da li server radi, pa "
               "pokušajte ponovo; ako je bio u toku upis, proverite da li je sačuvan.";
    case EngineCause::DiskFull:
        return "Na disku baze podataka nema više mesta. Oslobodite prostor i pokušajte ponovo.";
    case EngineCause::ReadOnly:
        return "U bazu podataka se ne može upisivati (samo za čitanje). Obratite se "
               "administratoru.";
    case EngineCause::AccessDenied:
        return "Pristup bazi podataka je odbijen. Proverite korisničko ime, lozinku i prava "
               "korisnika na bazi.";
    // With no default case a compiler can warn when a new cause has no text here; Other gives an
    // empty string.
    case EngineCause::Other: break;
    }
    return {};
}

DatabaseError engineError(ErrorCategory category, EngineCause cause, const std::string &lead,
                          int engineCode, std::string_view engineText)
{
    const std::string what = engineCauseMessage(cause);
    // For Other the cause text is empty and lead stands alone, without a trailing blank.
    return DatabaseError(category, what.empty() ? lead : lead + " " + what, engineCode,
                         std::string(engineText));
}

void abortOperation() { throw DatabaseError(ErrorCategory::Abort, "Operacija je prekinuta."); }

} // namespace dataset
