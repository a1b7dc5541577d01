#include "platform/runtime/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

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

// Once the dialog has shown and its parts have their sizes, it widens for the
// detail view to show its columns whole, as far as the screen allows.
class WidenToTheColumns : public QObject
{
public:
    WidenToTheColumns(QFileDialog *dlg, QTreeView *view) : QObject(dlg), dlg_(dlg), view_(view) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, &WidenToTheColumns::widen, Qt::QueuedConnection);
        return false;
    }

private:
    void widen()
    {
        const int missing = view_->header()->length() - view_->viewport()->width();
        if (const QScreen *screen = dlg_->screen(); missing > 0 && screen)
            dlg_->resize(std::min(dlg_->width() + missing, screen->availableGeometry().width()),
                         dlg_->height());
    }

    QFileDialog *dlg_;
    QTreeView *view_;
};

// The detail view's size and date columns as wide as the longest texts they
// show in the program's language, so no size or time is cut short, and the
// dialog wide enough to show them.
void fitDetailColumns(QFileDialog &dlg)
{
    auto *view = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    const QFontMetrics fm(view->font());
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
                       fm.horizontalAdvance(QLatin1Char(' ')) * 2;
    auto widest = [&](const QStringList &texts, int column) {
        int w = fm.horizontalAdvance(
            view->model() ? view->model()->headerData(column, Qt::Horizontal).toString() : QString());
        for (const QString &t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w + margin;
    };
    QStringList sizes;
    // The longest number of each unit: 1023 bytes, 1023.99 KiB, MiB and GiB.
    for (const QLocale &l : {QLocale(), QLocale::system()})
        for (int unit = 0; unit < 4; ++unit)
            sizes << l.formattedDataSize(qint64((unit == 0 ? 1023 : 1023.99) * std::pow(1024.0, unit)));
    QStringList times;
    for (const QDate &d : {QDate(2088, 12, 28), QDate(2088, 10, 10)})
        times << QLocale().toString(QDateTime(d, QTime(23, 58)), QLocale::ShortFormat);
    QHeaderView *header = view->header();
    header->resizeSection(1, std::max(header->sectionSize(1), widest(sizes, 1)));
    header->resizeSection(3, std::max(header->sectionSize(3), widest(times, 3)));
    // What it widens by goes to the files, not to the places beside them.
    if (auto *splitter = dlg.findChild<QSplitter *>(QStringLiteral("splitter"));
        splitter && splitter->count() == 2) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
    dlg.installEventFilter(new WidenToTheColumns(&dlg, view));
}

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
    fitDetailColumns(dlg);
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
