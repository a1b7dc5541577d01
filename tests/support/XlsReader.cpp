#include "tests/support/XlsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"

namespace tallyra::test
{

namespace
{

// The environment the reader runs in: the caller's, but in C.UTF-8. Python
// cannot start at all in a language whose character set it has no codec for
// (ka_GE.GEORGIAN-PS, hy_AM.ARMSCII-8), and the reader's arguments (a
// Chinese folder) and its JSON are UTF-8 whatever the caller's set is. The
// tests themselves stay in the caller's language.
QProcessEnvironment readerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    return environment;
}

// What `python` said when it could not import xlrd, in its own words; ""
// when it could.
QString xlrdTrouble(const QString &python)
{
    QProcess p;
    p.setProcessEnvironment(readerEnvironment());
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    const ::testing::AssertionResult ended = waitForExit(p, "python3 to import xlrd");
    if (!ended) {
        ADD_FAILURE() << ended.message();
        return QString::fromStdString(ended.message());
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return (p.exitStatus() == QProcess::CrashExit ? QStringLiteral("ended by signal %1: ")
                                                  : QStringLiteral("ended with code %1: "))
               .arg(p.exitCode()) +
           QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// The version LibreOffice writes in its settings ("7.4"), "" when it does not tell.
QString officeVersion(const QString &office)
{
    static const QString version = [&office] {
        QProcess p;
        p.start(office, {QStringLiteral("--version")});
        const ::testing::AssertionResult ended = waitForExit(p, "LibreOffice to tell its version");
        if (!ended) {
            ADD_FAILURE() << ended.message();
            return QString();
        }
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" (\\d+)\\.(\\d+)\\."))
                                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1) + QLatin1Char('.') + m.captured(2) : QString();
    }();
    return version;
}

// A profile of its own for one start, so that a running office or the user's
// settings play no part. A new profile looks to LibreOffice like an upgrade,
// after which it runs its graphics self-tests, most of a start's time: the
// profile says that this version has run before.
bool makeOfficeProfile(const QString &office, const QString &folder)
{
    const QString version = officeVersion(office);
    if (version.isEmpty())
        return QDir().mkpath(folder); // slower, the same answers
    if (!QDir().mkpath(folder + QStringLiteral("/user")))
        return false;
    QFile f(folder + QStringLiteral("/user/registrymodifications.xcu"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                "oor:op=\"fuse\"><value>%1</value></prop></item>\n"
                "</oor:items>\n")
                .arg(version)
                .toUtf8());
    return f.flush();
}

} // namespace

QString pythonWithXlrd(QString *why)
{
    struct Found {
        QString python;
        QString why;
    };
    static const Found found = [] {
        // Several interpreters may be on the path; the system one carries the module.
        QStringList said;
        const QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &dir : dirs) {
            const QString candidate = QDir(dir).filePath(QStringLiteral("python3"));
            if (!QFileInfo(candidate).isExecutable())
                continue;
            const QString trouble = xlrdTrouble(candidate);
            if (trouble.isEmpty())
                return Found{candidate, {}};
            said << candidate + QStringLiteral(" ") + trouble;
        }
        return Found{{}, said.isEmpty() ? QStringLiteral("no python3 on the search path") : said.join(u'\n')};
    }();
    if (why)
        *why = found.why;
    return found.python;
}

namespace
{

// xls_dump.py's answer on the workbook at `path`, with `options` before it.
QJsonObject runDump(const QStringList &options, const QString &path, QString *error)
{
    QString why;
    const QString python = pythonWithXlrd(&why);
    if (python.isEmpty()) {
        ADD_FAILURE() << "no python3 on the search path reads workbooks with the xlrd module (package "
                         "python3-xlrd):\n"
                      << why.toStdString();
        if (error)
            *error = QStringLiteral("no python3 with xlrd: ") + why;
        return {};
    }
    QProcess p;
    p.setProcessEnvironment(readerEnvironment());
    p.start(python, QStringList{QStringLiteral(TALLYRA_XLS_DUMP_SCRIPT)} + options + QStringList{path});
    const ::testing::AssertionResult ended = waitForExit(p, "xlrd to read " + path.toStdString());
    if (!ended) {
        if (error)
            *error = QString::fromStdString(ended.message());
        else
            ADD_FAILURE() << ended.message();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The traceback of a workbook xlrd refuses, or what ended the reader.
        if (error)
            *error = (p.exitStatus() == QProcess::CrashExit ? QStringLiteral("xlrd was ended by signal %1: ")
                                                            : QStringLiteral("xlrd ended with code %1: "))
                         .arg(p.exitCode()) +
                     QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    if (pe.error != QJsonParseError::NoError && error)
        *error = pe.errorString();
    return doc.object();
}

} // namespace

QJsonObject dumpWorkbook(const QString &path, QString *error)
{
    return runDump({}, path, error);
}

QJsonObject dumpWorkbookValues(const QString &path, QString *error)
{
    return runDump({QStringLiteral("--values")}, path, error);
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

QStringList officeCsv(const QStringList &paths, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QStringList();
    };
    const QString office = officeProgram();
    if (office.isEmpty()) {
        ADD_FAILURE() << "LibreOffice is not installed (package libreoffice-calc-nogui)";
        return fail(QStringLiteral("no LibreOffice"));
    }
    // Under CTest, a test that starts LibreOffice holds the lock that keeps two
    // such tests from running at once.
    if (qgetenv("TALLYRA_OFFICE_LOCK") == "none")
        ADD_FAILURE() << "this test starts LibreOffice but CTest runs it without the office lock: "
                         "name it in OFFICE_TESTS of its program's tallyra_add_test";
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder: ") + work.errorString());
    // Copies under names of their own: two workbooks of one name would give one CSV.
    const QDir in(work.filePath(QStringLiteral("in")));
    const QString out = work.filePath(QStringLiteral("out"));
    if (!in.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make ") + in.path());
    QStringList copies;
    for (int i = 0; i < paths.size(); ++i) {
        const QString copy = in.filePath(QStringLiteral("%1.%2").arg(i).arg(QFileInfo(paths[i]).suffix()));
        if (!QFile::copy(paths[i], copy))
            return fail(QStringLiteral("cannot copy ") + paths[i]);
        copies << copy;
    }
    const QString profile = work.filePath(QStringLiteral("profile"));
    if (!makeOfficeProfile(office, profile))
        return fail(QStringLiteral("cannot make a profile in ") + profile);
    QProcess p;
    // The CSV holds the cells as LibreOffice shows them in its locale, which it
    // takes from the environment: held to the one the tests expect ("C", whose
    // numbers have a decimal point), whatever the machine's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(environment);
    // The profile's folder as a URL with every byte beyond ASCII escaped: the
    // office suite takes a Chinese folder or a space in it no other way.
    p.start(office, QStringList{QStringLiteral("-env:UserInstallation=") +
                                    QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                QStringLiteral("--outdir"), out} +
                        copies);
    const std::string books = paths.size() == 1 ? "a workbook" : std::to_string(paths.size()) + " workbooks";
    // Some seconds on a quiet machine, a minute or more on a busy one.
    const ::testing::AssertionResult ended = waitForExit(p, "LibreOffice to convert " + books);
    if (!ended)
        return fail(QString::fromStdString(ended.message()));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("LibreOffice ended with code %1: ").arg(p.exitCode()) +
                    QString::fromUtf8(p.readAllStandardError()));
    QStringList csv;
    for (int i = 0; i < paths.size(); ++i) {
        QFile f(QDir(out).filePath(QStringLiteral("%1.csv").arg(i)));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("no csv written for ") + paths[i] + QStringLiteral(": ") +
                        QString::fromUtf8(p.readAllStandardOutput()));
        csv << QString::fromUtf8(f.readAll());
    }
    return csv;
}

QString officeCsv(const QString &path, QString *error)
{
    return officeCsv(QStringList{path}, error).value(0);
}

} // namespace tallyra::test
