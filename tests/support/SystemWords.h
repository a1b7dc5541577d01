#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstring>
#include <langinfo.h>

namespace tallyra::test
{

// The system's words for an error number as the C library writes them in
// the language setting the test runs in (GB18030 bytes in zh_CN.GB18030),
// read in that setting's character set by Qt's own decoder: what a message
// quoting the system must show, found apart from the program's reading.
inline QString systemWords(int error)
{
    QStringDecoder decode(nl_langinfo(CODESET));
    const char *words = std::strerror(error);
    return decode.isValid() ? decode(QByteArrayView(words, qsizetype(std::strlen(words))))
                            : QString::fromLatin1(words);
}

} // namespace tallyra::test
