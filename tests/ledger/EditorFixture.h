#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "ledger/RecordEditor.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/ScopedModalHandler.h"

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tallyra::test
{

// A ledger with sqlca connected and the windows wired as the program wires
// them; ways to drive an editor through its modal opening.
class EditorTest : public MainTest
{
protected:
    // Opens Editor (w_purchase, w_client) with `parm` and runs `act` on it
    // while it is open; answers what the editor closed with.
    template <class Editor> QString drive(const QString &parm, const std::function<void(Editor &)> &act)
    {
        pb::ScopedModalHandler handler([&](pb::Window &w) { act(static_cast<Editor &>(w)); });
        return Editor::open(parm);
    }

    // Types `text` into `column` of the form's current row and leaves the
    // field: 1 when the form took it, -1 when it refused it.
    static int type(pb::DataWindow *dw, const QString &column, const QString &text)
    {
        if (dw->GetColumnName() != column && dw->SetColumn(column) != 1)
            return -2;
        dw->SetText(text);
        return dw->AcceptText();
    }

    static void exec(const QString &sql, const QList<pb::Value> &values = {})
    {
        pb::Transaction &t = pb::sqlca();
        t.Execute(sql, values);
        ASSERT_NE(t.SQLCode, -1) << t.SQLErrText.toStdString();
        t.Commit();
    }

    // Runs SQL straight on the ledger file, outside the program's connection
    // (triggers that make a statement fail).
    void onFile(const char *sql)
    {
        pb::sqlca().Commit();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(shop->ledgerPath()).constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // Makes the database refuse, at the commit and not before, every save that
    // writes a row of `table`: each such row must have a row in Known, which
    // has none. Reconnects sqlca so that the database checks that rule.
    void refuseCommitsOf(const QString &table)
    {
        const QString sql =
            QStringLiteral(
                "CREATE TABLE Known (ID INTEGER PRIMARY KEY);"
                "CREATE TABLE Written (ID INTEGER REFERENCES Known(ID) DEFERRABLE INITIALLY DEFERRED);"
                "CREATE TRIGGER written_in AFTER INSERT ON %1 BEGIN INSERT INTO Written VALUES (NEW.ID); END;"
                "CREATE TRIGGER written_up AFTER UPDATE ON %1 BEGIN INSERT INTO Written VALUES (NEW.ID); "
                "END;")
                .arg(table);
        onFile(sql.toUtf8().constData());
        pb::Transaction &tr = pb::sqlca();
        tr.Disconnect();
        tr.DBParm.insert(tr.DBParm.lastIndexOf(u'\''), QStringLiteral(";FKSupport=1"));
        ASSERT_EQ(tr.Connect(), 0) << tr.SQLErrText.toStdString();
        // The statement passes; its commit is what the database refuses.
        ASSERT_EQ(tr.Execute(QStringLiteral("INSERT INTO Written VALUES (0)")), 0)
            << tr.SQLErrText.toStdString();
        ASSERT_EQ(tr.Commit(), -1);
        tr.Rollback();
    }

    QStringList rows(const QString &sql) { return queryLedger(shop->ledgerPath(), sql); }
    QString one(const QString &sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }
};

} // namespace tallyra::test
