#pragma once

#include <QString>

#include <cstdio>

namespace pb
{

// A new file written in its target's folder under no name at all (or, where
// the file system cannot make a nameless file, under a short one of its own,
// never one made longer from the target's) and given the target's name only
// once it is whole. Until then the target is untouched; a write that fails
// or a file given up leaves nothing behind, nor (where the file system makes
// nameless files) a program ended half-way; and any name the folder takes
// (255 bytes) can be the target. The file is held (flock) while it is
// written, and what a program ended half-way left under a short name in the
// folder, held by nobody, is removed before a new file is made there.
//
// The first failure of any step keeps the system's error number: error(),
// reason() in the user's words.
class StagedFile
{
public:
    enum class Mode {
        Replace,   // takes the place of a file of that name; through a link, of the file it points to
        CreateOnly // a file of that name (or a link) already there is an error (EEXIST)
    };

    explicit StagedFile(const QString &target, Mode mode = Mode::Replace);
    ~StagedFile(); // gives the file up unless it was committed
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Makes the file in the target's folder; false when the folder takes none.
    bool open();
    // The file's buffered stream, for writing and seeking; null before open().
    // Its failures are kept as this file's error.
    FILE *stream() const { return stream_; }
    // Writes out what the stream holds, makes it durable and gives it the
    // target's name (an existing file's permissions and group kept; where the
    // group cannot be given, it gets no more rights than everybody else).
    // False, with the reason, when any of it failed; the target is then as it
    // was.
    bool commit();
    // Gives the file up; the target stays as it was.
    void discard();

    // The file whose name it takes: the target, or the file its link points to.
    const QString &target() const { return target_; }
    int error() const { return error_; }
    QString reason() const;

    // Whether files may be made without a name where the file system can
    // (the default); off, every file gets its short name, as on a file
    // system that cannot.
    static void setNamelessForTesting(bool allowed);

private:
    friend struct StagedFileIo;
    bool fail(int error);
    bool makeShortNamed();
    bool linkUnder(const QByteArray &name);
    bool giveName();
    void closeAll();

    QString target_;
    Mode mode_;
    int dirFd_ = -1;
    int fd_ = -1;
    FILE *stream_ = nullptr;
    bool unnamed_ = false; // made without a name (O_TMPFILE)
    QByteArray tempName_;  // the short name it has while written, when it has one
    bool committed_ = false;
    int error_ = 0;
};

} // namespace pb
