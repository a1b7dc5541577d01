#include "app/gf_checkvalue.h"

#include <algorithm>

#include "platform/datawindow/EntryNames.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"

namespace
{

QString finish(CheckValueStatus *status, CheckValueStatus s, const QString &result)
{
    if (status)
        *status = s;
    return result;
}

// The entries of a class as (name, id) pairs, in the order the forms'
// drop-down lists show them (d_dddw_dict), so that of several look-alikes
// the save takes the one a box would; nullopt when the read failed.
std::optional<QList<pb::dw::CodeEntry>> entriesOf(pb::Transaction &tr, const QString &pclass)
{
    auto cursor = tr.Declare(QStringLiteral("SELECT ID, DName FROM DictDetail WHERE Class = ? ORDER BY ") +
                                 QLatin1String(kDictListOrder),
                             {pb::Value(pclass)});
    if (!cursor)
        return std::nullopt;
    QList<pb::dw::CodeEntry> entries;
    QList<pb::Value> row;
    while (cursor->Fetch(row))
        if (row.size() >= 2 && !row[0].isNull() && !row[1].isNull())
            entries.append({row[1].toString(), QString::number(row[0].toLong())});
    if (tr.lastError().failed())
        return std::nullopt;
    cursor->Close();
    return entries;
}

QString checkValue(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                   CheckValueStatus *status, bool digitsAreIds, DictEntries *known, QString *refusal)
{
    // What a new entry is named: the text without the spaces, tabs and line
    // breaks around it, as every box reads a name, and without its marks,
    // its no-break spaces as the spaces they show.
    const QString name = pb::newEntryName(pname);
    if (name.isEmpty())
        return finish(status, CheckValueStatus::Empty, {});

    pb::Transaction &tr = pb::sqlca();

    // A whole number is taken as an id: what a form's box holds for an entry
    // (its box has read a name made of digits as that entry's name already),
    // never looked up by name nor added. Other numbers ("301.5") are names:
    // reading them as an id would cut them down to an entry the user never
    // chose. A read that fails is a failure, never "no such entry".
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

    // A name: the entry a form's box would take for it, by the one reading of
    // names (the name as typed, then trimmed, then the same name); of
    // several, the first the list shows.
    std::optional<pb::NameIndex> read;
    if (!known) {
        auto entries = entriesOf(tr, pclass);
        if (!entries)
            return finish(status, CheckValueStatus::Failed, {});
        read.emplace(std::move(*entries));
    }
    const pb::NameIndex &names = known ? known->names : *read;
    if (const QList<int> named = names.named(pname); !named.isEmpty())
        return finish(status, CheckValueStatus::Found, names[named.first()].data);

    // A new name may not be one that shows otherwise than it reads, nor one
    // that looks like an entry of the class: the user would take either for
    // what it shows.
    const auto refused = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return finish(status, CheckValueStatus::Refused, {});
    };
    if (pb::hasDirectionMark(pname))
        return refused(pb::directionMarksTold(pname));
    if (const QList<int> alike = names.lookAlikes(name); !alike.isEmpty())
        return refused(pb::lookAlikeTold(name, names[alike.first()].display));

    qint64 ldcode = 0;
    if (known) {
        ldcode = known->lastCode;
    } else {
        const pb::RowResult row = tr.SelectInto(
            QStringLiteral("SELECT MAX(DCode) FROM DictDetail WHERE Class = ?"), {pb::Value(pclass)});
        if (row.failed())
            return finish(status, CheckValueStatus::Failed, {});
        if (row.hasRow() && !row.value(0).isNull())
            ldcode = std::max<qint64>(0, row.value(0).toLong());
    }
    ldcode += 1;

    // The short name is cut between characters: half of an emoji is no text.
    const QString sreferred = pclass == QLatin1String("pname") ? pb::RightWhole(name, 5) : QString();
    tr.Execute(QStringLiteral("INSERT INTO DictDetail (Class, DCode, DName, Referred) VALUES (?, ?, ?, ?)"),
               {pb::Value(pclass), pb::Value(ldcode), pb::Value(name), pb::Value(sreferred)});
    if (tr.SQLCode == -1)
        return finish(status, CheckValueStatus::Failed, {});

    // Read the new id back by everything we wrote: DCode alone may repeat when
    // the dictionary window has edited positions. The newest row is the
    // first met from the end, so the read stops there however large the
    // dictionary.
    const pb::RowResult row = tr.SelectInto(
        QStringLiteral(
            "SELECT TOP 1 ID FROM DictDetail WHERE Class = ? AND DCode = ? AND DName = ? ORDER BY ID DESC"),
        {pb::Value(pclass), pb::Value(ldcode), pb::Value(name)});
    if (row.failed())
        return finish(status, CheckValueStatus::Failed, {});
    if (!row.hasRow() || row.value(0).isNull()) {
        tr.SQLCode = -1;
        tr.SQLDBCode = -1;
        tr.SQLErrText = QStringLiteral("新增的字典条目无法读回");
        return finish(status, CheckValueStatus::Failed, {});
    }

    const QString id = QString::number(row.value(0).toLong());
    if (known) {
        known->names.append({name, id});
        known->lastCode = ldcode;
    }
    if (pdw)
        pdw(pclass);
    return finish(status, CheckValueStatus::Added, id);
}

} // namespace

std::optional<qint64> dictIdOf(const QString &text)
{
    // The reading of the form's drop-downs, so that what a box stores for
    // digits and what the save resolves them to are one entry.
    return pb::wholeNumberTyped(text);
}

QString gf_checkvalue(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                      CheckValueStatus *status, QString *refusal)
{
    return checkValue(pdw, pclass, pname, status, true, nullptr, refusal);
}

QString gf_checkvalue_name(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                           CheckValueStatus *status, DictEntries *entries, QString *refusal)
{
    return checkValue(pdw, pclass, pname, status, false, entries, refusal);
}
