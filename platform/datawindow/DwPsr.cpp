// Report files (SaveAs PSR): the object with its rows in a structured-storage
// file, loaded again by a DataStore given the file's path as its object.
//
// Layout:
//   "source"   the object's source text (UTF-8)
//   "object"   the object's name (UTF-8)
//   "data"     the object's full state: definition, rows, drop-downs, nested rows
//   "dwstg\dwlookup"          table of the DataWindow objects of the nested
//                             reports and drop-downs: a 32-bit count, then per
//                             object 84 bytes of UTF-16 name (null-padded) and
//                             a 16-bit identifier, little-endian
//   "dwstg\source_<id>", "dwstg\object_<id>"   source text and name of each
//   "neststg\datanest_<row>_<band>_<report>"   full state of the nested report
//                             <report> (its control's name, lower case) for
//                             parent row <row>, whose report stands in band
//                             <band> ("1" detail ... "6" group trailer)
//   "neststg\datadddw_0_<column>_0"            full state of a column's drop-down
// A nested report's rows stream has the form of "data", so the streams of one
// nested report copied under the root names form a report file of their own.
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/runtime/Paths.h"
#include "platform/storage/OleStorage.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace pb
{

using namespace dw;

namespace
{

constexpr int kNameBytes = 84; // 42 UTF-16 code units

QString bandCode(const QString &band)
{
    const QString b = band.toLower();
    if (b == QLatin1String("header"))
        return QStringLiteral("2");
    if (b == QLatin1String("footer"))
        return QStringLiteral("3");
    if (b == QLatin1String("summary"))
        return QStringLiteral("4");
    if (b.startsWith(QLatin1String("header.")))
        return QStringLiteral("5");
    if (b.startsWith(QLatin1String("trailer.")))
        return QStringLiteral("6");
    return QStringLiteral("1");
}

QByteArray lookupRecord(const QString &name, quint16 id)
{
    QByteArray rec(kNameBytes + 2, '\0');
    const QString n = name.left(kNameBytes / 2);
    for (int i = 0; i < n.size(); ++i)
        qToLittleEndian<quint16>(n.at(i).unicode(), rec.data() + 2 * i);
    qToLittleEndian<quint16>(id, rec.data() + kNameBytes);
    return rec;
}

// Writes one stream; false when it could not be written whole.
bool putStream(OLEStorage &storage, const QString &name, const QByteArray &bytes)
{
    OLEStream s;
    if (s.Open(storage, name, StgReadMode::stgWrite) != 0)
        return false;
    const bool written = bytes.isEmpty() || s.Write(bytes) == bytes.size();
    return s.Close() == 0 && written;
}

} // namespace

int DwEngine::SaveAs(const QString &fileName, SaveAsType type, bool colHeading)
{
    Q_UNUSED(colHeading); // the file keeps the whole object, headings included
    if (type != SaveAsType::PSR || !model_ || fileName.isEmpty())
        return -1;
    const QString local = toLocalPath(fileName);
    if (QFileInfo::exists(local) && !QFile::remove(local))
        return -1;
    OLEStorage root;
    if (root.Open(fileName, StgReadMode::stgWrite) != 0)
        return -1;
    QByteArray state;
    bool ok = GetFullState(state) > 0;
    ok = ok && putStream(root, QStringLiteral("source"), model_->toSyntax().toUtf8());
    ok = ok && putStream(root, QStringLiteral("object"), dataObject_.toUtf8());
    ok = ok && putStream(root, QStringLiteral("data"), state);

    OLEStorage dwstg, neststg;
    ok = ok &&
         dwstg.Open(QStringLiteral("dwstg"), StgReadMode::stgWrite, StgShareMode::stgExclusive, root) == 0;
    ok = ok && neststg.Open(QStringLiteral("neststg"), StgReadMode::stgWrite, StgShareMode::stgExclusive,
                            root) == 0;
    QStringList objects;
    QByteArray lookup(4, '\0');
    const auto &prim = data_->buffer(DwBuffer::Primary);
    for (const DwObject &o : model_->objects) {
        if (!ok)
            break;
        const bool report = o.kind == DwObjectKind::Report;
        const bool dropDown = o.kind == DwObjectKind::Column && o.props.has(QStringLiteral("dddw.name"));
        if (!report && !dropDown)
            continue;
        Child *c = childFor(o.name(), true);
        if (!c || !c->dwc->model())
            continue;
        const QString object =
            o.props.get(report ? QStringLiteral("dataobject") : QStringLiteral("dddw.name"));
        if (!objects.contains(object, Qt::CaseInsensitive) && objects.size() < 65535) {
            objects << object;
            const QString id = QString::number(objects.size());
            lookup += lookupRecord(object, quint16(objects.size()));
            ok = putStream(dwstg, QStringLiteral("source_") + id, c->dwc->model()->toSyntax().toUtf8()) &&
                 putStream(dwstg, QStringLiteral("object_") + id, object.toUtf8());
        }
        const QString key = o.name().toLower();
        if (dropDown) {
            QByteArray sub;
            c->dwc->GetFullState(sub);
            ok = ok && putStream(neststg, QStringLiteral("datadddw_0_%1_0").arg(key), sub);
            continue;
        }
        // A report without rows of its own per parent row shows its child's rows in every row.
        auto rep = nested_.find(key);
        QByteArray shared;
        if (rep == nested_.end())
            c->dwc->GetFullState(shared);
        for (size_t r = 0; ok && r < prim.size(); ++r) {
            QByteArray sub = shared;
            if (rep != nested_.end()) {
                auto blob = rep->second.find(prim[r]);
                if (blob == rep->second.end())
                    continue;
                sub = blob->second;
            }
            ok = putStream(neststg,
                           QStringLiteral("datanest_%1_%2_%3").arg(r + 1).arg(bandCode(o.band()), key), sub);
        }
    }
    qToLittleEndian<qint32>(qint32(objects.size()), lookup.data());
    ok = ok && putStream(dwstg, QStringLiteral("dwlookup"), lookup);
    dwstg.Close();
    neststg.Close();
    ok = root.Close() == 0 && ok;
    if (!ok) {
        QFile::remove(local);
        return -1;
    }
    return 1;
}

int DwEngine::loadReportFile(const QString &fileName)
{
    auto readWhole = [](OLEStorage &root, const QString &name, QByteArray &bytes) {
        OLEStream s;
        if (s.Open(root, name, StgReadMode::stgRead) != 0)
            return false;
        return s.Read(bytes) >= 0;
    };
    OLEStorage root;
    QByteArray bytes;
    bool loaded = false;
    if (root.Open(fileName, StgReadMode::stgRead) == 0) {
        if (readWhole(root, QStringLiteral("data"), bytes))
            loaded = SetFullState(bytes) >= 0;
        // Without rows the definition alone still makes the object.
        if (!loaded && readWhole(root, QStringLiteral("source"), bytes))
            loaded = Create(QString::fromUtf8(bytes)) == 1;
        root.Close();
    }
    if (!loaded) {
        SetDataObject(QString());
        return -1;
    }
    dataObject_ = fileName;
    return 1;
}

} // namespace pb
