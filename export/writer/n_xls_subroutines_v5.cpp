/*
 * Turns numbers into byte strings, lowest byte first, and normalises line breaks in text. The
 * methods share no state, so they can be called in any order.
 */
#include "export/writer/n_xls_subroutines_v5.h"

#include "platform/runtime/MessageBox.h"

#include <cstring>

QByteArray n_xls_subroutines_v5::of_pack(char ac_conv_type, double ad_val) const
{
    if (ac_conv_type != 'd') {
        pb::MessageBox(
            QStringLiteral("Error"),
            QStringLiteral("Invalid argument type in of_pack('%1', double)").arg(QChar(ac_conv_type)),
            pb::Icon::StopSign);
        return QByteArray(8, '\0');
    }
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof ad_val);
    // Copies the bit pattern, since reading a double through an integer pointer is undefined in
    // C++. 1.0 has the bits 0x3FF0000000000000 and packs to 00 00 00 00 00 00 F0 3F.
    std::memcpy(&bits, &ad_val, sizeof bits);
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char((bits >> (8 * i)) & 0xFF);
    return out;
}

QByteArray n_xls_subroutines_v5::of_pack(char ac_conv_type, uint32_t al_val) const
{
    int width = 0;
    switch (ac_conv_type) {
    case 'C':
    case 'c':
        width = 1;
        break;
    case 'v':
        width = 2;
        break;
    case 'V':
        width = 4;
        break;
    default:
        pb::MessageBox(
            QStringLiteral("Error"),
            QStringLiteral("Invalid argument type in of_pack('%1', ulong)").arg(QChar(ac_conv_type)),
            pb::Icon::StopSign);
        return {};
    }
    // With 'v', 258 (0x0102) gives the bytes 02 01; bits above the chosen width are dropped.
    QByteArray out(width, '\0');
    for (int i = 0; i < width; ++i)
        out[i] = char((al_val >> (8 * i)) & 0xFF);
    return out;
}

QString n_xls_subroutines_v5::of_str2xls(const QString &as_str) const
{
    if (as_str.isNull())
        return QString();
    // Each search starts again at the beginning, so a run of CRs that ends in
    // an LF collapses into one LF; the replacements below give the same result.
    QString s = as_str;
    // Pairs must go before lone CRs, or each CR LF would end as two line feeds.
    qsizetype at;
    while ((at = s.indexOf(QLatin1String("\r\n"))) >= 0)
        s.replace(at, 2, QChar('\n'));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}
