#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace pb
{

// Access modes of storages and streams.
enum class StgReadMode { stgRead, stgWrite, stgReadWrite };
// Sharing modes. Storages of one file are used by one object at a time here,
// so the mode is accepted and not enforced.
enum class StgShareMode { stgExclusive, stgDenyNone, stgDenyRead, stgDenyWrite };

struct OleFile;
struct OleNode;

// A storage of a compound (structured-storage) file: the file's root, or a
// storage inside one. Answers follow the run time: 0 for success, negative
// values for failures.
//
// A file is either read or written, never both: opening a root read-only reads
// an existing file; opening it for writing makes a new file, which is complete
// when the root is closed. Storages and streams of a file being written are
// created when first opened; a stream is written once, from its start.
class OLEStorage
{
public:
    // Open answers
    static constexpr int kNotCompoundFile = -1; // the file holds no structured storage
    static constexpr int kNotFound = -2;        // no such file or sub-storage
    static constexpr int kCannotCreate = -3;    // the file or sub-storage cannot be made
    static constexpr int kInUse = -4;           // the object already holds an open storage
    static constexpr int kWrongMode = -5;       // the access mode does not fit the file's
    static constexpr int kExists = -6;          // a write-mode open of a file that exists

    OLEStorage();
    ~OLEStorage();
    OLEStorage(const OLEStorage &) = delete;
    OLEStorage &operator=(const OLEStorage &) = delete;

    // Opens the compound file `fileName` (the program's path form, "\" allowed).
    // stgRead reads an existing file. stgWrite and stgReadWrite make a new
    // file; an existing file is never replaced (kExists), since a file cannot
    // be changed in place here.
    int Open(const QString &fileName, StgReadMode mode = StgReadMode::stgReadWrite,
             StgShareMode share = StgShareMode::stgExclusive);
    // Opens the sub-storage `name` of `parent`. In a file being written a
    // missing sub-storage is created, and opening it again reaches the same one.
    int Open(const QString &name, StgReadMode mode, StgShareMode share, OLEStorage &parent);
    // Closes the storage. Closing a file's root completes a file being written
    // (closing its open sub-storages and streams first); 0, or -9 when the file
    // could not be completed. Closing a storage that is not open answers -1.
    int Close();

    bool isOpen() const { return node_ != nullptr; }
    bool isRoot() const { return root_; }

private:
    friend class OLEStream;
    std::shared_ptr<OleFile> file_;
    OleNode *node_ = nullptr; // owned by file_
    bool root_ = false;
};

// A stream of a storage. Read, Write and Length are virtual so that a test can
// watch how a stream is used.
class OLEStream
{
public:
    static constexpr int kNotFound = -2;     // no such stream, or the storage is not open
    static constexpr int kCannotCreate = -3; // a write-mode open of a stream that was written already
    static constexpr int kWrongMode = -5;    // the access mode does not fit the file's
    static constexpr int kNotOpen = -9;      // the stream is not open, or the operation does not fit its mode
    static constexpr int kEndOfStream = 100; // Read: nothing left to read

    OLEStream();
    virtual ~OLEStream();
    OLEStream(const OLEStream &) = delete;
    OLEStream &operator=(const OLEStream &) = delete;

    // Opens the stream `name` of `storage`: 0, or a negative value. A write-mode
    // open in a file being written creates the stream.
    int Open(OLEStorage &storage, const QString &name, StgReadMode mode = StgReadMode::stgReadWrite,
             StgShareMode share = StgShareMode::stgExclusive);
    // The stream's size in bytes: 0, or a negative value.
    virtual int Length(qint64 &size);
    // Reads up to `count` bytes from the current position into `data`; a
    // negative count reads the rest of the stream. 1, kEndOfStream when nothing
    // was left, or a negative value.
    virtual int Read(QByteArray &data, qint64 count = -1);
    // Appends `data` at the current position: the number of bytes written, or a negative value.
    virtual qint64 Write(const QByteArray &data);
    // Closes the stream: 0, or -1 when it was not open.
    int Close();

    bool isOpen() const { return in_ != nullptr || out_ != nullptr; }

private:
    std::shared_ptr<OleFile> file_;
    void *in_ = nullptr;  // GsfInput of a stream being read
    void *out_ = nullptr; // GsfOutput of a stream being written
};

} // namespace pb
