/*
 * Holds the module's user-visible Serbian texts as constants that the other units include. Some
 * contain letters outside ASCII, so a conversion to QString must decode them in the encoding they
 * are compiled in.
 */
#pragma once
// The transport module's own texts.

namespace transport {

// The snap-in uses this text twice, as its name and as the caption of its options tab.
inline constexpr const char *_SNAPIN_NAME = "Prevoz";
inline constexpr const char *_SNAPIN_DESCR = "Upravljanje prevozom";
inline constexpr const char *_TRAN_NUMBER = "Broj";
inline constexpr const char *_TRAN_DATEFROM = "Od datuma";
inline constexpr const char *_TRAN_DATETO = "Do datuma";
inline constexpr const char *_TRAN_STATUS = "Status";
inline constexpr const char *_TRAN_USER_FNAME = "Ime disponenta";
inline constexpr const char *_TRAN_USER_LNAME = "Prezime disponenta";
inline constexpr const char *_TRAN_VEHICLE = "Vozilo";
inline constexpr const char *_TRAN_DRIV_FNAME = "Ime vozača";
inline constexpr const char *_TRAN_DRIV_LNAME = "Prezime vozača";
inline constexpr const char *_TRAN_PARTNER = "Partner";
inline constexpr const char *_TRAN_TRANSPORTER = "Transporter";
inline constexpr const char *_TRAN_CANT_DEL_WRN = "Ne možete izbrisati zatvoreni putni nalog.";
inline constexpr const char *_TRANS_ERRAND_CAPTION = "Nalog za transport";
inline constexpr const char *_TRANS_ERRAND_CARD_CAPTION = "Karton odgovornog disponenta";
inline constexpr const char *_INV_COPIED = "Novi Račun je kreiran.";
// Takes two values in this order: the field's name, then the value that is already present.
inline constexpr const char *_TRAN_NUMBER_EXISTS_ERR =
    "Vrednost polja \"%s\" (\"%s\") već postoji u bazi; upišite drugu.";

} // namespace transport
