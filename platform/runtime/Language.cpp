#include "platform/runtime/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace pb
{

bool useChineseLanguage()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // One translator for the application's life, owned by the application.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *qt = new QTranslator(app);
    if (!qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    installed = qt;
    return true;
}

} // namespace pb
