/*
 * Swaps four environment variables and QSettings' user folder over to a temporary folder, and puts
 * them back on destruction. The old values are read in the initialiser list, before the body
 * overwrites them, so nested homes must end in the reverse of the order they were made in.
 */
#include "tests/support/TempHome.h"

#include <QDir>
#include <QSettings>

namespace tallyra::test {

namespace {
void restore(const char *name, const QByteArray &old)
{
    // qgetenv gives a null array for a variable that was not set, and an empty one for a variable
    // set to nothing; the two are put back differently.
    if (old.isNull())
        qunsetenv(name);
    else
        qputenv(name, old);
}

// Qt takes the folder of the user's settings (where its file dialog keeps its
// history) from the environment once per process: each home names it again.
void keepQtSettingsIn(const QString &folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
} // namespace

TempHome::TempHome()
    : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      oldRuntime_(qgetenv("XDG_RUNTIME_DIR")), oldOdbcIni_(qgetenv("ODBCINI"))
{
    QDir root(dir_.path());
    root.mkpath(".config");
    root.mkpath("run");
    QFile::setPermissions(root.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(".config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", root.filePath("run").toLocal8Bit());
    qputenv("ODBCINI", root.filePath(".odbc.ini").toLocal8Bit());
    keepQtSettingsIn(root.filePath(".config"));
}

TempHome::~TempHome()
{
    restore("HOME", oldHome_);
    restore("XDG_CONFIG_HOME", oldConfig_);
    restore("XDG_RUNTIME_DIR", oldRuntime_);
    restore("ODBCINI", oldOdbcIni_);
    // Without a configured folder the settings go back to .config under the old home: /home/u
    // gives /home/u/.config.
    keepQtSettingsIn(!oldConfig_.isEmpty() ? QString::fromLocal8Bit(oldConfig_)
                                           : QDir(QString::fromLocal8Bit(oldHome_)).filePath(".config"));
}

} // namespace tallyra::test
