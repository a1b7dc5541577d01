#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "platform/datawindow/EntryNames.h"

// Retrieves again the drop-down of the form's column named `column`, so a new
// dictionary entry shows at once. Callers with a DataWindow form pass a refresher
// that takes the column's drop-down child, binds it to sqlca and retrieves it with
// the class as argument; an empty refresher skips the refresh.
using DropDownRefresher = std::function<void(const QString &column)>;

// How gf_checkvalue ended; callers must tell an empty field from a failure.
enum class CheckValueStatus {
    Empty,    // the field was empty: "" and the database was not touched
    Found,    // an existing entry: its id (or the digits as typed)
    Added,    // a new entry was inserted (uncommitted): its new id
    NoSuchId, // digits that are no id of the class: "", nothing added
    Refused,  // a new name that may not be an entry: it looks like an entry
              // of the class, holds a mark that turns its direction, or
              // begins with a combining mark; "", nothing added, and the
              // refusal tells why
    Failed    // a read failed, or the new entry could not be inserted or read
              // back: "", and sqlca().SQLCode is -1 with SQLErrText (lastError()
              // tells the kind); the caller must roll back
};

// The dictionary id that the text of a coded field stands for: a whole number
// ("301"); nullopt for any other text ("301.5", "3e2", a name), which is a name.
std::optional<qint64> dictIdOf(const QString &text);

// The order of a class's entries in the forms' drop-down lists (SQL), which
// every look-up of a name follows: of several look-alikes, the first shown.
inline constexpr char kDictListOrder[] = "DCode ASC, ID ASC";

// A class's entries as a caller keeps them for many look-ups (an import):
// their names read once, in kDictListOrder, and the largest code of the
// class, which a new entry's code follows.
struct DictEntries {
    pb::NameIndex names;
    qint64 lastCode = 0;
};

// Resolves the text of a coded field into the id of a DictDetail entry of class
// `pclass`: a whole number must be an id of the class (a form's box has read a
// name made of digits as its entry's id already); a name is looked up as a
// form's box reads it (pb::NameIndex::named: as typed, else trimmed, else the
// same name; of several, the first in the list's order, kDictListOrder), and
// added to the dictionary as pb::newEntryName has it (without the spaces,
// tabs and line breaks around it and its marks) when the class has no such
// name. A new name that looks like an entry of the class (their confusable
// skeletons are equal), holds a mark that turns its direction or begins with
// a combining mark is refused: `refusal` receives the words that tell why
// (pb::lookAlikeTold, pb::directionMarksTold, pb::loneCombiningMarkTold). A
// text blank once so read is empty. Neither commits nor rolls back.
QString gf_checkvalue(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                      CheckValueStatus *status = nullptr, QString *refusal = nullptr);

// The same for values that are always names, never ids (what an order report
// holds: a member name or an item title may be made of digits alone). The
// value is looked up by name and added when missing, whatever its characters.
// A caller that keeps the class's entries passes them as `entries`: they are
// searched instead of the ledger, and a new entry is added to them.
QString gf_checkvalue_name(const DropDownRefresher &pdw, const QString &pclass, const QString &pname,
                           CheckValueStatus *status = nullptr, DictEntries *entries = nullptr,
                           QString *refusal = nullptr);
