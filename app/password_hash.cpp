/*
 * Makes the stored form of operator passwords, checks typed passwords against it, and converts a
 * ledger's old scrambled values to hashes. Both gfpasshash and upgradeScrambledPasswords get their
 * hash from hashPassword and take its empty result as failure, so neither stores it as a password.
 * The upgrade works on its own SQLite connection and closes it on success and failure alike.
 */
#include "app/password_hash.h"

#include <QFile>
#include <QList>

#include <sodium.h>
#include <sqlite3.h>

#include <utility>

#include "app/gfpassexpress.h"
#include "platform/db/LockWait.h"
#include "platform/runtime/MessageBox.h"

namespace
{

bool sodiumReady()
{
    // The static runs sodium_init once, even when first calls come together. It gives 1 when the
    // library was already initialised, so 0 and 1 both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hashPassword(const QString &clear)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new random salt, so one password hashed twice gives two different strings.
    // Hashes are therefore checked with crypto_pwhash_str_verify, not compared as text.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

PasswordCheck verifyPassword(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? PasswordCheck::Match : PasswordCheck::Mismatch;
    if (stored.startsWith(QLatin1String("$argon2"))) {
        if (!sodiumReady())
            return PasswordCheck::Mismatch;
        const QByteArray hash = stored.toLatin1();
        const QByteArray utf8 = typed.toUtf8();
        // Salt and cost limits are read from the stored string itself, so hashes made earlier
        // still verify after the limits in hashPassword are changed.
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0
                   ? PasswordCheck::Match
                   : PasswordCheck::Mismatch;
    }
    if (looksScrambled(stored)) {
        QString clear = stored;
        gfpassexpand(clear);
        // An empty typed text never matches a stored form: that form always holds
        // at least three characters.
        return (!typed.isEmpty() && clear == typed) ? PasswordCheck::MatchNeedsUpgrade
                                                    : PasswordCheck::Mismatch;
    }
    return PasswordCheck::Mismatch;
}

int gfpasshash(QString &pspass)
{
    pspass = trimPasswordBlanks(pspass);
    const QString message = passwordRuleMessage(pspass);
    if (!message.isEmpty()) {
        pb::MessageBox(QStringLiteral("提示"), message);
        return -1;
    }
    const QString hash = hashPassword(pspass);
    if (hash.isEmpty()) {
        pb::MessageBox(QStringLiteral("提示"), QStringLiteral("口令加密失败，请重试！"));
        return -1;
    }
    pspass = hash;
    return 1;
}

int upgradeScrambledPasswords(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    const QByteArray native = QFile::encodeName(path);
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Takes the error text before the rollback and the close, which would replace or free it. An
    // empty `why` asks for SQLite's own message. Statements must be finalized before this is
    // called, or sqlite3_close refuses to close. Without an open transaction the ROLLBACK merely
    // fails, which is ignored.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : why;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return -1;
    };
    if (rc != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errstr(rc)));
    pb::waitForLocks(db);
    // The read and the updates form one transaction: no other writer can come
    // between them, and a ledger without old passwords is not written at all.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail({});

    QList<std::pair<qint64, QString>> scrambled;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ID, OpPassword FROM Operators", -1, &stmt, nullptr) != SQLITE_OK)
        return fail({});
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString stored =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        if (looksScrambled(stored))
            scrambled.append({sqlite3_column_int64(stmt, 0), stored});
    }
    sqlite3_finalize(stmt);
    // `rc` still holds the code that ended the loop: anything but SQLITE_DONE means the rows were
    // not all read.
    if (rc != SQLITE_DONE)
        return fail({});

    if (sqlite3_prepare_v2(db, "UPDATE Operators SET OpPassword = ? WHERE ID = ?", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return fail({});
    for (auto &[id, stored] : scrambled) {
        // Expands in place: the list entry holds the clear password from here on.
        gfpassexpand(stored);
        const QByteArray hash = hashPassword(stored).toLatin1();
        if (hash.isEmpty()) {
            sqlite3_finalize(stmt);
            return fail(QStringLiteral("口令加密失败。"));
        }
        // A statement that has been stepped takes no new bindings until it is reset; on the first
        // pass this does nothing.
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, id);
        if (sqlite3_step(stmt) != SQLITE_DONE || sqlite3_changes(db) != 1) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return fail(why);
        }
    }
    sqlite3_finalize(stmt);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail({});
    sqlite3_close(db);
    return int(scrambled.size());
}
