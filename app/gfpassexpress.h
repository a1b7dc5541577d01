#pragma once

#include <QString>

// The scrambled form of operator passwords: a keyless, reversible encoding made of
// 2n + 2 lower-case letters for an n-character password. The ledger no longer
// stores it (see password_hash.h); it is kept so that passwords stored by older
// ledgers can still be read back, and for the password rules it checks.

// Checks `pspass` against the password rules and replaces it with its scrambled
// form: 1, or -1 after showing the failed rule in a message box titled "提示".
// Either way `pspass` holds the trimmed input afterwards (or the scrambled form).
int gfpassexpress(QString &pspass);

// Turns a scrambled form back into the clear password. Always 1; it checks nothing.
int gfpassexpand(QString &pspass);

// The message of the first password rule that `trimmed` breaks, or "" when it
// passes them all: 3 to 30 characters, ASCII letters and digits only, a letter first.
QString passwordRuleMessage(const QString &trimmed);

// Removes the blanks before and after a typed password.
QString trimPasswordBlanks(const QString &s);

// The scrambled form of `clear` (which passes the rules) with the draw `t`,
// 1 <= t <= maxScrambleDraw(clear).
QString scramblePassword(const QString &clear, int t);
int maxScrambleDraw(const QString &clear);

// True when `stored` has the shape of a scrambled form (an even number, at least
// eight, of lower-case letters), as opposed to a hash or an empty password.
bool looksScrambled(const QString &stored);
