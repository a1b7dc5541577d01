#include "app/gf_checkvalue.h"

#include <algorithm>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"

namespace
{

QString finish(CheckValueStatus *status, CheckValueStatus s, const QString &result)
{
    if (status)
        *status = s;
    return result;
}

QString checkValue(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                   CheckValueStatus *status, bool digitsAreIds)
{
    if (pname.isEmpty())
        return finish(status, CheckValueStatus::Empty, {});

    pb::Transaction &tr = pb::sqlca();

    // A whole number is taken as an id; a name made of digits alone is never
    // looked up by name nor added. Other numbers ("301.5") are names: reading
    // them as an id would cut them down to an entry the user never chose.
    // A read that fails is a failure, never "no such entry".
    if (const auto lid = digitsAreIds ? dictIdOf(pname) : std::nullopt) {
        const pb::RowResult row =
            tr.SelectInto(QStringLiteral("SELECT 1 FROM DictDetail WHERE Class = ? AND ID = ?"),
                          {pb::Value(pclass), pb::Value(*lid)});
        if (row.failed())
            return finish(status, CheckValueStatus::Failed, {});
        if (row.hasRow())
            return finish(status, CheckValueStatus::Found, pname);
        return finish(status, CheckValueStatus::NoSuchId, {});
    }

    // A name: the first entry carrying it (several would otherwise make the
    // look-up fail and add yet another copy).
    {
        const pb::RowResult row = tr.SelectInto(
            QStringLiteral("SELECT ID FROM DictDetail WHERE Class = ? AND DName = ? ORDER BY ID"),
            {pb::Value(pclass), pb::Value(pname)});
        if (row.failed())
            return finish(status, CheckValueStatus::Failed, {});
        if (row.hasRow() && !row.value(0).isNull())
            return finish(status, CheckValueStatus::Found, QString::number(row.value(0).toLong()));
    }

    qint64 ldcode = 0;
    {
        const pb::RowResult row = tr.SelectInto(
            QStringLiteral("SELECT MAX(DCode) FROM DictDetail WHERE Class = ?"), {pb::Value(pclass)});
        if (row.failed())
            return finish(status, CheckValueStatus::Failed, {});
        if (row.hasRow() && !row.value(0).isNull())
            ldcode = std::max<qint64>(0, row.value(0).toLong());
    }
    ldcode += 1;

    const QString sreferred = pclass == QLatin1String("pname") ? pname.right(5) : QString();
    tr.Execute(QStringLiteral("INSERT INTO DictDetail (Class, DCode, DName, Referred) VALUES (?, ?, ?, ?)"),
               {pb::Value(pclass), pb::Value(ldcode), pb::Value(pname), pb::Value(sreferred)});
    if (tr.SQLCode == -1)
        return finish(status, CheckValueStatus::Failed, {});

    // Read the new id back by everything we wrote: DCode alone may repeat when
    // the dictionary window has edited positions.
    const pb::RowResult row = tr.SelectInto(
        QStringLiteral(
            "SELECT ID FROM DictDetail WHERE Class = ? AND DCode = ? AND DName = ? ORDER BY ID DESC"),
        {pb::Value(pclass), pb::Value(ldcode), pb::Value(pname)});
    if (row.failed())
        return finish(status, CheckValueStatus::Failed, {});
    if (!row.hasRow() || row.value(0).isNull()) {
        tr.SQLCode = -1;
        tr.SQLDBCode = -1;
        tr.SQLErrText = QStringLiteral("新增的字典条目无法读回");
        return finish(status, CheckValueStatus::Failed, {});
    }

    if (pdw)
        pdw(pclass);
    return finish(status, CheckValueStatus::Added, QString::number(row.value(0).toLong()));
}

} // namespace

std::optional<qint64> dictIdOf(const QString &text)
{
    // The reading of the form's drop-downs, so that what a box stores for
    // digits and what the save resolves them to are one entry.
    return pb::wholeNumberTyped(text);
}

QString gf_checkvalue(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                      CheckValueStatus *status)
{
    return checkValue(pdw, pclass, pname, status, true);
}

QString gf_checkvalue_name(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                           CheckValueStatus *status)
{
    return checkValue(pdw, pclass, pname, status, false);
}
