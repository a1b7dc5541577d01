/*
 * Encodes a password as lower-case letters and decodes it again. The encoder trims, checks the
 * rules, draws a random shift and writes two letters per character between a first letter carrying
 * the shift and a last one carrying the code sum modulo 26. The decoder needs only those two outer
 * letters to undo the pairs, so one password can have several valid forms.
 */
#include "app/gfpassexpress.h"

#include <QRandomGenerator>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/MessageBox.h"

namespace
{

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// m: the sum of the codes modulo 26; d(k) and r(k) for each character.
struct Digits {
    int m = 0;
    int top = 0; // D: the largest of m and every d(k)
    QList<int> d;
    QList<int> r;
};

// The sum must be complete before the second loop, since m is added to every code before the split
// into d and r. For "abc" the sum is 294, so m = 8, 'a' gives 105 = 4 * 26 + 1, and top is 8.
Digits splitCodes(const QString &clear)
{
    Digits out;
    int sum = 0;
    for (QChar c : clear)
        sum += c.unicode();
    out.m = sum % 26;
    out.top = out.m;
    for (QChar c : clear) {
        const int v = c.unicode() + out.m;
        const int d = v / 26;
        out.d.append(d);
        out.r.append(v - 26 * d);
        out.top = std::max(out.top, d);
    }
    return out;
}

} // namespace

QString trimPasswordBlanks(const QString &s)
{
    return pb::Trim(s);
}

QString passwordRuleMessage(const QString &trimmed)
{
    // Also keeps an empty string away from at(0) below.
    if (trimmed.size() < 3)
        return QStringLiteral("口令长度不能小于3！");
    if (trimmed.size() > 30)
        return QStringLiteral("口令长度不能大于30！");
    if (!isAsciiLetter(trimmed.at(0).unicode()))
        return QStringLiteral("口令首位字符只能是字母！");
    for (QChar c : trimmed) {
        if (!isAsciiLetter(c.unicode()) && !isAsciiDigit(c.unicode()))
            return QStringLiteral("口令中只能包含字母和数字！");
    }
    return {};
}

int maxScrambleDraw(const QString &clear)
{
    // Keeps 96 + t + top at or below 122, 'z'; "abc" allows draws 1 to 18.
    return 26 - splitCodes(clear).top;
}

QString scramblePassword(const QString &clear, int t)
{
    const Digits dg = splitCodes(clear);
    const int b = 96 + t;
    QString body;
    for (qsizetype k = 0; k < clear.size(); ++k) {
        const QChar high(char16_t(b + dg.d[k]));
        const QChar low(char16_t(97 + dg.r[k]));
        // Pairs go in front, so the first character's pair ends up last; odd
        // positions (counted from 1) put the high letter first.
        const bool odd = (k % 2) == 0;
        body.prepend(odd ? QString(high) + low : QString(low) + high);
    }
    // With t = 1, "abc" becomes "aedceebi".
    return QChar(char16_t(b)) + body + QChar(char16_t(b + dg.m));
}

int gfpassexpress(QString &pspass)
{
    pspass = trimPasswordBlanks(pspass);
    const QString message = passwordRuleMessage(pspass);
    if (!message.isEmpty()) {
        pb::MessageBox(QStringLiteral("提示"), message);
        return -1;
    }
    // The upper bound of bounded() is exclusive, hence the + 1.
    const int t = QRandomGenerator::global()->bounded(1, maxScrambleDraw(pspass) + 1);
    pspass = scramblePassword(pspass, t);
    return 1;
}

int gfpassexpand(QString &pspass)
{
    // Without both outer letters there is nothing to decode, so the result is empty.
    if (pspass.size() < 2) {
        pspass.clear();
        return 1;
    }
    const int b = pspass.front().unicode();
    const int m = pspass.back().unicode() - b;
    const QString body = pspass.mid(1, pspass.size() - 2);
    QString clear;
    int step = 1;
    // Reads pairs from the back, because the encoder put each new pair in front.
    for (qsizetype i = body.size(); i >= 2; i -= 2, ++step) {
        const QChar first = body.at(i - 2); // position i - 1, counted from 1
        const QChar second = body.at(i - 1);
        const QChar high = (step % 2 == 1) ? first : second;
        const QChar low = (step % 2 == 1) ? second : first;
        const int code = (high.unicode() - b) * 26 + (low.unicode() - 97) - m;
        clear.append(QChar(char16_t(code)));
    }
    pspass = clear;
    return 1;
}

bool looksScrambled(const QString &stored)
{
    // 3 to 30 characters give 2n + 2 = 8 to 62 letters.
    if (stored.size() < 8 || stored.size() > 62 || stored.size() % 2 != 0)
        return false;
    for (QChar c : stored) {
        if (c < u'a' || c > u'z')
            return false;
    }
    return true;
}
