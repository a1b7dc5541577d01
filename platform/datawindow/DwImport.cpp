// ImportFile and ImportString: comma- or tab-separated text into new rows.
#include "platform/datawindow/DwEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

// The first line of `bytes` that is no valid UTF-8, when the text is UTF-8
// all the same: `surely` (it began with UTF-8's byte-order mark), or more of
// its lines with other than ASCII characters decode as UTF-8 than fail. A file
// in the Chinese national encoding has hardly a line that does (its Chinese
// characters are no UTF-8 sequences), so it answers 0, as does a file without
// errors.
long damagedUtf8Line(const QByteArray &bytes, bool surely)
{
    long good = 0;
    long bad = 0;
    long firstBad = 0;
    long line = 0;
    for (const QByteArray &l : bytes.split('\n')) {
        ++line;
        if (std::all_of(l.begin(), l.end(), [](char ch) { return static_cast<unsigned char>(ch) < 128; }))
            continue;
        QStringDecoder dec(QStringDecoder::Utf8);
        (void)QString(dec.decode(l));
        if (dec.hasError()) {
            ++bad;
            if (firstBad == 0)
                firstBad = line;
        } else {
            ++good;
        }
    }
    return surely || good >= bad ? firstBad : 0;
}

// Text of a file: a byte-order mark decides; else UTF-8 when it decodes cleanly,
// else the Chinese national encoding the marketplace's reports use.
QString decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    {
        QStringDecoder dec(QStringDecoder::Utf8);
        QString s = dec.decode(bytes);
        if (!dec.hasError())
            return s;
    }
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        QString s = gb.decode(bytes);
        if (!gb.hasError())
            return s;
    }
    return QString::fromLatin1(bytes);
}

// Bytes that no text file holds: a NUL, or more than one control character in a
// hundred (tabs, line breaks and form feeds aside). Pictures, archives and
// workbooks renamed to .csv are refused instead of loaded as rows of garbage.
bool looksBinary(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false; // UTF-16 holds NULs by nature
    qsizetype controls = 0;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return true;
        if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            ++controls;
    }
    return controls * 100 > bytes.size();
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
            // A field that does not convert to the column's type stays empty.
            if (!d.set(p, int(c), Value(text)))
                d.setNull(p, int(c));
            else
                d.setItemModified(p, int(c), true);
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
    if (looksBinary(bytes))
        return -4;
    // One damaged line must not turn the whole file into the wrong characters.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        importNotes_.invalidTextLine = damagedUtf8Line(bytes.mid(3), true);
    else if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        importNotes_.invalidTextLine = damagedUtf8Line(bytes, false);
    if (importNotes_.invalidTextLine > 0)
        return -9;
    const Records records = splitRecords(decodeFile(bytes), sep);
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
