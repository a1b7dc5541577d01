#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace appobject
{
class tallyra;
}
class u_external_function_win32;

// The application globals: they live from start-up to exit and every part of
// the program may read them. The transaction is pb::sqlca() and the message
// object pb::Message().

// The working directory found at start, always ending in "/".
extern QString gscurdir;
// The operating-system wrapper object, made by f_init.
extern std::unique_ptr<u_external_function_win32> guextfunset;
// The application object (set by its open event).
extern appobject::tallyra *gapp;
// sqlca is connected (set by the login window).
extern bool gbconnect;
// The logged-in operator: Operators.OpName and Operators.ID.
extern QString gsopname;
extern int32_t glopid;
// Shop settings from table Config: the edition ("1" counter, "2" online shop;
// empty until read), the shop name and instalments ("1" on, "0" off).
extern QString gsversion;
extern QString gscompany;
extern QString gspayway;
// Set to "ACS" at start; read by nothing.
extern QString gskind;
// Edition word of the help file; never assigned.
extern QString gsxtbh;
