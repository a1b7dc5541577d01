#pragma once

// Reads back a written workbook with independent readers: the Python xlrd module
// (cells, formats, sizes, merges, page setup) and LibreOffice (values as CSV).
// Both are part of the set-up; a reader that is missing fails the calling test.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tallyra::test
{

// A Python 3 interpreter that has xlrd, "" when none does; `why` then
// receives what each python3 on the search path said, in its own words.
QString pythonWithXlrd(QString *why = nullptr);

// The reader's view of the workbook (see xls_dump.py); an empty object and `error`
// set when the file does not open or the reader is missing.
QJsonObject dumpWorkbook(const QString &path, QString *error = nullptr);
// The same for the cells' values alone: each sheet's name and size, its cells'
// places, kinds and values, and `sst_headers_apart`, for a small part of the
// reader's work (a workbook of many thousand texts).
QJsonObject dumpWorkbookValues(const QString &path, QString *error = nullptr);

// The cell of a dumped sheet at (row, col), an empty object when there is none.
QJsonObject cellAt(const QJsonObject &sheet, int row, int col);

// The LibreOffice program, "" when not installed.
QString officeProgram();
// The first sheet of each workbook converted to CSV by LibreOffice (UTF-8), in
// the order given, with one start of LibreOffice for them all: a start takes
// seconds, many more on a busy machine. An empty list and `error` set on a
// failure (what failed, or what was waited for in vain) or when LibreOffice is
// missing.
//
// A test that calls it starts LibreOffice: CTest runs such tests one at a
// time, and they are named in OFFICE_TESTS of their program (tallyra_add_test).
QStringList officeCsv(const QStringList &paths, QString *error = nullptr);
// One workbook's first sheet, "" on failure.
QString officeCsv(const QString &path, QString *error = nullptr);

} // namespace tallyra::test
