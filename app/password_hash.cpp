#include "app/password_hash.h"

#include <sodium.h>

#include "app/gfpassexpress.h"
#include "platform/runtime/MessageBox.h"

namespace
{

bool sodiumReady()
{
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
