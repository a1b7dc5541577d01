// The check of the SQL function library where one file is checked again and
// again, as every connection does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include "platform/db/JetExtension.h"
#include "platform/runtime/SystemText.h"
#include "platform/win/OdbcIni.h"

namespace
{

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes over the file where it is, as a copy made again over an old one.
bool rewrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A library that served, then written over by a damaged copy of itself of
// its own size (its end lost, read as zeros) right away, and then by the good
// one again: each time it is checked as it is then. Loaded in this process,
// the damaged one would end it.
TEST(JetExtensionFault, ALibraryWrittenOverIsCheckedAsItIsNow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QDir(folder.path()).filePath(QStringLiteral("libtallyra_jetext.so"));
    const QByteArray good = bytesOf(pb::jetExtensionPath());
    ASSERT_GT(good.size(), 40960);
    QByteArray damaged = good;
    damaged.replace(40960, damaged.size() - 40960, QByteArray(damaged.size() - 40960, '\0'));
    const struct {
        const char *what;
        QByteArray bytes;
        pb::JetExtensionFault::Kind kind;
    } steps[] = {
        {"the good one", good, pb::JetExtensionFault::Kind::None},
        {"the damaged one", damaged, pb::JetExtensionFault::Kind::CrashesTheLoader},
        {"the good one again", good, pb::JetExtensionFault::Kind::None},
        {"the good one, checked once more", good, pb::JetExtensionFault::Kind::None},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(rewrite(library, step.bytes));
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        EXPECT_EQ(fault.kind, step.kind) << fault.reason.toStdString();
        if (step.kind == pb::JetExtensionFault::Kind::CrashesTheLoader) {
            EXPECT_EQ(fault.signal, SIGSEGV);
            EXPECT_EQ(fault.reason, pb::SystemSignalText(SIGSEGV));
        }
    }
}

} // namespace
