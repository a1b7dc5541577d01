/*
 * Builds a two-section number format for money from regional values passed as texts. The two sign
 * codes pick templates in which n stands for the number and $ for the symbol, while the grouping
 * text shapes the number itself. The joined templates then have n replaced first and $ second.
 */
#include "tests/export/format/n_dwr_currency.h"

#include "export/format/n_dwr_string.h"

#include <QStringList>

QString n_dwr_currency::of_build(const QString &as_symbol, const QString &as_positive,
                                 const QString &as_negative, const QString &as_separator,
                                 const QString &as_grouping)
{
    static const QStringList positive = {QStringLiteral("$n"), QStringLiteral("n$"), QStringLiteral("$ n"),
                                         QStringLiteral("n $")};
    static const QStringList negative = {
        QStringLiteral("($n)"), QStringLiteral("-$n"),  QStringLiteral("$-n"),   QStringLiteral("$n-"),
        QStringLiteral("(n$)"), QStringLiteral("-n$"),  QStringLiteral("n-$"),   QStringLiteral("n$-"),
        QStringLiteral("-n $"), QStringLiteral("-$ n"), QStringLiteral("n $-"),  QStringLiteral("$ n-"),
        QStringLiteral("$ -n"), QStringLiteral("n- $"), QStringLiteral("($ n)"), QStringLiteral("(n $)")};
    // Codes are compared as texts: "03" or "3 " is no code.
    auto pick = [](const QStringList &table, const QString &code, const QString &fallback) {
        for (int i = 0; i < table.size(); ++i)
            if (code == QString::number(i))
                return table.at(i);
        return fallback;
    };
    const QString pos = pick(positive, as_positive, QStringLiteral("$n"));
    const QString neg = pick(negative, as_negative, QStringLiteral("-$n"));

    const int semi = as_grouping.indexOf(QLatin1Char(';'));
    bool ok = false;
    // With "3;0" the text before ";" gives g = 3, so a "," separator yields "#,##0.00". Text that
    // is no number, or a group of zero or less, gives "#0.00" without grouping.
    const long g = (semi < 0 ? as_grouping : as_grouping.left(semi)).trimmed().toLong(&ok);
    QString number;
    if (!ok || g <= 0)
        number = QStringLiteral("#0.00");
    else
        number = QStringLiteral("#") + as_separator + QString(int(g - 1), QLatin1Char('#')) +
                 QStringLiteral("0.00");

    n_dwr_string lnv_string;
    QString result = pos + QLatin1Char(';') + neg;
    // The number goes in before the symbol, so an n inside a symbol such as "kn" is not taken for
    // the placeholder.
    result = lnv_string.of_globalreplace(result, QStringLiteral("n"), number).value_or(QString());
    result = lnv_string.of_globalreplace(result, QStringLiteral("$"), as_symbol).value_or(QString());
    return result;
}
