#pragma once

#include <QString>

// What the ledger stores in Operators.OpPassword: an Argon2id hash in libsodium's
// string form ("$argon2id$..."), or "" for an operator without a password. Values
// written by older ledgers in the scrambled form (gfpassexpress.h) are still
// accepted, and the login replaces them with a hash once they have matched.

// The hash of `clear` to store; "" when hashing failed (out of memory).
QString hashPassword(const QString &clear);

enum class PasswordCheck {
    Mismatch,         // wrong password, or a stored value of no known form
    Match,            // right password, stored as a hash or empty
    MatchNeedsUpgrade // right password, stored in the old scrambled form
};

// Compares a typed password (already trimmed) with a stored value. An empty (or
// null) stored value means no password: only an empty typed password matches.
PasswordCheck verifyPassword(const QString &stored, const QString &typed);

// Checks the password rules (message box titled "提示" on failure, -1) and
// replaces `pspass` with the hash to store (1). `pspass` is trimmed either way.
// The password window stores what this gives instead of gfpassexpress's form.
int gfpasshash(QString &pspass);

// Replaces every password stored in the old scrambled form in the ledger file
// at `path` by the hash of the password it holds, in one transaction: the
// scrambled form can be read back by anyone holding the file. The number of
// passwords replaced, or -1 (nothing changed) with `error` set.
int upgradeScrambledPasswords(const QString &path, QString *error = nullptr);
