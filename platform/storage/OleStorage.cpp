// Structured-storage files on libgsf. A file is read through libgsf's reader,
// one stream at a time and in pieces as asked; a file being written goes
// through its writer, which places each stream as it is written and writes the
// directory when the root closes. A file being written has no name until it
// is whole: one given up, or left half-way, leaves nothing.
#include "platform/storage/OleStorage.h"

#include "platform/runtime/Paths.h"
#include "platform/runtime/StagedFile.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <map>
#include <mutex>
#include <set>

namespace pb
{

// One storage of an open file: the root or a storage inside it.
struct OleNode {
    GsfInfile *in = nullptr;                              // reading
    GsfOutfile *out = nullptr;                            // writing
    std::map<QString, std::unique_ptr<OleNode>> storages; // by lower-case name
    std::set<QString> streams;                            // written streams, lower-case

    ~OleNode()
    {
        storages.clear();
        if (in)
            g_object_unref(in);
        if (out)
            g_object_unref(out);
    }
};

// One open compound file, shared by its root and every storage and stream opened in it.
struct OleFile {
    bool writing = false;
    bool closed = false;
    std::unique_ptr<StagedFile> staged; // the file being written
    GsfOutput *sink = nullptr;          // libgsf's view of it
    OleNode root;
    std::set<GsfOutput *> openStreams; // streams being written, closed at the latest with the root

    ~OleFile()
    {
        // The writer goes before the file it writes into.
        root.storages.clear();
        if (root.out)
            g_object_unref(root.out);
        root.out = nullptr;
        if (sink)
            g_object_unref(sink);
    }
};

namespace
{

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Closes the storages of a file being written, innermost first: the writer
// needs every child closed before its parent.
bool closeStorages(OleNode &node)
{
    bool ok = true;
    for (auto &entry : node.storages)
        ok = closeStorages(*entry.second) && ok;
    if (node.out && !gsf_output_is_closed(GSF_OUTPUT(node.out)))
        ok = gsf_output_close(GSF_OUTPUT(node.out)) && ok;
    return ok;
}

// The child `name` of a storage being read, whatever the case of its letters
// (names of structured storage do not depend on case). A new reference, or null.
GsfInput *childOf(GsfInfile *parent, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    if (GsfInput *c = gsf_infile_child_by_name(parent, utf8.constData()))
        return c;
    const int n = gsf_infile_num_children(parent);
    for (int i = 0; i < n; ++i) {
        const char *childName = gsf_infile_name_by_index(parent, i);
        if (childName && QString::fromUtf8(childName).compare(name, Qt::CaseInsensitive) == 0)
            return gsf_infile_child_by_index(parent, i);
    }
    return nullptr;
}

bool isStorage(GsfInput *input)
{
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

} // namespace

// ---------------------------------------------------------------- storages

OLEStorage::OLEStorage() = default;

OLEStorage::~OLEStorage()
{
    if (isOpen())
        Close();
}

int OLEStorage::Open(const QString &fileName, StgReadMode mode, StgShareMode share)
{
    Q_UNUSED(share);
    if (isOpen())
        return kInUse;
    initGsf();
    const QString path = toLocalPath(fileName);
    const QByteArray local = QFile::encodeName(path);
    auto file = std::make_shared<OleFile>();
    if (mode == StgReadMode::stgRead) {
        if (!QFileInfo(path).isFile())
            return kNotFound;
        GsfInput *input = gsf_input_stdio_new(local.constData(), nullptr);
        if (!input)
            return kNotFound;
        GsfInfile *ole = gsf_infile_msole_new(input, nullptr);
        g_object_unref(input);
        if (!ole)
            return kNotCompoundFile;
        file->root.in = ole;
    } else {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return kExists;
        file->staged = std::make_unique<StagedFile>(path, StagedFile::Mode::CreateOnly);
        if (!file->staged->open())
            return kCannotCreate;
        // The writer writes into our file as it is: it makes no file, nor a name, of its own.
        file->sink = gsf_output_stdio_new_FILE(local.constData(), file->staged->stream(), TRUE);
        GsfOutfile *ole = file->sink ? gsf_outfile_msole_new(file->sink) : nullptr;
        if (!ole)
            return kCannotCreate;
        file->writing = true;
        file->root.out = ole;
    }
    file_ = std::move(file);
    node_ = &file_->root;
    root_ = true;
    return 0;
}

int OLEStorage::Open(const QString &name, StgReadMode mode, StgShareMode share, OLEStorage &parent)
{
    Q_UNUSED(share);
    if (isOpen())
        return kInUse;
    if (!parent.isOpen() || parent.file_->closed || name.isEmpty())
        return kNotFound;
    OleFile &file = *parent.file_;
    OleNode &p = *parent.node_;
    const QString key = name.toLower();
    if (file.writing != (mode != StgReadMode::stgRead))
        return kWrongMode;
    auto it = p.storages.find(key);
    if (it == p.storages.end()) {
        auto node = std::make_unique<OleNode>();
        if (file.writing) {
            if (p.streams.count(key))
                return kCannotCreate;
            GsfOutput *child = gsf_outfile_new_child(p.out, name.toUtf8().constData(), TRUE);
            if (!child)
                return kCannotCreate;
            node->out = GSF_OUTFILE(child);
        } else {
            GsfInput *child = childOf(p.in, name);
            if (!child)
                return kNotFound;
            if (!isStorage(child)) {
                g_object_unref(child);
                return kNotFound;
            }
            node->in = GSF_INFILE(child);
        }
        it = p.storages.emplace(key, std::move(node)).first;
    }
    file_ = parent.file_;
    node_ = it->second.get();
    root_ = false;
    return 0;
}

int OLEStorage::Close()
{
    if (!isOpen())
        return -1;
    int answer = 0;
    if (root_ && !file_->closed) {
        file_->closed = true;
        if (file_->writing) {
            bool ok = true;
            for (GsfOutput *s : file_->openStreams)
                ok = gsf_output_close(s) && ok;
            file_->openStreams.clear();
            ok = closeStorages(file_->root) && ok;
            // A failed write shows in the file and the sink, whatever the writer answered.
            ok = ok && !gsf_output_error(file_->sink) && file_->staged->commit();
            if (!ok) {
                file_->staged->discard();
                answer = -9;
            }
        }
    }
    // A sub-storage stays part of its file: being written, it is completed with the root.
    file_.reset();
    node_ = nullptr;
    root_ = false;
    return answer;
}

// ---------------------------------------------------------------- streams

OLEStream::OLEStream() = default;

OLEStream::~OLEStream()
{
    if (isOpen())
        Close();
}

int OLEStream::Open(OLEStorage &storage, const QString &name, StgReadMode mode, StgShareMode share)
{
    Q_UNUSED(share);
    if (isOpen())
        Close();
    if (!storage.isOpen() || storage.file_->closed || name.isEmpty())
        return kNotFound;
    OleFile &file = *storage.file_;
    OleNode &node = *storage.node_;
    if (file.writing != (mode != StgReadMode::stgRead))
        return kWrongMode;
    if (file.writing) {
        const QString key = name.toLower();
        if (node.streams.count(key) || node.storages.count(key))
            return kCannotCreate;
        GsfOutput *out = gsf_outfile_new_child(node.out, name.toUtf8().constData(), FALSE);
        if (!out)
            return kCannotCreate;
        node.streams.insert(key);
        file.openStreams.insert(out);
        out_ = out;
    } else {
        GsfInput *in = childOf(node.in, name);
        if (!in)
            return kNotFound;
        if (isStorage(in)) {
            g_object_unref(in);
            return kNotFound;
        }
        in_ = in;
    }
    file_ = storage.file_;
    return 0;
}

int OLEStream::Length(qint64 &size)
{
    if (in_) {
        size = qint64(gsf_input_size(GSF_INPUT(in_)));
        return 0;
    }
    if (out_ && !file_->closed) {
        size = qint64(gsf_output_size(GSF_OUTPUT(out_)));
        return 0;
    }
    return kNotOpen;
}

int OLEStream::Read(QByteArray &data, qint64 count)
{
    if (!in_)
        return kNotOpen;
    GsfInput *in = GSF_INPUT(in_);
    const qint64 remaining = qint64(gsf_input_remaining(in));
    data.clear();
    if (remaining <= 0)
        return kEndOfStream;
    const qint64 n = count < 0 ? remaining : std::min(count, remaining);
    if (n == 0)
        return 1;
    data.resize(n);
    if (!gsf_input_read(in, size_t(n), reinterpret_cast<guint8 *>(data.data()))) {
        data.clear();
        return -1;
    }
    return 1;
}

qint64 OLEStream::Write(const QByteArray &data)
{
    if (!out_ || file_->closed)
        return kNotOpen;
    if (data.isEmpty())
        return 0;
    if (!gsf_output_write(GSF_OUTPUT(out_), size_t(data.size()),
                          reinterpret_cast<const guint8 *>(data.constData())))
        return -1;
    return data.size();
}

int OLEStream::Close()
{
    if (!isOpen())
        return -1;
    int answer = 0;
    if (in_) {
        g_object_unref(in_);
        in_ = nullptr;
    }
    if (out_) {
        GsfOutput *out = GSF_OUTPUT(out_);
        // Closed with its file already when the root was closed first.
        if (file_->openStreams.erase(out) && !gsf_output_close(out))
            answer = -1;
        g_object_unref(out);
        out_ = nullptr;
    }
    file_.reset();
    return answer;
}

} // namespace pb
