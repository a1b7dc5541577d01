#include "platform/win/System.h"

#include <QCoreApplication>
#include <QDir>

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/runtime/Characters.h"

namespace pb
{

namespace
{

const char *iconvName(int codePage)
{
    switch (codePage) {
    case CP_ACP:
    case 936:
        return "GBK";
    case 54936:
        return "GB18030";
    case 950:
        return "BIG5";
    case 1252:
        return "WINDOWS-1252";
    case 437:
        return "CP437";
    case CP_UTF8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Converts with iconv; an input sequence that cannot be converted becomes `replacement`.
QByteArray convert(const char *from, const char *to, const QByteArray &in, const QByteArray &replacement,
                   int inStep)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    std::vector<char> buf(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    while (srcLeft > 0) {
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), int(dst - buf.data()));
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip one unit of input and put the replacement in its place.
        out.append(replacement);
        const size_t skip = std::min(srcLeft, size_t(inStep));
        src += skip;
        srcLeft -= skip;
    }
    iconv_close(cd);
    return out;
}

} // namespace

QString GetCurrentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString GetSystemDirectory()
{
    if (QCoreApplication::instance())
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return GetCurrentDirectory();
}

QString MultiByteToWideChar(int codePage, const QByteArray &bytes)
{
    const char *name = iconvName(codePage);
    if (!name)
        return {};
    if (codePage == CP_UTF8)
        return fromUtf8AsIs(bytes);
    const QByteArray utf8 = convert(name, "UTF-8", bytes, "?", 1);
    return fromUtf8AsIs(utf8);
}

QByteArray WideCharToMultiByte(int codePage, const QString &text)
{
    const char *name = iconvName(codePage);
    if (!name)
        return {};
    if (codePage == CP_UTF8)
        return text.toUtf8();
    // UTF-32 input lets a character that has no place in the code page be skipped whole.
    QByteArray utf32;
    for (char32_t c : text.toUcs4()) {
        const quint32 v = c;
        utf32.append(reinterpret_cast<const char *>(&v), 4);
    }
    return convert("UTF-32LE", name, utf32, "?", 4);
}

} // namespace pb
