#pragma once
// The console's common texts, shared by every module. Formats take their values through
// FormatText ("%s" for text, "%d" for a number).

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/host_export.h"

namespace korvel {

inline constexpr const char *_CMN_NO_MODULE = "Modul \"%s\" nije dostupan.";
inline constexpr const char *_CMN_MOD_SECURITY_NAME = "Bezbednost";
inline constexpr const char *_CMN_MOD_HR_RES_NAME = "Zaposleni";
inline constexpr const char *_CMN_MOD_PARTNER_NAME = "Partneri";
inline constexpr const char *_CMN_MOD_PRODUCT_NAME = "Proizvodi";
inline constexpr const char *_CMN_MOD_WAREHOUSE_NAME = "Magacini";
inline constexpr const char *_CMN_MOD_DOCUMENT_NAME = "Dokumenti";
inline constexpr const char *_CMN_MOD_TRANSPORT_NAME = "Prevoz";
inline constexpr const char *_CMN_SAVE_CHANGES_PROMT = "Da li želite da sačuvate izmene?";
inline constexpr const char *_CMN_DELETE_PROMT = "Da li ste sigurni da želite da obrišete zapis?";
inline constexpr const char *_CMN_FIELD_REQUIRED_ERR = "Polje \"%s\" mora biti popunjeno.";
inline constexpr const char *_CMN_FIELD_INVALIDE_ERR = "Polje \"%s\" nema ispravnu vrednost.";
inline constexpr const char *_CMN_PRINT_WIZ_NAME = "PrintWizard";
inline constexpr const char *_CMN_CAPTION_CLOSE = "&Zatvori";
inline constexpr const char *_CMN_CAPTION_CANCEL = "&Otkaži";
inline constexpr const char *_YES_CAP = "Da";
inline constexpr const char *_NO_CAP = "Ne";
inline constexpr const char *_ERRAND_STATUS_ACTIVE_CAPTION = "Aktivan";
inline constexpr const char *_ERRAND_STATUS_CLOSED_CAPTION = "Zatvoren";
inline constexpr const char *_AUTO_CREATED_DESC = "Automatski kreirano iz: %s";

// Fills "%s" and "%d" placeholders in order ("%%" prints one '%'); values beyond the
// placeholders are ignored, missing ones print nothing.
HOST_EXPORT std::string FormatText(std::string_view format,
                                   std::initializer_list<std::string_view> values);

} // namespace korvel
