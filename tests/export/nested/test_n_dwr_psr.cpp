/*
 * Tests n_dwr_psr, which reads a saved report as a compound file and turns a nested report inside
 * it into a file or a DataStore of its own. Most tests build their input with libgsf and list the
 * results with libgsf too, so storage names are checked independently of the pb storage classes;
 * stream bytes are read back through those classes. The last test starts from a live client list
 * instead. The temporary folder, the name counter and the keep flag are static and outlive a
 * reader, so tests that depend on them reset them first.
 */
#include "export/nested/n_dwr_psr.h"

#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Context.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Paths.h"
#include "platform/storage/OleStorage.h"
#include "tests/export/nested/NestedFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <map>

using pb::OLEStorage;
using pb::OLEStream;
using pb::StgReadMode;

namespace
{

// The reader with its inner operations and members in reach.
class Psr : public n_dwr_psr
{
public:
    using n_dwr_psr::ib_debug_keep_temp;
    using n_dwr_psr::ii_recsize;
    using n_dwr_psr::ii_tempid;
    using n_dwr_psr::ipo_dwlookup;
    using n_dwr_psr::is_file;
    using n_dwr_psr::is_tempdir;
    using n_dwr_psr::of_copystream;
    using n_dwr_psr::of_finddwoid;
    using n_dwr_psr::of_parsedwlookup;

    // The class's run-wide members as at the start of a run.
    static void resetRun()
    {
        // An empty folder makes the next temporary name look up TEMP again, and a zero counter
        // makes that name number 1.
        is_tempdir.clear();
        ii_tempid = 0;
        ib_debug_keep_temp = false;
    }
};

// A stream that records the size of every piece read from it and written to it.
class RecordingStream : public OLEStream
{
public:
    QList<qint64> reads, writes;
    int Read(QByteArray &data, qint64 count = -1) override
    {
        // Records the count asked for, not the bytes delivered, so the tests see whether the last
        // request was cut down to what remained.
        reads << count;
        return OLEStream::Read(data, count);
    }
    qint64 Write(const QByteArray &data) override
    {
        writes << data.size();
        return OLEStream::Write(data);
    }
};

// Writes a compound file with libgsf's own writer: each entry is a stream
// path ("dwstg\dwlookup") and its bytes; a path ending in "\" makes an empty storage.
void writeCompound(const QString &path, const std::map<QString, QByteArray> &entries)
{
    // Paths may hold one storage level only: everything before the last backslash is used as the
    // name of a single child of the root. An ASSERT here leaves just this helper, and the calling
    // test goes on with the failure recorded.
    gsf_init();
    GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    ASSERT_NE(sink, nullptr);
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    // The outfile holds its own reference to the sink, so this one can be dropped at once.
    g_object_unref(sink);
    // Storages already made, by name, so that "dwstg\source_1" and "dwstg\object_1" land in the
    // same "dwstg" instead of each creating one.
    std::map<QString, GsfOutfile *> storages;
    for (const auto &[name, bytes] : entries) {
        const qsizetype slash = name.lastIndexOf('\\');
        GsfOutfile *parent = root;
        if (slash >= 0) {
            const QString dir = name.left(slash);
            auto it = storages.find(dir);
            if (it == storages.end())
                it = storages
                         .emplace(dir,
                                  GSF_OUTFILE(gsf_outfile_new_child(root, dir.toUtf8().constData(), TRUE)))
                         .first;
            parent = it->second;
        }
        const QString stream = name.mid(slash + 1);
        if (stream.isEmpty())
            continue;
        GsfOutput *out = gsf_outfile_new_child(parent, stream.toUtf8().constData(), FALSE);
        ASSERT_NE(out, nullptr);
        // The child already exists at this point, so an entry without bytes still leaves an empty
        // stream in the file.
        if (!bytes.isEmpty()) {
            ASSERT_TRUE(
                gsf_output_write(out, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.data())));
        }
        gsf_output_close(out);
        g_object_unref(out);
    }
    // Storages stay open until all entries are written, since a later entry may belong to one of
    // them. They are closed before the root, whose close completes the file.
    for (auto &[dir, storage] : storages) {
        gsf_output_close(GSF_OUTPUT(storage));
        g_object_unref(storage);
    }
    ASSERT_TRUE(gsf_output_close(GSF_OUTPUT(root)));
    g_object_unref(root);
}

// The names in one storage of a compound file ("" for the root), read with libgsf's own reader.
QStringList namesIn(const QString &path, const QString &storage = QString())
{
    // Failures come back as marker names rather than an empty list, so a comparison in a test
    // shows what went wrong.
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!input)
        return {"<no file>"};
    GsfInfile *root = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!root)
        return {"<no compound file>"};
    // A storage that is not found leaves dir null and gives an empty list, just as an empty
    // storage does. Tests that expect emptiness therefore check first that the root lists the
    // storage.
    GsfInfile *dir = root;
    if (!storage.isEmpty())
        dir = GSF_INFILE(gsf_infile_child_by_name(root, storage.toUtf8().constData()));
    QStringList names;
    for (int i = 0; dir && i < gsf_infile_num_children(dir); ++i)
        names << QString::fromUtf8(gsf_infile_name_by_index(dir, i));
    if (dir && dir != root)
        g_object_unref(dir);
    g_object_unref(root);
    // Sorted so that expected lists need not follow the order of the file's directory.
    names.sort();
    return names;
}

// Returns a stream's bytes, or a marker text naming the step that failed. "dwstg\dwlookup" splits
// into storage "dwstg" and stream "dwlookup"; "data" has an empty storage part and is opened
// straight from the root.
QByteArray readAll(const QString &path, const QString &stream)
{
    QString dir = stream.section('\\', 0, -2), name = stream.section('\\', -1);
    OLEStorage root, sub;
    if (root.Open(path, StgReadMode::stgRead) != 0)
        return "<no file>";
    OLEStorage *in = &root;
    if (!dir.isEmpty()) {
        if (sub.Open(dir, StgReadMode::stgRead, pb::StgShareMode::stgExclusive, root) != 0)
            return "<no storage>";
        in = &sub;
    }
    // Declared after both storages, so it is destroyed before them.
    OLEStream s;
    if (s.Open(*in, name, StgReadMode::stgRead) != 0)
        return "<no stream>";
    QByteArray bytes;
    s.Read(bytes);
    return bytes;
}

struct Record {
    QString name;
    quint16 id;
};

// A look-up stream as a Unicode run time writes it: the count, then records
// of 84 bytes of name and a 2-byte identifier.
QByteArray lookupStream(qint32 count, const QList<Record> &records)
{
    // The count is written as given and need not match the records, which lets tests build damaged
    // tables. Two records make 4 + 2 * 86 = 176 bytes whatever the count says.
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(count, b.data());
    for (const Record &r : records) {
        // Zero filling pads short names. A name of 42 characters takes all 84 bytes and has no
        // terminator, with the identifier following at offset 84.
        QByteArray rec(86, '\0');
        for (int i = 0; i < r.name.size() && i < 42; ++i)
            qToLittleEndian<quint16>(r.name.at(i).unicode(), rec.data() + 2 * i);
        qToLittleEndian<quint16>(r.id, rec.data() + 84);
        b += rec;
    }
    return b;
}

// Test bytes whose i / 97 term breaks the 256-byte cycle that i * 13 alone would have: byte 0 is
// 0, byte 256 is 2. Bytes 0, 30000 and 60000 are 0, 165 and 74, so a repeated or swapped piece
// shows up in a comparison.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + i / 97) & 0xff);
    return b;
}

// Gives each test its own folder and resets the static members on both sides, so neither an
// earlier test nor a later one is affected by names or folders cached here.
class PsrFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Psr::resetRun();
    }
    void TearDown() override { Psr::resetRun(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

// ---------------------------------------------------------------- paths and names

TEST(PsrPath, SplitAtTheLastBackslash)
{
    const struct {
        QString path, dir, file;
    } cases[] = {
        {"dwstg\\dwlookup", "dwstg", "dwlookup"},
        {"data", "", "data"},
        {"a\\b\\c", "a\\b", "c"},
        {"neststg\\", "neststg", ""},
        {"", "", ""},
    };
    n_dwr_psr psr;
    for (const auto &c : cases) {
        // Filled beforehand, so an expected empty part proves that the call overwrites its outputs
        // rather than leaving them alone.
        QString d = "old", f = "old";
        EXPECT_EQ(psr.of_parsepath(c.path, d, f), 1);
        EXPECT_EQ(d, c.dir) << c.path.toStdString();
        EXPECT_EQ(f, c.file) << c.path.toStdString();
    }
}

TEST_F(PsrFile, TemporaryNamesLieInTheTemporaryFolderAndCount)
{
    const QByteArray oldTemp = qgetenv("TEMP");
    // Must be set before the first temporary name is made, because the folder is then cached.
    qputenv("TEMP", QFile::encodeName(dir.path()));
    pb::DataStore ds;
    ASSERT_EQ(ds.Create("release 12.5;\ndatawindow(units=0 processing=0 )\ndetail(height=80 )\n"
                        "table(column=(type=char(10) name=a dbname=\"a\" ) )\n"
                        "column(band=detail id=1 x=\"0\" y=\"0\" height=\"80\" width=\"200\" name=a )\n"),
              1);
    ds.SetItem(ds.InsertRow(0), "a", pb::Value("x"));

    Psr psr;
    const QString handle = QString::number(pb::ApplicationHandle());
    ASSERT_EQ(psr.of_createfromdw(&ds), 1);
    EXPECT_EQ(psr.is_file, dir.path() + "\\ri2roz_dw1_" + handle + ".psr");
    // is_file holds a path with backslashes, so it is converted before Qt is asked about the file.
    const QString copy = pb::toLocalPath(psr.is_file);
    EXPECT_TRUE(QFile::exists(copy));
    // The counter is shared by all prefixes: the copy made above took 1 under "dw", so "nest" gets
    // 2.
    EXPECT_EQ(psr.of_gettempfilename("nest", ".psr"), dir.path() + "\\ri2roz_nest2_" + handle + ".psr");
    // The temporary copy goes with the close.
    EXPECT_EQ(psr.of_close(), 0);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(psr.of_close(), 0) << "nothing open";

    // The folder is found once per run; without TEMP it is the system's temporary folder.
    qunsetenv("TEMP");
    // TEMP is gone, yet the name still lies in the old folder. Only resetRun empties the cached
    // folder and starts the count again.
    EXPECT_TRUE(psr.of_gettempfilename("x", "").startsWith(dir.path() + "\\ri2roz_x3_"));
    Psr::resetRun();
    EXPECT_EQ(psr.of_gettempfilename("x", ".y"), QDir::tempPath() + "\\ri2roz_x1_" + handle + ".y");
    if (!oldTemp.isNull())
        qputenv("TEMP", oldTemp);
}

TEST_F(PsrFile, OpeningAFileNeverDeletesIt)
{
    writeCompound(path("a.psr"), {{"data", "x"}});
    Psr psr;
    EXPECT_EQ(psr.of_openfile(path("missing.psr")), -1);
    // A file opened by path belongs to the caller: closing forgets its name but leaves it on disk,
    // unlike the copy that of_createfromdw makes.
    ASSERT_EQ(psr.of_openfile(path("a.psr")), 1);
    EXPECT_EQ(psr.of_parsedwlookup(), 0) << "a file without a look-up table";
    EXPECT_EQ(psr.of_close(), 0);
    EXPECT_TRUE(QFile::exists(path("a.psr")));
    EXPECT_TRUE(psr.is_file.isEmpty());
}

// ---------------------------------------------------------------- the look-up table

TEST_F(PsrFile, LookupCountIsLimited)
{
    auto many = [](int n) {
        QList<Record> r;
        for (int i = 0; i < n; ++i)
            r.append({QString("d_obj_%1").arg(i), quint16(i)});
        return r;
    };
    // The limit is 10000 records inclusive. A count of 3 would need 4 + 3 * 86 = 262 bytes, but
    // two records give only 176, so the table is refused. A refused table ends up empty, not
    // partly filled.
    const struct {
        const char *what;
        QByteArray stream;
        int answer;
        int size;
    } cases[] = {
        {"count 0", lookupStream(0, {}), 1, 0},
        {"count 10000", lookupStream(10000, many(10000)), 1, 10000},
        {"count 10001", lookupStream(10001, many(10001)), -1, 0},
        {"count -1", lookupStream(-1, many(2)), -1, 0},
        {"count past the records", lookupStream(3, many(2)), -1, 0},
        {"no count", QByteArray("\x01\x00", 2), -1, 0},
    };
    int k = 0;
    for (const auto &c : cases) {
        const QString file = path(QString("l%1.psr").arg(k++));
        writeCompound(file, {{"dwstg\\dwlookup", c.stream}});
        Psr psr;
        ASSERT_EQ(psr.of_openfile(file), 1) << c.what << ": the file opens whatever its table";
        EXPECT_EQ(psr.ii_recsize, 86) << "a Unicode run time";
        // Opening has already parsed the table once; this second parse shows the answer. The size
        // must still equal the count, so parsing again replaces the records instead of adding to
        // them.
        EXPECT_EQ(psr.of_parsedwlookup(), c.answer) << c.what;
        EXPECT_EQ(psr.ipo_dwlookup.size(), c.size) << c.what;
    }
}

TEST_F(PsrFile, LookupRecordsByNameWithoutRegardToCase)
{
    const QString longName = QString(42, 'n'); // fills the name field without a terminating null
    // The identifier 1 directly follows the full-length name, so reading beyond 84 bytes would add
    // a 43rd character. 0xFFFF has to come back as 65535, which shows that identifiers are
    // unsigned.
    writeCompound(
        path("a.psr"),
        {{"dwstg\\dwlookup", lookupStream(3, {{"D_Client_Sales", 7}, {"d_dddw", 0xFFFF}, {longName, 1}})}});
    Psr psr;
    ASSERT_EQ(psr.of_openfile(path("a.psr")), 1);
    ASSERT_EQ(psr.ipo_dwlookup.size(), 3);
    EXPECT_EQ(psr.ipo_dwlookup[0].dwo_name, "d_client_sales");
    // Names are stored in lower case and the argument is matched regardless of case. An unknown or
    // empty name gives an empty string, not an error code.
    const struct {
        QString name, id;
    } cases[] = {
        {"D_CLIENT_SALES", "7"},   {"d_client_sales", "7"}, {"d_dddw", "65535"},
        {longName.toUpper(), "1"}, {"d_missing", ""},       {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(psr.of_finddwoid(c.name), c.id) << c.name.toStdString();
}

// ---------------------------------------------------------------- stream copies

TEST_F(PsrFile, StreamsAreCopiedInPiecesOf30000Bytes)
{
    // 65000 bytes make two full pieces and one of 5000. Exactly 30000 bytes make a single piece
    // with no empty read after it, and an empty source causes no read or write at all.
    const struct {
        int size;
        QList<qint64> pieces;
    } cases[] = {
        {65000, {30000, 30000, 5000}},
        {30000, {30000}},
        {1, {1}},
        {0, {}},
    };
    for (const auto &c : cases) {
        const QString src = path(QString("src%1.psr").arg(c.size)),
                      tgt = path(QString("tgt%1.psr").arg(c.size));
        writeCompound(src, {{"dwstg\\big", pattern(c.size)}});
        Psr psr;
        OLEStorage in, sub, out;
        ASSERT_EQ(in.Open(src, StgReadMode::stgRead), 0);
        ASSERT_EQ(sub.Open("dwstg", StgReadMode::stgRead, pb::StgShareMode::stgExclusive, in), 0);
        // The target does not exist yet; opening it for reading and writing creates it.
        ASSERT_EQ(out.Open(tgt, StgReadMode::stgReadWrite), 0);
        RecordingStream from, to;
        ASSERT_EQ(from.Open(sub, "big", StgReadMode::stgRead), 0);
        ASSERT_EQ(to.Open(out, "big", StgReadMode::stgWrite), 0);
        // The overload for open streams answers 0 on success, while the one taking storages and
        // paths answers 1.
        EXPECT_EQ(psr.of_copystream(from, to), 0) << c.size;
        EXPECT_EQ(from.reads, c.pieces) << c.size;
        EXPECT_EQ(to.writes, c.pieces) << c.size;
        // The stream is closed before its storage, and both before the file is opened again by
        // path for checking.
        to.Close();
        ASSERT_EQ(out.Close(), 0);
        EXPECT_EQ(readAll(tgt, "big"), pattern(c.size)) << c.size;
        EXPECT_EQ(namesIn(tgt), QStringList{"big"}) << "an empty source gives an empty target stream";
    }
}

TEST_F(PsrFile, AFailedWriteStopsTheCopy)
{
    // Stands in for a target that fails midway: the first write reports a full 30000 bytes, the
    // second reports 0. It never touches a real stream, so it needs no Open.
    struct RefusingStream : OLEStream {
        int writes = 0;
        qint64 Write(const QByteArray &) override { return ++writes == 2 ? 0 : 30000; }
    };
    // 70000 bytes would take three pieces, so stopping after two reads shows that the copy was cut
    // short.
    writeCompound(path("a.psr"), {{"big", pattern(70000)}});
    Psr psr;
    OLEStorage in;
    ASSERT_EQ(in.Open(path("a.psr"), StgReadMode::stgRead), 0);
    RecordingStream from;
    ASSERT_EQ(from.Open(in, "big", StgReadMode::stgRead), 0);
    RefusingStream to;
    EXPECT_EQ(psr.of_copystream(from, to), -1);
    EXPECT_EQ(from.reads.size(), 2) << "nothing is read after the refused piece";
}

TEST_F(PsrFile, CopyByPathBetweenFiles)
{
    writeCompound(path("a.psr"), {{"dwstg\\source_1", "src"}, {"data", "d"}});
    Psr psr;
    OLEStorage in, out;
    ASSERT_EQ(in.Open(path("a.psr"), StgReadMode::stgRead), 0);
    ASSERT_EQ(out.Open(path("b.psr"), StgReadMode::stgReadWrite), 0);
    EXPECT_EQ(psr.of_copystream(in, "dwstg\\source_1", out, "source"), 1);
    // The target has no "dwstg" yet, so the copy has to create the storage as well as the stream.
    EXPECT_EQ(psr.of_copystream(in, "data", out, "dwstg\\data"), 1);
    // Covers a missing stream in an existing storage and then a missing storage; both answer -1
    // and leave neither "x" nor "y" in the target.
    EXPECT_EQ(psr.of_copystream(in, "dwstg\\missing", out, "x"), -1);
    EXPECT_EQ(psr.of_copystream(in, "nostg\\data", out, "y"), -1);
    ASSERT_EQ(out.Close(), 0);
    EXPECT_EQ(readAll(path("b.psr"), "source"), "src");
    EXPECT_EQ(readAll(path("b.psr"), "dwstg\\data"), "d");
    EXPECT_EQ(namesIn(path("b.psr")), (QStringList{"dwstg", "source"}))
        << "no target made for a missing source";
}

// ---------------------------------------------------------------- a nested report as a file of its own

TEST_F(PsrFile, NestedReportBecomesTheMainReport)
{
    // The look-up identifiers tie names to streams: d_client_sales is 1, so its syntax is in
    // source_1 and object_1. The parent row, 2, is the first number in the datanest name and the
    // last in the datadddw name.
    writeCompound(path("a.psr"),
                  {{"data", "main rows"},
                   {"source", "main source"},
                   {"dwstg\\dwlookup", lookupStream(2, {{"d_client_sales", 1}, {"d_dddw", 2}})},
                   {"dwstg\\source_1", "sales source"},
                   {"dwstg\\object_1", "sales object"},
                   {"dwstg\\source_2", "dddw source"},
                   {"dwstg\\object_2", "dddw object"},
                   {"neststg\\datanest_2_1_dw_sales", "sales of row 2"},
                   {"neststg\\datadddw_1_pname_0_2", "products of row 2"}});
    Psr psr;
    ASSERT_EQ(psr.of_openfile(path("a.psr")), 1);
    // A drop-down without rows for the parent row ("status") is no failure.
    ASSERT_EQ(
        psr.of_nested2psr("dw_sales", "1", n_dwr_psr::band_detail, 2, {"pname", "status"}, path("n.psr")), 1);
    const QString n = path("n.psr");
    // The nested streams take the places of the main report's: datanest_2_1_dw_sales becomes data,
    // source_1 becomes source and object_1 becomes object. The main report's own data and source
    // are not carried over.
    EXPECT_EQ(namesIn(n), (QStringList{"data", "dwstg", "neststg", "object", "source"}));
    EXPECT_EQ(readAll(n, "data"), "sales of row 2");
    EXPECT_EQ(readAll(n, "source"), "sales source");
    EXPECT_EQ(readAll(n, "object"), "sales object");
    // The nested report's own source_1 and object_1 are left out here because they now sit in the
    // root. The other objects keep their numbers, so the copied look-up table still fits them.
    EXPECT_EQ(namesIn(n, "dwstg"), (QStringList{"dwlookup", "object_2", "source_2"}));
    EXPECT_EQ(readAll(n, "dwstg\\source_2"), "dddw source");
    // The drop-down stream loses its row suffix and its leading number becomes 0:
    // datadddw_1_pname_0_2 turns into datadddw_0_pname_0.
    EXPECT_EQ(namesIn(n, "neststg"), QStringList{"datadddw_0_pname_0"});
    EXPECT_EQ(readAll(n, "neststg\\datadddw_0_pname_0"), "products of row 2");

    // A parent row without nested rows: -1, and a file with the two empty storages only.
    EXPECT_EQ(psr.of_nested2psr("dw_sales", "1", n_dwr_psr::band_detail, 3, {}, path("m.psr")), -1);
    EXPECT_EQ(namesIn(path("m.psr")), (QStringList{"dwstg", "neststg"}));
    EXPECT_TRUE(namesIn(path("m.psr"), "dwstg").isEmpty());
    EXPECT_TRUE(namesIn(path("m.psr"), "neststg").isEmpty());
    // An existing target is replaced.
    EXPECT_EQ(psr.of_nested2psr("dw_sales", "1", n_dwr_psr::band_detail, 2, {}, path("m.psr")), 1);
    EXPECT_EQ(readAll(path("m.psr"), "data"), "sales of row 2");
}

TEST_F(PsrFile, NestedReportOfAnUnknownObjectMakesNoFile)
{
    writeCompound(path("a.psr"), {{"dwstg\\dwlookup", lookupStream(1, {{"d_client_sales", 1}})}});
    Psr psr;
    ASSERT_EQ(psr.of_openfile(path("a.psr")), 1);
    // A store is put in beforehand so that the test can tell an untouched pointer from one that
    // was cleared or replaced. The name is looked up before any temporary file is named, so
    // failure at that step leaves no trace.
    std::unique_ptr<pb::DataStore> kept = std::make_unique<pb::DataStore>();
    pb::DataStore *before = kept.get();
    EXPECT_EQ(psr.of_nested2ds("dw_sales", "d_other", "1", 1, {}, kept), -1);
    EXPECT_EQ(kept.get(), before) << "the caller's store is kept";
    EXPECT_EQ(psr.ii_tempid, 0) << "no temporary name was taken";
}

// ---------------------------------------------------------------- from a live report

using PsrReport = tallyra::test::ClientSalesTest;

TEST_F(PsrReport, EachParentRowsNestedReportIntoAStore)
{
    retrieveClients();
    // Kept apart from the fixture's own folder, which holds the database, so that the file counts
    // below see only what the reader makes.
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TEMP");
    qputenv("TEMP", QFile::encodeName(temp.path()));
    // This fixture does not reset the static members itself, and a folder cached by an earlier
    // test would hide the new TEMP.
    Psr::resetRun();

    Psr psr;
    ASSERT_EQ(psr.of_createfromdw(&clients), 1);
    const struct {
        int row;
        QString orders;
    } cases[] = {{1, "A1,A2"}, {2, ""}, {3, "B1"}};
    // Client 2 has no sales but still has a nested report, so the call succeeds with an empty
    // store. Row 4 below does not exist in the client list and answers -1 instead.
    for (const auto &c : cases) {
        std::unique_ptr<pb::DataStore> ds;
        ASSERT_EQ(psr.of_nested2ds("dw_sales", "D_CLIENT_SALES", n_dwr_psr::band_detail, c.row, {}, ds), 1)
            << c.row;
        ASSERT_TRUE(ds);
        EXPECT_EQ(orders(*ds), c.orders) << c.row;
        // Checks that the syntax was loaded too, which the order list cannot show for the client
        // without sales.
        EXPECT_EQ(ds->Describe("amount.type"), "column");
    }
    // Only the open copy is left in the temporary folder.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 1);
    // A row past the last has no rows stream.
    std::unique_ptr<pb::DataStore> none;
    EXPECT_EQ(psr.of_nested2ds("dw_sales", "d_client_sales", n_dwr_psr::band_detail, 4, {}, none), -1);
    EXPECT_FALSE(none);

    // Kept on request, for a look at what was made.
    psr.of_debug_keep_temp(true);
    std::unique_ptr<pb::DataStore> ds;
    ASSERT_EQ(psr.of_nested2ds("dw_sales", "d_client_sales", n_dwr_psr::band_detail, 1, {}, ds), 1);
    const QStringList kept = QDir(temp.path()).entryList({"ri2roz_nest*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 2) << "the one kept, and the one a failed copy leaves";
    // The keep flag spares only the nested files; the working copy of the open report is still
    // deleted on close.
    psr.of_close();
    EXPECT_TRUE(QDir(temp.path()).entryList({"ri2roz_dw*"}, QDir::Files).isEmpty());
    // Clears the keep flag and the cached folder, which is removed when temp goes out of scope.
    Psr::resetRun();
    if (oldTemp.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", oldTemp);
}
