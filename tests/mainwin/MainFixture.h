#pragma once

#include <QString>

#include <memory>

#include "app/globals.h"
#include "main/wiring.h"
#include "mainwin/w_main.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ControlColor.h"
#include "platform/win/SysColor.h"
#include "tests/app/AppFixture.h"

namespace tallyra::test
{

// A fresh ledger with sqlca connected, the settings globals cleared before
// and restored after, system colours resolved, and a helper that writes a
// Config value.
class MainTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // The windows are wired as the program wires them.
        tallyra::wireWindows();
        saved = {gsversion, gscompany, gspayway, gsopname};
        gsversion.clear();
        gscompany.clear();
        gspayway.clear();
        gsopname = QStringLiteral("Admin");
        // System colour codes resolve as in the program.
        pb::setControlColorResolver([](qint64 color) { return pb::toQColor(color); });
    }
    void TearDown() override
    {
        window.reset();
        pb::setControlColorResolver(nullptr);
        gsversion = saved[0];
        gscompany = saved[1];
        gspayway = saved[2];
        gsopname = saved[3];
        LedgerTest::TearDown();
    }
    // Sets (or, with a null value, removes) a Config row.
    void setConfig(const QString &key, const std::optional<QString> &value)
    {
        pb::Transaction &t = pb::sqlca();
        t.Execute(QStringLiteral("DELETE FROM Config WHERE F_Key = ?"), {pb::Value(key)});
        if (value)
            t.Execute(QStringLiteral("INSERT INTO Config (F_Key, F_Val) VALUES (?, ?)"),
                      {pb::Value(key), pb::Value(*value)});
        t.Commit();
    }
    w_main &open()
    {
        window = std::make_unique<w_main>();
        EXPECT_EQ(pb::Open(window.get()), 1);
        return *window;
    }

    std::unique_ptr<w_main> window;
    QStringList saved;
};

} // namespace tallyra::test
