#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tallyra::test {

// Points HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and ODBCINI, and Qt's own
// settings (QSettings' user scope), at a fresh temporary folder for its
// lifetime, so a test never reads or writes the real user's files, nor another
// test's; and back at those of the home before it afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldConfig_, oldRuntime_, oldOdbcIni_;
};

} // namespace tallyra::test
