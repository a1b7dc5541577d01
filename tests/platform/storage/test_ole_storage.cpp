/*
 * Exercises OLEStorage and OLEStream against real files in a temporary folder. A root storage is
 * opened on a path, and sub-storages and streams are opened by name inside an already open
 * storage. Written data counts as stored once the root closes, so the tests close the root and
 * then open the file again to check it. Besides the round trip, they pin down the codes returned
 * for refused opens, what closing the root does to streams still open, and that an interrupted
 * write leaves no file.
 */
#include "platform/storage/OleStorage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/FileSizeLimit.h"

using pb::OLEStorage;
using pb::OLEStream;
using pb::StgReadMode;
using pb::StgShareMode;

namespace
{

// Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term shifts the sequence so
// that misplaced blocks show up. Byte 0 is 0, but byte 256 is (1792 + 1) & 0xff = 1.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

// A failed ASSERT returns only from this helper, not from the calling test, which carries on.
// Empty bytes still create the stream, just without a Write.
void writeStream(OLEStorage &stg, const QString &name, const QByteArray &bytes)
{
    OLEStream s;
    ASSERT_EQ(s.Open(stg, name, StgReadMode::stgWrite), 0) << name.toStdString();
    if (!bytes.isEmpty()) {
        ASSERT_EQ(s.Write(bytes), bytes.size());
    }
    ASSERT_EQ(s.Close(), 0);
}

class OleStorageTest : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so file() names a path that does not exist until
    // the test creates it.
    QTemporaryDir dir;
    QString file() const { return dir.filePath("a.psr"); }

    // A file with a root stream, a sub-storage holding a large stream, and an empty sub-storage.
    void makeFile()
    {
        OLEStorage root;
        ASSERT_EQ(root.Open(file(), StgReadMode::stgReadWrite), 0);
        writeStream(root, "data", "root bytes");
        OLEStorage sub;
        ASSERT_EQ(sub.Open("dwstg", StgReadMode::stgReadWrite, StgShareMode::stgExclusive, root), 0);
        ASSERT_EQ(sub.Close(), 0);
        // Opened again, the same storage takes a further stream.
        ASSERT_EQ(sub.Open("DWSTG", StgReadMode::stgReadWrite, StgShareMode::stgExclusive, root), 0);
        writeStream(sub, "big", pattern(70000));
        OLEStorage empty;
        ASSERT_EQ(empty.Open("neststg", StgReadMode::stgReadWrite, StgShareMode::stgExclusive, root), 0);
        // sub and empty are still open here. The read-back test expects to find both "big" and
        // "neststg", so closing the root has to be enough to store them.
        ASSERT_EQ(root.Close(), 0);
    }
};

} // namespace

TEST_F(OleStorageTest, WrittenFileReadsBackInPieces)
{
    makeFile();
    OLEStorage root;
    ASSERT_EQ(root.Open(file(), StgReadMode::stgRead), 0);
    OLEStream data;
    ASSERT_EQ(data.Open(root, "data", StgReadMode::stgRead), 0);
    QByteArray bytes;
    // Read answers 1 for success, not a byte count; the size is taken from the array.
    EXPECT_EQ(data.Read(bytes), 1);
    EXPECT_EQ(bytes, "root bytes");
    EXPECT_EQ(data.Read(bytes), OLEStream::kEndOfStream);
    EXPECT_TRUE(bytes.isEmpty());

    // Names do not depend on case.
    OLEStorage sub;
    ASSERT_EQ(sub.Open("DwStg", StgReadMode::stgRead, StgShareMode::stgExclusive, root), 0);
    OLEStream big;
    ASSERT_EQ(big.Open(sub, "BIG", StgReadMode::stgRead), 0);
    qint64 size = 0;
    ASSERT_EQ(big.Length(size), 0);
    EXPECT_EQ(size, 70000);
    QByteArray all, piece;
    // 70000 = 30000 + 30000 + 10000: a short last piece still answers 1, and only a read after it
    // would meet the end.
    for (int expected : {30000, 30000, 10000}) {
        ASSERT_EQ(big.Read(piece, 30000), 1);
        EXPECT_EQ(piece.size(), expected);
        all += piece;
    }
    EXPECT_EQ(all, pattern(70000));

    OLEStorage empty;
    EXPECT_EQ(empty.Open("neststg", StgReadMode::stgRead, StgShareMode::stgExclusive, root), 0);
}

TEST_F(OleStorageTest, RefusalsByName)
{
    makeFile();
    OLEStorage root;
    // A file being read is not written, and a storage object holds one storage.
    ASSERT_EQ(root.Open(file(), StgReadMode::stgRead), 0);
    EXPECT_EQ(root.Open(file(), StgReadMode::stgRead), OLEStorage::kInUse);
    OLEStorage sub;
    EXPECT_EQ(sub.Open("missing", StgReadMode::stgRead, StgShareMode::stgExclusive, root),
              OLEStorage::kNotFound);
    EXPECT_EQ(sub.Open("data", StgReadMode::stgRead, StgShareMode::stgExclusive, root), OLEStorage::kNotFound)
        << "a stream is no storage";
    // "dwstg" exists, so the refusal comes from asking to write below a root opened for reading.
    EXPECT_EQ(sub.Open("dwstg", StgReadMode::stgReadWrite, StgShareMode::stgExclusive, root),
              OLEStorage::kWrongMode);
    OLEStream s;
    EXPECT_EQ(s.Open(root, "missing", StgReadMode::stgRead), OLEStream::kNotFound);
    EXPECT_EQ(s.Open(root, "dwstg", StgReadMode::stgRead), OLEStream::kNotFound) << "a storage is no stream";
    EXPECT_EQ(s.Open(root, "data", StgReadMode::stgWrite), OLEStream::kWrongMode);
    ASSERT_EQ(root.Close(), 0);
    EXPECT_EQ(root.Close(), -1);

    // An existing file is never replaced by a new one, nor is a link that
    // leads nowhere: it is told at the start, and nothing is made.
    const qint64 before = QFile(file()).size();
    OLEStorage again;
    EXPECT_EQ(again.Open(file(), StgReadMode::stgWrite), OLEStorage::kExists);
    EXPECT_EQ(QFile(file()).size(), before);
    const QString dangling = dir.filePath("dangling.psr");
    // QFile::exists follows links and answers false for this one, so a plain existence check would
    // take the name as free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.psr"), dangling));
    OLEStorage linked;
    EXPECT_EQ(linked.Open(dangling, StgReadMode::stgWrite), OLEStorage::kExists);
    EXPECT_FALSE(linked.isOpen());
    // QDir lists a link with no target only when System is given, and Hidden would reveal a
    // leftover dot file.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{"a.psr", "dangling.psr"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("nowhere.psr")));

    OLEStorage none;
    EXPECT_EQ(none.Open(dir.filePath("none.psr"), StgReadMode::stgRead), OLEStorage::kNotFound);
    QFile text(dir.filePath("plain.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a compound file");
    text.close();
    EXPECT_EQ(none.Open(text.fileName(), StgReadMode::stgRead), OLEStorage::kNotCompoundFile);
}

TEST_F(OleStorageTest, AStreamIsWrittenOnceAndStreamsLeftOpenCloseWithTheRoot)
{
    OLEStorage root;
    ASSERT_EQ(root.Open(file(), StgReadMode::stgWrite), 0);
    writeStream(root, "once", "1");
    OLEStream again;
    // The first stream is already closed and the name differs in case, yet the name stays taken.
    EXPECT_EQ(again.Open(root, "ONCE", StgReadMode::stgWrite), OLEStream::kCannotCreate);
    OLEStream open;
    ASSERT_EQ(open.Open(root, "open", StgReadMode::stgWrite), 0);
    ASSERT_EQ(open.Write("kept"), 4);
    ASSERT_EQ(root.Close(), 0);
    // Closing the root ended this stream: a write is refused, while its own Close still answers 0.
    // Reading back gives just "kept".
    EXPECT_EQ(open.Write("late"), OLEStream::kNotOpen);
    EXPECT_EQ(open.Close(), 0);

    ASSERT_EQ(root.Open(file(), StgReadMode::stgRead), 0);
    OLEStream read;
    ASSERT_EQ(read.Open(root, "open", StgReadMode::stgRead), 0);
    QByteArray bytes;
    ASSERT_EQ(read.Read(bytes), 1);
    EXPECT_EQ(bytes, "kept");
}

// A file being written is there whole or not at all: one stopped half-way
// (the program ended at that instant, or a full disk refusing its bytes)
// leaves nothing in its folder.
TEST_F(OleStorageTest, AFileStoppedHalfWayLeavesNothingBehind)
{
    for (const bool endAtLimit : {true, false}) {
        SCOPED_TRACE(endAtLimit ? "ended" : "refused");
        // The lambda reports through its return value: 2 if the root would not open, 1 if Close
        // answered -9, 0 for any other result. The 500000 bytes far exceed the 65536 limit.
        // Write's own result is ignored because the root's Close is what must report the failure.
        const int answer = tallyra::test::inChildWithFileLimit(64 * 1024, endAtLimit, [this] {
            OLEStorage root;
            if (root.Open(file(), StgReadMode::stgWrite) != 0)
                return 2;
            OLEStream s;
            if (s.Open(root, "big", StgReadMode::stgWrite) == 0)
                s.Write(pattern(500000));
            s.Close();
            return root.Close() == -9 ? 1 : 0;
        });
        EXPECT_EQ(answer, endAtLimit ? tallyra::test::kEndedAtTheLimit : 1);
        // Both passes share one folder, so the second would also notice anything the first left.
        // Joining the names makes a failure print them.
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  "");
    }
}
