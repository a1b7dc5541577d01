#pragma once

#include "platform/runtime/Value.h"

#include <QList>
#include <QString>

namespace pb
{

// A code table: pairs of shown text and stored value, as a column's `values`
// property writes them: "男~t1/女~t2/" (display, tab, data; entries end with "/").
class CodeTable
{
public:
    struct Entry {
        QString display;
        QString data;
    };

    CodeTable() = default;

    // Reads the `values` text. The tab may be written "~t" or be a real tab; "~/"
    // is a slash inside a text. An entry without a tab uses its text for both.
    static CodeTable parse(const QString &values);
    // Writes the entries back in the source form ("男~t1/女~t2/").
    QString toSource() const;

    const QList<Entry> &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    void append(const QString &display, const QString &data) { entries_.append({display, data}); }

    // The shown text for a stored value; data matches as a number when both sides
    // are numbers ("1" matches 1.0), else as text. False when there is no entry.
    bool displayFor(const Value &data, QString *display) const;
    // The stored value for a shown text (matched exactly). False when there is none.
    bool dataFor(const QString &display, QString *data) const;

private:
    QList<Entry> entries_;
};

} // namespace pb
