/*
 * Defines the shared globals with their start values; destroying guextfunset needs the complete
 * type included here.
 */
#include "app/globals.h"

#include "app/u_external_function_win32.h"

QString gscurdir;
std::unique_ptr<u_external_function_win32> guextfunset;
appobject::tallyra *gapp = nullptr;
bool gbconnect = false;
QString gsopname;
int32_t glopid = 0;
QString gsversion;
QString gscompany;
QString gspayway;
QString gskind;
QString gsxtbh;
