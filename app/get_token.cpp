#include "app/get_token.h"

QString get_token(QString &p_string, const QString &p_seperator)
{
    // An empty separator would match at position 0 and never advance.
    const qsizetype p = p_seperator.isEmpty() ? -1 : p_string.indexOf(p_seperator);
    if (p < 0) {
        QString whole = p_string;
        p_string.clear();
        return whole;
    }
    QString token = p_string.left(p);
    p_string = p_string.mid(p + p_seperator.size());
    return token;
}
