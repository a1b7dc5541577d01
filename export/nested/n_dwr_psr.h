#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace pb
{
class PowerObject;
class DataStore;
class OLEStorage;
class OLEStream;
enum class StgReadMode;
} // namespace pb

// A report saved with its data (a report file: a structured-storage file of
// named storages and streams), and the taking of one nested report out of it:
// for one nested report and one parent row it writes a new report file in
// which that nested report is the main report, which a DataStore then loads.
//
// An object is closed or open on one file. Destroying it closes it, which
// removes the temporary copy that of_createfromdw made.
class n_dwr_psr
{
public:
    // One DataWindow object of the file's look-up table.
    struct st_dwlookup {
        QString dwo_name; // lower case
        QString dwo_id;   // decimal digits
    };

    // Band codes a caller passes as the parent band of a nested report.
    static inline const QString band_detail = QStringLiteral("1");
    static inline const QString band_header = QStringLiteral("2");
    static inline const QString band_footer = QStringLiteral("3");
    static inline const QString band_summary = QStringLiteral("4");
    static inline const QString band_groupheader = QStringLiteral("5");
    static inline const QString band_grouptrailer = QStringLiteral("6");

    n_dwr_psr();
    virtual ~n_dwr_psr();
    n_dwr_psr(const n_dwr_psr &) = delete;
    n_dwr_psr &operator=(const n_dwr_psr &) = delete;

    int16_t of_close();
    int16_t of_createfromdw(pb::PowerObject *apo_dw);
    void of_debug_keep_temp(bool ab_debug_keep_temp);
    QString of_gettempfilename(const QString &as_prefix, const QString &as_suffix);
    int16_t of_nested2ds(const QString &as_nested_id, const QString &as_dataobject,
                         const QString &as_parent_band, int32_t al_parent_row,
                         const QStringList &as_dddw_column_id, std::unique_ptr<pb::DataStore> &ads_nested);
    int16_t of_nested2psr(const QString &as_nested_id, const QString &as_nested_instance_id,
                          const QString &as_parent_band, int32_t al_parent_row,
                          const QStringList &as_dddw_column_id, const QString &as_psr_name);
    int16_t of_openfile(const QString &as_file);
    int16_t of_parsepath(const QString &as_path, QString &as_out_dir, QString &as_out_file);

protected:
    // Copies one stream, named by path, between two files: 1, or -1.
    int32_t of_copystream(pb::OLEStorage &apo_src_root_storage, const QString &as_src_stream_name,
                          pb::OLEStorage &apo_tgt_root_storage, const QString &as_tgt_stream_name);
    // Copies the contents of one open stream to another in pieces: 0, or -1.
    int16_t of_copystream(pb::OLEStream &apo_src_stream, pb::OLEStream &apo_tgt_stream);
    QString of_finddwoid(const QString &as_dwoname);
    int16_t of_makestorage(pb::OLEStorage &apo_root_storage, const QString &as_dir);
    std::unique_ptr<pb::OLEStream> of_openstream(pb::OLEStorage &apo_storage, const QString &as_name,
                                                 pb::StgReadMode apo_mode);
    std::unique_ptr<pb::OLEStorage>
    of_opensubstorage(const QString &as_name, pb::OLEStorage &apo_parentstorage, pb::StgReadMode apo_mode);
    int16_t of_parsedwlookup();
    // The whole stream; nothing on failure.
    std::optional<QByteArray> of_readstream(pb::OLEStorage &apo_root_storage, const QString &as_stream);
    int16_t of_setdwlookuprecsize();

    // The largest piece of a stream held in memory while copying.
    static constexpr int32_t li_chunksize = 30000;
    // The largest look-up table read.
    static constexpr int32_t kMaxLookupRecords = 10000;

    QString is_file;
    std::unique_ptr<pb::OLEStorage> ipo_storage;
    QList<st_dwlookup> ipo_dwlookup;
    bool ib_temporary = false;

    // Common to every object, for the whole run.
    static inline int32_t ii_recsize = 0;
    static inline QString is_tempdir;
    static inline int32_t ii_tempid = 0;
    static inline bool ib_debug_keep_temp = false;
};
