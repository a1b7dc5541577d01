#pragma once

#include <QString>

namespace pb
{

// The system's own words for an error number (strerror), as the user's
// language setting gives them. The C library writes them in the character
// set of that setting (GB18030 in zh_CN.GB18030), which Qt would read as
// UTF-8: they are read in that character set.
QString SystemErrorText(int error);

// The system's own words for a signal (strsignal), such as the one that ended
// a process, read alike.
QString SystemSignalText(int signal);

// Text the C library wrote in the character set of the user's language
// setting (nl_langinfo(CODESET)), such as a system message; a byte that is
// no character of that set reads as U+FFFD.
QString fromLocaleCharset(const char *text);

// The same for text in the character set `charset` (as nl_langinfo names
// one), read by ICU or, for a set only the C library carries, by the C
// library's own converter, alike.
QString fromCharset(const char *charset, const char *text);

} // namespace pb
