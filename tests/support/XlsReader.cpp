#include "tests/support/XlsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tallyra::test
{

namespace
{

bool hasXlrd(const QString &python)
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString pythonWithXlrd()
{
    static const QString found = [] {
        // Several interpreters may be on the path; the system one carries the module.
        const QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &dir : dirs) {
            const QString candidate = QDir(dir).filePath(QStringLiteral("python3"));
            if (QFileInfo(candidate).isExecutable() && hasXlrd(candidate))
                return candidate;
        }
        return QString();
    }();
    return found;
}

QJsonObject dumpWorkbook(const QString &path, QString *error)
{
    const QString python = pythonWithXlrd();
    if (python.isEmpty()) {
        ADD_FAILURE() << "no python3 with the xlrd module on the search path (package python3-xlrd)";
        if (error)
            *error = QStringLiteral("no python3 with xlrd");
        return {};
    }
    QProcess p;
    p.start(python, {QStringLiteral(TALLYRA_XLS_DUMP_SCRIPT), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    if (pe.error != QJsonParseError::NoError && error)
        *error = pe.errorString();
    return doc.object();
}

QJsonObject cellAt(const QJsonObject &sheet, int row, int col)
{
    for (const QJsonValue &v : sheet.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value(QStringLiteral("r")).toInt() == row && c.value(QStringLiteral("c")).toInt() == col)
            return c;
    }
    return {};
}

QString officeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QString officeCsv(const QString &path, QString *error)
{
    const QString office = officeProgram();
    if (office.isEmpty()) {
        ADD_FAILURE() << "LibreOffice is not installed (package libreoffice-calc-nogui)";
        if (error)
            *error = QStringLiteral("no LibreOffice");
        return {};
    }
    QTemporaryDir out;
    if (!out.isValid())
        return {};
    QProcess p;
    // A profile of its own, so a running office or the user's settings play no part.
    const QString profile = QUrl::fromLocalFile(out.filePath(QStringLiteral("profile"))).toString();
    p.start(office,
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
             QStringLiteral("--outdir"), out.path(), path});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QFile f(out.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no csv written: ") + QString::fromUtf8(p.readAllStandardOutput());
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

} // namespace tallyra::test
