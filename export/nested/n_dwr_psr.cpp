/*
 * Opens a saved report file (PSR) as OLE structured storage and cuts nested reports out of it as
 * report files of their own. A file is opened directly or first saved from a live DataWindow;
 * opening also reads the table that maps DataWindow object names to the numeric ids used in stream
 * names. The nested-report methods depend on that open storage and table, so opening has to come
 * first. They copy streams into a new file, which can then be loaded into a DataStore. Closing
 * releases the storage and deletes the file if it was a temporary one.
 */
#include "export/nested/n_dwr_psr.h"

#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Context.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Files.h"
#include "platform/storage/OleStorage.h"

#include <QtEndian>

using pb::OLEStorage;
using pb::OLEStream;
using pb::StgReadMode;

n_dwr_psr::n_dwr_psr() = default;

// Closing here keeps a temporary file from outliving the object that made it.
n_dwr_psr::~n_dwr_psr()
{
    of_close();
}

// ---------------------------------------------------------------- files

int16_t n_dwr_psr::of_openfile(const QString &as_file)
{
    // The new storage is opened in a local first, so the member holds either a storage that opened
    // successfully or nothing.
    auto storage = std::make_unique<OLEStorage>();
    if (storage->Open(as_file, StgReadMode::stgRead) != 0) {
        ipo_storage.reset();
        return -1;
    }
    ipo_storage = std::move(storage);
    is_file = as_file;
    ib_temporary = false;
    // A file without a readable table stays open: its streams can still be copied by name.
    of_parsedwlookup();
    return 1;
}

int16_t n_dwr_psr::of_createfromdw(pb::PowerObject *apo_dw)
{
    // The name can recur when a later process gets the same handle, so a leftover file is removed
    // before saving, and one that can't be removed ends the call.
    const QString ls_file = of_gettempfilename(QStringLiteral("dw"), QStringLiteral(".psr"));
    if (pb::FileExists(ls_file) && !pb::FileDelete(ls_file))
        return -1;
    // Whatever kind of DataWindow it is (control, store, child), the engine saves it.
    auto *engine = dynamic_cast<pb::DwEngine *>(apo_dw);
    // The cast gives null for a null pointer or an object that is no DataWindow engine, and both
    // end in -1 before anything is saved.
    if (!engine || engine->SaveAs(ls_file, pb::DwEngine::SaveAsType::PSR, true) != 1)
        return -1;
    if (of_openfile(ls_file) != 1) {
        pb::FileDelete(ls_file);
        return -1;
    }
    // Set only after of_openfile, which resets the flag to false; set earlier it would be lost and
    // of_close would leave the file behind.
    ib_temporary = true;
    return 1;
}

// Returns 0 when nothing is open, otherwise the result of the storage's own Close. The storage is
// released before the file is deleted, because an open file could refuse deletion.
int16_t n_dwr_psr::of_close()
{
    if (!ipo_storage)
        return 0;
    const int16_t li_rc = int16_t(ipo_storage->Close());
    ipo_storage.reset();
    if (ib_temporary)
        pb::FileDelete(is_file);
    ib_temporary = false;
    is_file.clear();
    return li_rc;
}

// Affects the files of_nested2ds builds; the one made by of_createfromdw is still deleted by
// of_close.
void n_dwr_psr::of_debug_keep_temp(bool ab_debug_keep_temp)
{
    ib_debug_keep_temp = ab_debug_keep_temp;
}

// Builds a name without creating a file. The directory is looked up once and kept, with the
// current directory standing in when TEMP is missing or empty. The counter separates names within
// this object and the handle separates running applications: prefix "dw", counter 3 and handle
// 4096 end in "ri2roz_dw3_4096.psr".
QString n_dwr_psr::of_gettempfilename(const QString &as_prefix, const QString &as_suffix)
{
    if (is_tempdir.isEmpty()) {
        QStringList values;
        pb::GetContextKeywords(QStringLiteral("TEMP"), values);
        is_tempdir = values.isEmpty() || values.first().isEmpty() ? QStringLiteral(".") : values.first();
    }
    ++ii_tempid;
    return is_tempdir + QStringLiteral("\\ri2roz_") + as_prefix + QString::number(ii_tempid) +
           QLatin1Char('_') + QString::number(pb::ApplicationHandle()) + as_suffix;
}

// Splits at the last backslash: "dwstg\dwlookup" gives "dwstg" and "dwlookup", while "data" gives
// an empty directory, which callers take to mean the root storage.
int16_t n_dwr_psr::of_parsepath(const QString &as_path, QString &as_out_dir, QString &as_out_file)
{
    const qsizetype pos = as_path.lastIndexOf(QLatin1Char('\\'));
    if (pos < 0) {
        as_out_dir.clear();
        as_out_file = as_path;
    } else {
        as_out_dir = as_path.left(pos);
        as_out_file = as_path.mid(pos + 1);
    }
    return 1;
}

// ---------------------------------------------------------------- storages and streams

std::unique_ptr<OLEStorage> n_dwr_psr::of_opensubstorage(const QString &as_name,
                                                         OLEStorage &apo_parentstorage, StgReadMode apo_mode)
{
    // The open is exclusive, so a sub-storage has to be released before it is opened again. Null
    // tells the caller that it failed.
    auto storage = std::make_unique<OLEStorage>();
    if (storage->Open(as_name, apo_mode, pb::StgShareMode::stgExclusive, apo_parentstorage) != 0)
        return nullptr;
    return storage;
}

std::unique_ptr<OLEStream> n_dwr_psr::of_openstream(OLEStorage &apo_storage, const QString &as_name,
                                                    StgReadMode apo_mode)
{
    auto stream = std::make_unique<OLEStream>();
    if (stream->Open(apo_storage, as_name, apo_mode) != 0)
        return nullptr;
    return stream;
}

// Relies on a read-write open creating a directory that does not exist yet, as of_nested2psr calls
// it on a newly made file.
int16_t n_dwr_psr::of_makestorage(OLEStorage &apo_root_storage, const QString &as_dir)
{
    auto storage = of_opensubstorage(as_dir, apo_root_storage, StgReadMode::stgReadWrite);
    if (!storage)
        return -1;
    storage->Close();
    return 1;
}

// Copies one stream between two storages, each path being relative to its root. Returns 1 or -1,
// whereas the overload on open streams, which does the copying, returns 0 for success.
int32_t n_dwr_psr::of_copystream(OLEStorage &apo_src_root_storage, const QString &as_src_stream_name,
                                 OLEStorage &apo_tgt_root_storage, const QString &as_tgt_stream_name)
{
    QString ls_src_dir, ls_src_name, ls_tgt_dir, ls_tgt_name;
    of_parsepath(as_src_stream_name, ls_src_dir, ls_src_name);
    of_parsepath(as_tgt_stream_name, ls_tgt_dir, ls_tgt_name);

    // These own the sub-storages opened here; the plain pointers refer either to them or to the
    // caller's roots, which stay open.
    std::unique_ptr<OLEStorage> lpo_src_sub, lpo_tgt_sub;
    OLEStorage *lpo_src = &apo_src_root_storage;
    OLEStorage *lpo_tgt = &apo_tgt_root_storage;
    if (!ls_src_dir.isEmpty()) {
        lpo_src_sub = of_opensubstorage(ls_src_dir, apo_src_root_storage, StgReadMode::stgRead);
        lpo_src = lpo_src_sub.get();
    }
    if (!ls_tgt_dir.isEmpty()) {
        lpo_tgt_sub = of_opensubstorage(ls_tgt_dir, apo_tgt_root_storage, StgReadMode::stgReadWrite);
        lpo_tgt = lpo_tgt_sub.get();
    }

    std::unique_ptr<OLEStream> lpo_src_stream, lpo_tgt_stream;
    // A sub-storage that failed to open has left its pointer null, so both cases are caught here
    // before any stream is opened.
    bool lb_ok = lpo_src != nullptr && lpo_tgt != nullptr;
    if (lb_ok) {
        lpo_src_stream = of_openstream(*lpo_src, ls_src_name, StgReadMode::stgRead);
        lb_ok = lpo_src_stream != nullptr;
    }
    if (lb_ok) {
        lpo_tgt_stream = of_openstream(*lpo_tgt, ls_tgt_name, StgReadMode::stgWrite);
        lb_ok = lpo_tgt_stream != nullptr;
    }
    if (lb_ok)
        lb_ok = of_copystream(*lpo_src_stream, *lpo_tgt_stream) == 0;

    if (lb_ok) {
        lpo_src_stream->Close();
        lpo_tgt_stream->Close();
        if (lpo_src_sub)
            lpo_src_sub->Close();
        if (lpo_tgt_sub)
            lpo_tgt_sub->Close();
        return 1;
    }
    if (lpo_src_sub)
        lpo_src_sub->Close();
    if (lpo_tgt_sub)
        lpo_tgt_sub->Close();
    if (lpo_src_stream)
        lpo_src_stream->Close();
    if (lpo_tgt_stream)
        lpo_tgt_stream->Close();
    return -1;
}

// Returns 0 or -1. An empty stream skips the loop and counts as copied.
int16_t n_dwr_psr::of_copystream(OLEStream &apo_src_stream, OLEStream &apo_tgt_stream)
{
    qint64 ll_length = 0;
    if (apo_src_stream.Length(ll_length) != 0)
        return -1;
    // Piece by piece, so that a large stream is never held whole.
    qint64 ll_remaining = ll_length;
    while (ll_remaining > 0) {
        QByteArray lblb_data;
        // The last request is cut to what is left: with a chunk size of 100, a stream of 250 bytes
        // is asked for 100, 100 and 50.
        if (apo_src_stream.Read(lblb_data, std::min<qint64>(li_chunksize, ll_remaining)) < 0)
            return -1;
        if (apo_tgt_stream.Write(lblb_data) < 1)
            return -1;
        ll_remaining -= li_chunksize;
    }
    return 0;
}

// No value means the directory or stream could not be opened or read; a stream that opens but
// holds nothing gives an empty array instead.
std::optional<QByteArray> n_dwr_psr::of_readstream(OLEStorage &apo_root_storage, const QString &as_stream)
{
    QString ls_dir, ls_name;
    of_parsepath(as_stream, ls_dir, ls_name);
    std::unique_ptr<OLEStorage> lpo_sub;
    OLEStorage *lpo_storage = &apo_root_storage;
    if (!ls_dir.isEmpty()) {
        lpo_sub = of_opensubstorage(ls_dir, apo_root_storage, StgReadMode::stgRead);
        lpo_storage = lpo_sub.get();
    }
    if (!lpo_storage)
        return std::nullopt;
    // The stream and the sub-storage are released on return: the same storage
    // is opened again by the copies that follow.
    auto lpo_stream = of_openstream(*lpo_storage, ls_name, StgReadMode::stgRead);
    if (!lpo_stream)
        return std::nullopt;
    QByteArray lblb_data;
    if (lpo_stream->Read(lblb_data) < 0)
        return std::nullopt;
    return lblb_data;
}

// ---------------------------------------------------------------- the look-up table

int16_t n_dwr_psr::of_setdwlookuprecsize()
{
    // A record is a name field of 42 characters followed by a two-byte id: 42 + 2 = 44 bytes in
    // ANSI, 84 + 2 = 86 in Unicode.
    ii_recsize = 44;
    pb::Environment env;
    pb::GetEnvironment(env);
    switch (env.CharSet) {
    case pb::Environment::CharSetKind::ANSI:
        return 1;
    case pb::Environment::CharSetKind::Unicode:
        ii_recsize = 86;
        return 1;
    }
    return -1;
}

// Returns 1 when the table was read, 0 when there is no open storage or no readable table stream,
// and -1 when the table is malformed or the record size can't be determined. The list is cleared
// first and filled at the end, so it stays empty unless the result is 1.
int16_t n_dwr_psr::of_parsedwlookup()
{
    ipo_dwlookup.clear();
    if (ii_recsize == 0 && of_setdwlookuprecsize() != 1)
        return -1;
    if (!ipo_storage)
        return 0;
    const std::optional<QByteArray> lblb = of_readstream(*ipo_storage, QStringLiteral("dwstg\\dwlookup"));
    if (!lblb)
        return 0;
    const QByteArray &data = *lblb;
    if (data.size() < 4)
        return -1;
    // The count comes from the file, so it is checked against both bounds before it sizes the list
    // or any offset. Three Unicode records need 4 + 3 * 86 = 262 bytes.
    const qint32 ll_count = qFromLittleEndian<qint32>(data.constData());
    if (ll_count < 0 || ll_count > kMaxLookupRecords)
        return -1;
    const qsizetype recsize = ii_recsize;
    // A table cut short is damaged: none of it is trusted.
    if (data.size() < 4 + qsizetype(ll_count) * recsize)
        return -1;
    const bool unicode = recsize == 86;
    QList<st_dwlookup> table;
    table.reserve(ll_count);
    for (qint32 i = 0; i < ll_count; ++i) {
        const char *rec = data.constData() + 4 + qsizetype(i) * recsize;
        const qsizetype nameBytes = recsize - 2;
        QString name;
        if (unicode) {
            // The name ends at the first zero unit or, if it fills the field, after 42 units.
            for (qsizetype k = 0; k + 1 < nameBytes; k += 2) {
                const char16_t ch = qFromLittleEndian<quint16>(rec + k);
                if (ch == 0)
                    break;
                name.append(QChar(ch));
            }
        } else {
            name = QString::fromLocal8Bit(rec, qstrnlen(rec, size_t(nameBytes)));
        }
        // The id takes the last two bytes of the record, low byte first: 05 01 is 261. It is kept
        // as decimal text because it is appended to stream names such as "source_261".
        const quint16 id = qFromLittleEndian<quint16>(rec + nameBytes);
        table.append({name.toLower(), QString::number(id)});
    }
    ipo_dwlookup = std::move(table);
    return 1;
}

// Names were lowercased when the table was read, so lowering the argument makes the search ignore
// case. The first match wins, and an unknown name gives an empty string.
QString n_dwr_psr::of_finddwoid(const QString &as_dwoname)
{
    const QString ls_name = as_dwoname.toLower();
    for (const st_dwlookup &rec : ipo_dwlookup) {
        if (rec.dwo_name == ls_name)
            return rec.dwo_id;
    }
    return QString();
}

// ---------------------------------------------------------------- nested reports

int16_t n_dwr_psr::of_nested2psr(const QString &as_nested_id, const QString &as_nested_instance_id,
                                 const QString &as_parent_band, int32_t al_parent_row,
                                 const QStringList &as_dddw_column_id, const QString &as_psr_name)
{
    if (!ipo_storage)
        return -1;
    // Row 3, band "detail" and id "12" give "datanest_3_detail_12".
    const QString ls_nested_data_name = QStringLiteral("datanest_") + QString::number(al_parent_row) +
                                        QLatin1Char('_') + as_parent_band + QLatin1Char('_') + as_nested_id;
    // A leftover file of this name is removed so that its old streams can't mix with the new ones.
    pb::FileDelete(as_psr_name);
    OLEStorage lpo_target;
    if (lpo_target.Open(as_psr_name, StgReadMode::stgReadWrite) != 0)
        return -1;
    of_makestorage(lpo_target, QStringLiteral("neststg"));
    of_makestorage(lpo_target, QStringLiteral("dwstg"));

    auto copy = [&](const QString &from, const QString &to) {
        return of_copystream(*ipo_storage, from, lpo_target, to);
    };
    // The nested report's own data, source and object move to the root of the new file, making it
    // the main report there. Each copy runs only if the one before it succeeded.
    int32_t ll_rc = copy(QStringLiteral("neststg\\") + ls_nested_data_name, QStringLiteral("data"));
    if (ll_rc > 0)
        ll_rc = copy(QStringLiteral("dwstg\\source_") + as_nested_instance_id, QStringLiteral("source"));
    if (ll_rc > 0)
        ll_rc = copy(QStringLiteral("dwstg\\object_") + as_nested_instance_id, QStringLiteral("object"));
    // The table is copied unchanged, so the ids in it still fit the streams below, which keep
    // their names.
    if (ll_rc > 0)
        ll_rc = copy(QStringLiteral("dwstg\\dwlookup"), QStringLiteral("dwstg\\dwlookup"));
    for (const st_dwlookup &rec : ipo_dwlookup) {
        if (ll_rc <= 0)
            break;
        // This report's source and object are already at the root.
        if (rec.dwo_id == as_nested_instance_id)
            continue;
        const QString ls_source = QStringLiteral("dwstg\\source_") + rec.dwo_id;
        const QString ls_object = QStringLiteral("dwstg\\object_") + rec.dwo_id;
        ll_rc = copy(ls_source, ls_source);
        if (ll_rc > 0)
            ll_rc = copy(ls_object, ls_object);
    }
    // The parent row drops out of the name, since the new file has no parent: column "7" at row 3
    // goes from "datadddw_1_7_0_3" to "datadddw_0_7_0".
    if (ll_rc > 0) {
        // Drop-downs without rows of their own for this parent row are no failure.
        for (const QString &column : as_dddw_column_id)
            copy(QStringLiteral("neststg\\datadddw_1_") + column + QStringLiteral("_0_") +
                     QString::number(al_parent_row),
                 QStringLiteral("neststg\\datadddw_0_") + column + QStringLiteral("_0"));
        ll_rc = 1;
    }
    // The file is complete only when it closes; a file that cannot be completed is no success.
    if (lpo_target.Close() != 0)
        ll_rc = -1;
    return int16_t(ll_rc);
}

int16_t n_dwr_psr::of_nested2ds(const QString &as_nested_id, const QString &as_dataobject,
                                const QString &as_parent_band, int32_t al_parent_row,
                                const QStringList &as_dddw_column_id,
                                std::unique_ptr<pb::DataStore> &ads_nested)
{
    // The object name leads to the id of the source and object streams, while as_nested_id picks
    // the data stream. An unknown name fails before any file is made.
    const QString ls_instance_id = of_finddwoid(as_dataobject);
    if (ls_instance_id.isEmpty())
        return -1;
    const QString ls_file = of_gettempfilename(QStringLiteral("nest"), QStringLiteral(".psr"));
    if (of_nested2psr(as_nested_id, ls_instance_id, as_parent_band, al_parent_row, as_dddw_column_id,
                      ls_file) != 1)
        return -1;
    ads_nested = std::make_unique<pb::DataStore>();
    ads_nested->SetDataObject(ls_file);
    // The file goes as soon as the DataStore has loaded from it, whether or not the load worked.
    if (!ib_debug_keep_temp)
        pb::FileDelete(ls_file);
    // Whether an object is present decides success; without one the caller gets a null pointer and
    // -1, not an empty DataStore.
    if (!ads_nested->hasObject()) {
        ads_nested.reset();
        return -1;
    }
    return 1;
}
