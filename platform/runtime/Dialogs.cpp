#include "platform/runtime/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>

#include "platform/runtime/Paths.h"

namespace pb
{

namespace
{
FileDialogHandler &fileDialogSlot()
{
    static FileDialogHandler h;
    return h;
}

// The kinds of files the dialog's detail view names: Qt's Chinese texts leave
// them in English, so they are named here as the rest of the dialog speaks.
class ChineseFileKinds : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QStringLiteral("驱动器");
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// The times files were changed, written in the program's locale: the file
// system model writes them in the machine's.
class LocalTimes : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == 3)
            return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

FileDialogAnswer showDialog(const FileDialogRequest &r)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {-1, QString()};
    // Made before the dialog, which uses it until it is gone.
    ChineseFileKinds kinds;
    QFileDialog dlg(nullptr, r.title);
    // Qt's own dialog, not the desktop's: it speaks the program's language
    // whatever the machine's desktop and locale are.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setIconProvider(&kinds);
    dlg.setProxyModel(new LocalTimes(&dlg)); // the dialog owns it
    const bool save = r.kind == FileDialogRequest::Kind::Save;
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !(r.flags & 2))
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    if (!r.extension.isEmpty())
        dlg.setDefaultSuffix(r.extension);
    if (!r.initdir.isEmpty())
        dlg.setDirectory(toLocalPath(r.initdir));
    if (!r.pathname.isEmpty()) {
        QString proposed = r.pathname;
        proposed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        dlg.selectFile(proposed);
    }
    if (dlg.exec() != QDialog::Accepted)
        return {0, QString()};
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty())
        return {0, QString()};
    return {1, files.first()};
}

int runDialog(FileDialogRequest r, QString &pathname, QString &filename)
{
    FileDialogHandler h = fileDialogSlot();
    FileDialogAnswer a = h ? h(r) : showDialog(r);
    if (a.result != 1)
        return a.result < 0 ? -1 : 0;
    if (a.pathname.isEmpty())
        return 0;
    QString path = a.pathname;
    QFileInfo fi(path);
    if (!r.extension.isEmpty() && fi.suffix().isEmpty() && !path.endsWith(QLatin1Char('.')))
        path += QLatin1Char('.') + r.extension;
    pathname = path;
    filename = QFileInfo(path).fileName();
    return 1;
}
} // namespace

QStringList qtNameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char(','));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        const QString pat = patterns.join(QLatin1Char(' '));
        if (pat.isEmpty())
            continue;
        // Qt reads the patterns from the last parentheses of the text, so
        // they must hold exactly the entry's patterns.
        if (desc.endsWith(QLatin1Char(')')) && desc.contains(QLatin1Char('('))) {
            const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
            const QString inside = desc.mid(open + 1, desc.size() - open - 2).trimmed();
            if (inside.split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts).join(' ') ==
                pat) {
                out << desc;
                continue;
            }
        }
        out << (desc.isEmpty() ? pat : desc + QStringLiteral(" (") + pat + QLatin1Char(')'));
    }
    return out;
}

int GetFileOpenName(const QString &title, QString &pathname, QString &filename, const QString &extension,
                    const QString &filter, const QString &initdir)
{
    FileDialogRequest r{FileDialogRequest::Kind::Open, title, pathname, extension, filter, initdir, 0};
    return runDialog(r, pathname, filename);
}

int GetFileSaveName(const QString &title, QString &pathname, QString &filename, const QString &extension,
                    const QString &filter, const QString &initdir, int flags)
{
    FileDialogRequest r{FileDialogRequest::Kind::Save, title, pathname, extension, filter, initdir, flags};
    return runDialog(r, pathname, filename);
}

void setFileDialogHandler(FileDialogHandler handler)
{
    fileDialogSlot() = std::move(handler);
}

ScopedFileDialogAnswers::ScopedFileDialogAnswers(QList<FileDialogAnswer> answers)
    : answers_(std::move(answers)), previous_(fileDialogSlot())
{
    fileDialogSlot() = [this](const FileDialogRequest &r) {
        shown_.append(r);
        return answers_.isEmpty() ? FileDialogAnswer{0, QString()} : answers_.takeFirst();
    };
}

ScopedFileDialogAnswers::~ScopedFileDialogAnswers()
{
    fileDialogSlot() = std::move(previous_);
}

} // namespace pb
