#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Byte-level helpers for the records of a workbook file: numbers packed least
// significant byte first, and line breaks made single line feeds.
class n_xls_subroutines_v5
{
public:
    virtual ~n_xls_subroutines_v5() = default;

    // Code "d": the 8 bytes of an IEEE 754 double. Any other code shows an
    // error box and answers eight zero bytes.
    QByteArray of_pack(char ac_conv_type, double ad_val) const;
    // Codes "C"/"c" (1 byte), "v" (2 bytes), "V" (4 bytes), each the low bytes
    // of the value. Any other code shows an error box and answers an empty blob.
    // Pass an unsigned value (258u): a plain int would be ambiguous with the double form.
    QByteArray of_pack(char ac_conv_type, uint32_t al_val) const;
    // CR LF pairs and lone CRs become single line feeds. Null stays null.
    QString of_str2xls(const QString &as_str) const;
};
