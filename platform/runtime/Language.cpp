#include "platform/runtime/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace pb
{

namespace
{

// The program's own words where Qt's Chinese texts say what a Chinese desktop
// does not. Installed after Qt's translations, so it is asked first; a text it
// has no word for is left to them.
class ProgramTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        struct Entry {
            const char *context, *source, *text;
        };
        static const Entry entries[] = {
            // The file dialog's size column, and its line in the header's
            // menu of columns: Qt's Chinese texts say "体积".
            {"QFileSystemModel", "Size", "大小"},
        };
        if (!context || !sourceText)
            return QString();
        for (const Entry &e : entries)
            if (std::strcmp(context, e.context) == 0 && std::strcmp(sourceText, e.source) == 0)
                return QString::fromUtf8(e.text);
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool useChineseLanguage()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // The translators for the application's life, owned by the application.
    static QPointer<QTranslator> qtTexts, ours;
    if (qtTexts)
        return true;
    auto *qt = new QTranslator(app);
    if (qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        qtTexts = qt;
    } else {
        delete qt;
    }
    // The program's words, whether or not Qt's are there, installed after
    // them to be asked first.
    if (ours)
        QCoreApplication::removeTranslator(ours);
    else
        ours = new ProgramTexts(app);
    QCoreApplication::installTranslator(ours);
    return qtTexts != nullptr;
}

} // namespace pb
