#pragma once

#include <QString>
#include <QStringList>

namespace pb
{

// Turns a statement in the Access (Jet) dialect the program writes into SQLite
// SQL for the ledger, whose date-times are "YYYY-MM-DD HH:MM:SS" text:
// - date constants #2024-3-1 0:01:01#, #2024-03-01#, #3/1/2024# become text in
//   the stored form; a date alone gets the time 00:00:00, so it compares equal to
//   a stored midnight and below every later time of the day;
// - SELECT [DISTINCT] TOP n ... becomes ... LIMIT n at the end of that select
//   (also inside sub-selects); DISTINCTROW reads as DISTINCT;
// - IsNull(x) becomes ((x) IS NULL); & concatenates (||); Mod is %; True and
//   False are 1 and 0; strings in double quotes become single-quoted strings
//   (a quoted name beside a '.' stays a name);
// - a LIKE pattern given as a literal takes * and ? as % and _;
// - Jet functions become the functions of the program's SQLite extension
//   (Format -> jet_format, DateDiff -> jet_datediff, Mid -> jet_mid, ...), or
//   SQLite's own where they agree (Trim, UCase -> upper, Len -> length, ...);
// - a trailing ';' is dropped.
// Text inside string literals is never touched.
QString translateJet(const QString &jetSql);

// The functions of the program's SQLite extension that translated statements
// call, by their SQL names.
QStringList jetExtensionFunctions();

} // namespace pb
