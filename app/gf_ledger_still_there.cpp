#include "app/gf_ledger_still_there.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <sys/stat.h>

#include "app/gf_setodbc_access.h"
#include "platform/runtime/MessageBox.h"

namespace
{

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> &remembered()
{
    static std::optional<FileIdentity> id;
    return id;
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace

void gf_ledger_remember()
{
    remembered() = identityOf(ledgerDatabasePath());
}

void gf_ledger_forget()
{
    remembered().reset();
}

bool ledgerStillThere(QString *why)
{
    const QString path = ledgerDatabasePath();
    const std::optional<FileIdentity> now = identityOf(path);
    const QString file = QDir::toNativeSeparators(path);
    if (!now) {
        if (why)
            *why = QStringLiteral("帐本数据文件 %1 已不存在（被删除或移走），本次操作没有保存任何数据。\r\n"
                                  "请退出程序，把帐本文件放回原处或从备份恢复后再启动。")
                       .arg(file);
        return false;
    }
    // Nothing taken at connect (no login yet): an existing file is all we can ask.
    if (remembered() && *remembered() != *now) {
        if (why)
            *why = QStringLiteral("帐本数据文件 %1 已被另一个文件替换，本次操作没有保存任何数据。\r\n"
                                  "请退出程序后重新启动，以打开现在的帐本。")
                       .arg(file);
        return false;
    }
    return true;
}

bool gf_ledger_still_there()
{
    QString why;
    if (ledgerStillThere(&why))
        return true;
    pb::MessageBox(QStringLiteral("提示信息"), why, pb::Icon::StopSign);
    return false;
}
