// lifecycle.h: what the three lifecycle functions say and do, as data:
// the module name, the functions ZOLKAINIT registers and the result texts of
// ZOLKAINIT, ZOLKACONS and ZOLKATERM.  The reference pages read them too.
#pragma once

namespace zolka {

inline constexpr char kModuleName[] = "ZOLKA";

// The order in which ZOLKAINIT registers; ZOLKATERM removes these and then
// ZOLKAINIT itself, which the script registered.
inline constexpr const char* kRegistrationList[] = {
    "ZOLKACONN", "ZOLKADISC",  "ZOLKAOPEN", "ZOLKACLOSE", "ZOLKAGET",    "ZOLKAPUT",
    "ZOLKAINQ",  "ZOLKASET",   "ZOLKACMIT", "ZOLKABACK",  "ZOLKABROWSE", "ZOLKAHXT",
    "ZOLKACONS", "ZOLKAEVENT", "ZOLKATM",   "ZOLKATERM",
};

inline constexpr char kInitResult[] =
    "0 0 0 ZOLKAINIT OK ZOLKA Rexx KX Functions Version 3.0 are now available";
inline constexpr char kConsResult[] = "0 0 0 ZOLKACONS OK ";
inline constexpr char kTermResult[] =
    "0 0 0 ZOLKATERM OK Rexx KX Functions are no longer available ";

}  // namespace zolka
