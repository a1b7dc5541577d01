// ImportFile and ImportString: comma- or tab-separated text into new rows.
#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace pb
{

using namespace dw;

namespace
{

// Records of fields, each with the line of the text it starts on.
struct Records {
    QList<QStringList> fields;
    QList<long> lines;
};

// Splits separated text into records of fields. Double quotes enclose a field
// that holds separators, line breaks or doubled quotes; a quote inside a field
// that did not begin with one is an ordinary character.
Records splitRecords(const QString &text, QChar sep)
{
    Records out;
    QStringList rec;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false;
    long line = 1;
    long recordLine = 1;
    const int n = text.size();
    auto endRecord = [&] {
        rec << field;
        out.fields << rec;
        out.lines << recordLine;
        rec.clear();
        field.clear();
        fieldStarted = false;
    };
    for (int i = 0; i < n; ++i) {
        QChar c = text.at(i);
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < n && text.at(i + 1) == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n' || (c == '\r' && !(i + 1 < n && text.at(i + 1) == '\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == sep) {
            rec << field;
            field.clear();
            fieldStarted = false;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            endRecord();
            recordLine = ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !rec.isEmpty())
        endRecord();
    return out;
}

// How many of `titles` the fields of a header line are.
int titlesInHeader(const QString &line, QChar sep, const QSet<QString> &titles)
{
    int found = 0;
    for (const QStringList &fields : splitRecords(line, sep).fields)
        for (const QString &field : fields)
            found += titles.contains(field.trimmed()) ? 1 : 0;
    return found;
}

// Whether the conversion of `text` to a column of `kind` took all of it. A
// date read from the start of a text that goes on (with a time of day after
// a word it stops at, "PM", a zone) is not the time the text says.
bool readWhole(ColKind kind, const QString &text)
{
    if (kind != ColKind::Date && kind != ColKind::DateTime && kind != ColKind::Time)
        return true;
    qint64 packed = 0;
    qsizetype end = 0;
    // A time column also takes a time of day alone, which this does not read.
    if (!DwData::parseDateTime(text, &packed, nullptr, &end))
        return true;
    return QStringView(text).sliced(end).trimmed().isEmpty();
}

} // namespace

long DwEngine::importRows(const QList<QStringList> &records, const QList<long> &lines, long startRow,
                          long endRow, long startColumn, long endColumn, long dwStartColumn)
{
    if (!model_)
        return -3;
    if (startRow < 1 || (endRow != 0 && endRow < startRow) || startColumn < 1 ||
        (endColumn != 0 && endColumn < startColumn) || dwStartColumn < 1 ||
        dwStartColumn > model_->columns.size())
        return -3;
    long count = records.size();
    if (count < startRow)
        return -1;
    long last = endRow == 0 ? count : std::min(endRow, count);
    auto blank = [](const QStringList &fields) {
        return std::all_of(fields.begin(), fields.end(),
                           [](const QString &f) { return f.trimmed().isEmpty(); });
    };
    for (long r = last + 1; r <= count; ++r)
        if (!blank(records.at(r - 1)))
            ++importNotes_.recordsAfterEnd;
    // Filled fields beyond the header's show a separator that was not quoted.
    const long required = importRequiredFields_;
    const long headerFields = required > 0 && startRow > 1 ? records.at(startRow - 2).size() : 0;
    auto filledFields = [](const QStringList &fields) {
        long n = fields.size();
        while (n > 0 && fields.at(n - 1).trimmed().isEmpty())
            --n;
        return n;
    };
    const int ncol = int(model_->columns.size());
    DwData &d = *data_;
    auto &prim = d.buffer(DwBuffer::Primary);
    long imported = 0;
    for (long r = startRow; r <= last; ++r) {
        const QStringList &fields = records.at(r - 1);
        if (required > 0) {
            if (blank(fields))
                continue;
            if (fields.size() < required) {
                importNotes_.shortLines << lines.value(r - 1);
                continue;
            }
            if (headerFields >= required && filledFields(fields) > headerFields) {
                importNotes_.longLines << lines.value(r - 1);
                continue;
            }
        }
        int p = d.addRow();
        long lastField = endColumn == 0 ? fields.size() : endColumn;
        for (long f = startColumn; f <= lastField; ++f) {
            long c = dwStartColumn - 1 + (f - startColumn);
            if (c >= ncol)
                break;
            QString text = fields.value(int(f - 1));
            if (text.isEmpty())
                continue;
            // A field that does not convert to the column's type stays empty;
            // the notes keep its text.
            if (!d.set(p, int(c), Value(text)) || !readWhole(d.kind(int(c)), text)) {
                d.setNull(p, int(c));
                importNotes_.unconverted.push_back(
                    {long(prim.size()) + 1, lines.value(r - 1), model_->columns.at(c).name, text});
            } else {
                d.setItemModified(p, int(c), true);
            }
        }
        d.setRowStatus(p, DwItemStatus::NewModified);
        prim.push_back(p);
        ++imported;
    }
    d.touch();
    if (currentRow_ == 0 && !prim.empty())
        currentRow_ = 1;
    return imported;
}

long DwEngine::ImportFile(const QString &fileName, long startRow, long endRow, long startColumn,
                          long endColumn, long dwStartColumn)
{
    importNotes_ = {};
    if (!model_)
        return -3;
    QString ext = QFileInfo(fileName).suffix().toLower();
    QChar sep;
    if (ext == QLatin1String("csv"))
        sep = ',';
    else if (ext == QLatin1String("txt"))
        sep = '\t';
    else
        return -8;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return -5;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return -7;
    f.close();
    if (bytes.isEmpty())
        return -2;
    HeaderScore headerScore;
    if (!importHeaderTitles_.isEmpty())
        headerScore = [&](const QString &line) { return titlesInHeader(line, sep, importHeaderTitles_); };
    const FileText read = readTextFile(bytes, headerScore, importKnownWords_);
    importNotes_.encoding = read.encoding;
    importNotes_.foreignEncoding = read.foreignEncoding;
    if (read.binary || !read.foreignEncoding.isEmpty())
        return -4;
    if (read.invalidLine > 0) {
        importNotes_.invalidTextLine = read.invalidLine;
        return -9;
    }
    const Records records = splitRecords(read.text, sep);
    return importRows(records.fields, records.lines, startRow, endRow, startColumn, endColumn, dwStartColumn);
}

long DwEngine::ImportString(const QString &text, long startRow, long endRow, long startColumn, long endColumn,
                            long dwStartColumn)
{
    importNotes_ = {};
    if (!model_)
        return -3;
    if (text.isEmpty())
        return -2;
    // Tab-separated unless the first line has commas and no tabs.
    QString first = text.section(QLatin1Char('\n'), 0, 0);
    QChar sep =
        (!first.contains(QLatin1Char('\t')) && first.contains(QLatin1Char(','))) ? QChar(',') : QChar('\t');
    const Records records = splitRecords(text, sep);
    return importRows(records.fields, records.lines, startRow, endRow, startColumn, endColumn, dwStartColumn);
}

} // namespace pb
