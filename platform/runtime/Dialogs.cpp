#include "platform/runtime/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>

#include <unistd.h>

#include "platform/runtime/DialogOwner.h"
#include "platform/runtime/FocusMarks.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/TestSeams.h"

namespace pb
{

namespace
{
FileDialogHandler &fileDialogSlot()
{
    static FileDialogHandler h;
    return h;
}

// The parts of Qt's own file dialog (the one of widgets, DontUseNativeDialog)
// that the program adjusts. Qt offers no public way to them: they are found
// here, and nowhere else, by the object names and types its dialog's form
// gives them:
//   QLineEdit "fileNameEdit"      the name box, with Qt's completer of names
//   QTreeView "treeView"          the detail view of the files
//   QDialogButtonBox "buttonBox"  打开/保存 (its Open or Save button) and 取消
//   QSplitter "splitter"          the places, then the files
// Without a part the dialog works as Qt's own, less what the program does
// with that part; missingFileDialogParts() names it for the tests.
struct QtDialogParts {
    explicit QtDialogParts(const QFileDialog &dlg)
        : name(dlg.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))),
          details(dlg.findChild<QTreeView *>(QStringLiteral("treeView"))),
          buttons(dlg.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))),
          splitter(dlg.findChild<QSplitter *>(QStringLiteral("splitter")))
    {
    }

    // 打开 or 保存, whichever the dialog asks for (made anew when the accept
    // mode is set).
    QPushButton *acceptButton(const QFileDialog &dlg) const
    {
        return buttons ? buttons->button(dlg.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                     : QDialogButtonBox::Save)
                       : nullptr;
    }

    QLineEdit *name;
    QTreeView *details;
    QDialogButtonBox *buttons;
    QSplitter *splitter;
};

// Qt's model of the files: the source the dialog gives the program's proxy
// model (QFileDialog::setProxyModel).
QFileSystemModel *filesOf(const QFileDialog &dlg)
{
    return dlg.proxyModel() ? qobject_cast<QFileSystemModel *>(dlg.proxyModel()->sourceModel()) : nullptr;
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

// A file's size as the program's locale writes it, in the units its users
// read: 字节 below a kilobyte, then KB, MB and GB (of 1024 each). A value
// that its two decimals would show as 1024.00 is written as 1.00 of the next
// unit.
QString sizeText(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1024)
        return locale.toString(bytes) + QStringLiteral(" 字节");
    static const char *const units[] = {"KB", "MB", "GB"};
    const auto rounded = [](double v) { return QString::number(v, 'f', 2).toDouble(); };
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; unit < 2 && rounded(value) >= 1024; ++unit)
        value /= 1024;
    return locale.toString(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// The sizes of files and the times they were changed, written in the
// program's locale: the file system model writes them in the machine's, and
// its units in English. A folder has no size of its own to show.
class LocalDetails : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return sizeText(files->size(source));
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The detail view's size and date columns as wide as the longest texts they
// show, and the dialog wide enough to show them whole, as far as the screen
// allows. Measured when the dialog shows and again whenever the view changes
// its folder or its rows, since a folder that needs a scroll bar leaves the
// columns less room. A column dragged narrower than its texts is made whole
// again then, and when the dialog is made wider.
class KeepColumnsWhole : public QObject
{
public:
    KeepColumnsWhole(QFileDialog *dlg, QTreeView *view, int sizeWidth, int timeWidth)
        : QObject(dlg), dlg_(dlg), view_(view), sizeWidth_(sizeWidth), timeWidth_(timeWidth)
    {
        dlg->installEventFilter(this);
        view->verticalScrollBar()->installEventFilter(this);
        connect(dlg, &QFileDialog::directoryEntered, this, &KeepColumnsWhole::measureLater);
        if (auto *files = filesOf(*dlg))
            connect(files, &QFileSystemModel::directoryLoaded, this, &KeepColumnsWhole::measureLater);
        fit();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The dialog showing, or the scroll bar coming or going. The dialog
        // takes its width before the window system places it, too, so that
        // it is placed at the width it shows.
        if (o == dlg_ && e->type() == QEvent::Show)
            widen();
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
            measureLater();
        else if (o == dlg_ && e->type() == QEvent::Resize) {
            const auto *resize = static_cast<const QResizeEvent *>(e);
            if (resize->size().width() > resize->oldSize().width())
                fit();
        }
        return false;
    }

private:
    // Once the parts have their sizes for what happened.
    void measureLater() { QMetaObject::invokeMethod(this, &KeepColumnsWhole::widen, Qt::QueuedConnection); }

    void fit()
    {
        QHeaderView *header = view_->header();
        header->resizeSection(1, std::max(header->sectionSize(1), sizeWidth_));
        header->resizeSection(3, std::max(header->sectionSize(3), timeWidth_));
    }

    void widen()
    {
        if (!dlg_->isVisible())
            return;
        fit();
        const int missing = view_->header()->length() - view_->viewport()->width();
        const QScreen *screen = dlg_->screen();
        if (missing <= 0 || !screen)
            return;
        // Wider on both sides: the dialog stays centred where it was, over
        // the window it belongs to, as far as the screen allows.
        const QRect area = screen->availableGeometry();
        const int before = dlg_->width();
        dlg_->resize(std::min(before + missing, area.width()), dlg_->height());
        const int left = dlg_->x() - (dlg_->width() - before) / 2;
        dlg_->move(std::max(area.left(), std::min(left, area.right() + 1 - dlg_->frameGeometry().width())),
                   dlg_->y());
    }

    QFileDialog *dlg_;
    QTreeView *view_;
    int sizeWidth_, timeWidth_;
};

void fitDetailColumns(QFileDialog &dlg, const QtDialogParts &parts)
{
    QTreeView *view = parts.details;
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
    // The longest number of each unit: 1023 字节, 1023.99 KB, MB and GB.
    QStringList sizes;
    for (int unit = 0; unit < 4; ++unit)
        sizes << sizeText(qint64((unit == 0 ? 1023 : 1023.99) * std::pow(1024.0, unit)));
    QStringList times;
    for (const QDate &d : {QDate(2088, 12, 28), QDate(2088, 10, 10)})
        times << QLocale().toString(QDateTime(d, QTime(23, 58)), QLocale::ShortFormat);
    // What it widens by goes to the files, not to the places beside them.
    if (QSplitter *splitter = parts.splitter; splitter && splitter->count() == 2) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
    new KeepColumnsWhole(&dlg, view, widest(sizes, 1), widest(times, 3));
}

// The list of names that match what is typed into the file name closes on a
// click outside it, and Qt hands that click to the list, which swallows it:
// the button clicked would need a second click. Here the list closes before
// the click is delivered, and the click goes on to the dialog's window as if
// the list had not been open.
class ClickThroughCompletions : public QObject
{
public:
    ClickThroughCompletions(QFileDialog *dlg, QWidget *popup) : QObject(dlg), dlg_(dlg), popup_(popup)
    {
        // No late second press from Qt's own replay of such a click.
        popup->setAttribute(Qt::WA_NoMouseReplay);
        // The press may come to the list's window (which grabs the pointer)
        // or to the dialog's, before either hands it to a widget.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress || !o->isWindowType() || !popup_ || !popup_->isVisible())
            return false;
        const auto *press = static_cast<QMouseEvent *>(e);
        const QPointF global = press->globalPosition();
        if (popup_->rect().contains(popup_->mapFromGlobal(global.toPoint())))
            return false;
        popup_->hide();
        QWindow *dialog = dlg_->windowHandle();
        if (o == dialog)
            return false;
        if (dialog && dialog->geometry().contains(global.toPoint())) {
            const QPointF local = dialog->mapFromGlobal(global);
            QMouseEvent again(QEvent::MouseButtonPress, local, local, global, press->button(),
                              press->buttons(), press->modifiers(), press->pointingDevice());
            QCoreApplication::sendEvent(dialog, &again);
        }
        return true;
    }

private:
    QFileDialog *dlg_;
    QPointer<QWidget> popup_;
};

void clickThroughCompletions(QFileDialog &dlg, const QtDialogParts &parts)
{
    if (QCompleter *completer = parts.name ? parts.name->completer() : nullptr)
        new ClickThroughCompletions(&dlg, completer->popup());
}

// What the dialog adds to the name `path` ends in: "." and its default
// extension `suffix` when the name has no "." of its own, else nothing.
QString addedSuffix(const QString &path, const QString &suffix)
{
    if (suffix.isEmpty() || path.mid(path.lastIndexOf(u'/') + 1).contains(u'.'))
        return QString();
    return u'.' + suffix;
}

// What the user means by the text of the name box: one name, as typed. Qt's
// dialog reads a text with a double quote in it as several quoted names
// (`备份 "q".wbp` became q.wbp) and every other text as typed; here no
// character has a meaning of its own. A file of exactly the text typed, or
// of the text with the default extension `suffix` the dialog adds to it, is
// that file; else the spaces around the text are none of the name, nor are
// two quotes around it all (the way a path is copied to be pasted), and "~"
// or "~/" at its start is the home folder, as Qt reads it.
QString meantName(const QDir &folder, const QString &typed, const QString &suffix)
{
    if (typed.trimmed().isEmpty())
        return QString();
    const auto there = [&](const QString &name) {
        const QString path = folder.absoluteFilePath(name);
        const QString added = addedSuffix(path, suffix);
        return QFileInfo::exists(path) || (!added.isEmpty() && QFileInfo::exists(path + added));
    };
    if (there(typed))
        return typed;
    QString name = typed.trimmed();
    if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"') && name.count(u'"') == 2 &&
        !there(name))
        name = name.mid(1, name.size() - 2);
    if ((name == u"~" || name.startsWith(u"~/")) && !there(name))
        name = QDir::homePath() + name.mid(1);
    return name;
}

// The whole path of what the name box names, from the folder the dialog
// shows; empty for no name.
QString typedPath(const QFileDialog &dlg, const QLineEdit *name)
{
    const QString meant = name ? meantName(dlg.directory(), name->text(), dlg.defaultSuffix()) : QString();
    return meant.isEmpty() ? QString() : dlg.directory().absoluteFilePath(meant);
}

// The folder that the typed name names (a name shown, a relative or an
// absolute path); empty when the name is no folder's.
QString typedFolder(const QFileDialog &dlg, const QLineEdit *name)
{
    const QFileInfo folder(typedPath(dlg, name));
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

// Why `path` (the typed name `typed` read as a path, with `added` put after
// it: the dialog's default extension, or nothing) can be no file's name on
// this system; empty when it can be. A name is anything but "/" and the
// character 0, as many bytes as the file system takes (255 on most, with
// three for a Chinese character); a "/" is read as a path, which then has to
// lead through folders that are there.
QString whyNoFileName(const QString &typed, const QString &path, const QString &added)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    const QString name = path.mid(slash + 1);
    const QString quoted = quotedInMessage(typed.trimmed(), 40);
    if (!QFileInfo(folder).isDir()) {
        const QString where = QDir::toNativeSeparators(folder);
        return typed.contains(u'/')
                   ? QStringLiteral(
                         "“%1”不能用作文件名：文件名中不能有“/”，而作为路径，找不到其中的文件夹“%2”。")
                         .arg(quoted, where)
                   : QStringLiteral("找不到文件夹“%1”。").arg(where);
    }
    // What the system cannot keep of the name would be written otherwise.
    if (name.contains(QChar(0)) || QFile::decodeName(QFile::encodeName(name)) != name)
        return QStringLiteral("“%1”不能用作文件名：其中有文件名不能使用的字符。").arg(quoted);
    const long limit = pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    const qsizetype bytes = QFile::encodeName(name).size();
    const qsizetype most = limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
    if (bytes <= most)
        return QString();
    // The count is of the name as it would be written: the user who typed no
    // extension sees where the bytes beyond those typed come from.
    const QString counted = added.isEmpty()
                                ? QStringLiteral("“%1”有").arg(quoted)
                                : QStringLiteral("“%1”连同自动加上的扩展名“%2”有").arg(quoted, added);
    return QStringLiteral(
               "文件名太长：%1 %2 字节，这里的文件名最多 %3 字节（一个汉字占 3 字节）。请改短一些。")
        .arg(counted, QString::number(bytes), QString::number(most));
}

// The program's file dialog, centred over the window it belongs to.
//
// A file dialog answers the one file whose name is in its name box, read as
// meantName reads it; a name that can be no file's here, a file to open that
// is not there and, when asked, a file to replace are told over the dialog,
// which stays open with the name for the user to mend.
//
// Qt decides whether a typed name is a folder relative to the program's
// working folder, not the one the dialog shows: a folder's name typed with a
// default extension set became "name.ext" (not found, or a new file beside
// the folder), and greyed 打开. A name of a folder opens that folder, as a
// double-click on it does, and the caret stays in the name box for the name
// to be typed there.
class FileDialog : public CentredOverOwner<QFileDialog>
{
public:
    using CentredOverOwner::CentredOverOwner;

    // Asks before replacing an existing file (the save dialog's flag 2).
    bool confirmReplace = false;

    // The file chosen by its name (a whole path); empty when the dialog was
    // left otherwise.
    const QString &chosen() const { return chosen_; }

    void accept() override
    {
        QLineEdit *name = QtDialogParts(*this).name;
        // Asked for a folder, or with no name typed (a file taken in the list
        // while the box was emptied), the dialog answers as Qt's does.
        if (fileMode() == Directory || !name || name->text().isEmpty()) {
            QFileDialog::accept();
            return;
        }
        // Spaces alone name nothing (meantName): nothing is taken, as for an
        // empty box. Qt would take them for a name, or warn in words of its own.
        if (name->text().trimmed().isEmpty())
            return;
        if (const QString folder = typedFolder(*this, name); !folder.isEmpty()) {
            // Before the name goes: the button clicked goes grey with it and
            // would hand the focus on to 取消, which would become the default
            // button that Enter presses.
            name->setFocus(Qt::OtherFocusReason);
            setDirectory(folder);
            name->clear();
            // The names offered for what was typed are gone with it.
            if (QCompleter *completer = name->completer())
                completer->popup()->hide();
            return;
        }
        QString path = typedPath(*this, name);
        const QString added = addedSuffix(path, defaultSuffix());
        path += added;
        QString refusal = whyNoFileName(name->text(), path, added);
        const QFileInfo file(path);
        if (refusal.isEmpty() && acceptMode() == AcceptOpen && !file.exists())
            refusal = QStringLiteral("找不到文件“%1”。\n请检查文件名后再试。")
                          .arg(quotedInMessage(file.fileName(), 40));
        if (!refusal.isEmpty()) {
            MessageBox(windowTitle(), refusal, Icon::Exclamation);
            name->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (acceptMode() == AcceptSave && confirmReplace && file.exists() &&
            MessageBox(windowTitle(),
                       QStringLiteral("“%1”已存在。\n要替换它吗？").arg(quotedInMessage(file.fileName(), 40)),
                       Icon::Exclamation, Buttons::YesNo, 2) != 1) {
            name->setFocus(Qt::OtherFocusReason);
            return;
        }
        chosen_ = path;
        QDialog::accept();
    }

private:
    QString chosen_;
};

// Keeps 打开/保存 usable while the name box holds a name: accept() tells what
// is wrong with a name, where Qt greys the button for a folder's name with
// the default extension added, for a name it reads otherwise, or for one
// longer than it counts, without a word. Spaces alone are no name, which
// greys it, where Qt would save them as one. Qt sets the button as the name
// changes, and again as the list's current row or selection changes; this
// looks again after each, in whichever order the handlers of the name's
// change run: a grey the dialog sets after it comes as the button's
// EnabledChange, and one the dialog left as it was is met as the name
// changes. Made once the accept mode is set, which makes the button anew.
class TypedNamesEnable : public QObject
{
public:
    TypedNamesEnable(QLineEdit *name, QPushButton *button) : QObject(name), name_(name), button_(button)
    {
        connect(name, &QLineEdit::textChanged, this, &TypedNamesEnable::enableForName);
        button->installEventFilter(this);
        enableForName();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::EnabledChange)
            enableForName();
        return false;
    }

private:
    void enableForName()
    {
        if (!button_)
            return;
        const bool named = !name_->text().trimmed().isEmpty();
        if (named != button_->isEnabled() && (named || !name_->text().isEmpty()))
            button_->setEnabled(named);
    }

    QLineEdit *name_;
    QPointer<QPushButton> button_;
};

void enableTypedNames(QFileDialog &dlg, const QtDialogParts &parts)
{
    if (QPushButton *button = parts.acceptButton(dlg); parts.name && button)
        new TypedNamesEnable(parts.name, button);
}

// Tab takes the focus to the dialog's views (the places beside the files,
// the files), which mark nothing while no row of theirs is current, as in an
// empty folder or in the places before an arrow key: a dotted frame inside
// the view that has the focus shows where the keys go. Drawn over the view by
// a widget of its own, which takes neither the focus nor the mouse.
class ViewFocusFrame : public QWidget
{
public:
    explicit ViewFocusFrame(QFileDialog *dlg) : QWidget(dlg), dlg_(dlg)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        drawFocusMark(p, rect().adjusted(1, 1, -1, -1), palette().color(QPalette::WindowText));
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == view_ && e->type() == QEvent::Resize)
            setGeometry(view_->rect());
        return false;
    }

private:
    void follow(QWidget *now)
    {
        auto *view = qobject_cast<QAbstractItemView *>(now);
        if (view && view->window() != dlg_)
            view = nullptr;
        if (view_)
            view_->removeEventFilter(this);
        view_ = view;
        if (!view) {
            hide();
            return;
        }
        setParent(view);
        setGeometry(view->rect());
        view->installEventFilter(this);
        show();
        raise();
    }

    QFileDialog *dlg_;
    QPointer<QAbstractItemView> view_;
};

FileDialogAnswer showDialog(const FileDialogRequest &r)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {-1, QString()};
    // Made before the dialog, which uses it until it is gone.
    ChineseFileKinds kinds;
    // Owned by the window it opens over, which centres it; that window
    // going while the dialog is open takes the dialog with it, hence the
    // guard.
    const QPointer<FileDialog> dlg = new FileDialog(dialogOwner(), r.title);
    // Qt's own dialog, not the desktop's: it speaks the program's language
    // whatever the machine's desktop and locale are.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    const QtDialogParts parts(*dlg);
    dlg->setIconProvider(&kinds);
    dlg->setProxyModel(new LocalDetails(dlg)); // the dialog owns it
    const bool save = r.kind == FileDialogRequest::Kind::Save;
    const bool folder = r.kind == FileDialogRequest::Kind::Folder;
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save     ? QFileDialog::AnyFile
                     : folder ? QFileDialog::Directory
                              : QFileDialog::ExistingFile);
    dlg->setOption(QFileDialog::ShowDirsOnly, folder);
    // A name typed is asked about by the dialog's accept(); Qt asks only of
    // a file taken otherwise.
    if (save && !(r.flags & 2))
        dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty())
        dlg->setNameFilters(filters);
    if (!r.extension.isEmpty())
        dlg->setDefaultSuffix(r.extension);
    if (!r.initdir.isEmpty())
        dlg->setDirectory(toLocalPath(r.initdir));
    if (!r.pathname.isEmpty()) {
        QString proposed = r.pathname;
        proposed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        dlg->selectFile(proposed);
    }
    fitDetailColumns(*dlg, parts);
    clickThroughCompletions(*dlg, parts);
    if (!folder)
        enableTypedNames(*dlg, parts);
    new ViewFocusFrame(dlg); // the dialog, or the view it frames, owns it
    dlg->confirmReplace = save && (r.flags & 2);
    const bool accepted = dlg->exec() == QDialog::Accepted && dlg;
    const QStringList files = !accepted                 ? QStringList()
                              : dlg->chosen().isEmpty() ? dlg->selectedFiles()
                                                        : QStringList{dlg->chosen()};
    delete dlg;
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

QStringList missingFileDialogParts()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {QStringLiteral("QApplication")};
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    const QtDialogParts parts(dlg);
    QStringList missing;
    if (!parts.name)
        missing << QStringLiteral("QLineEdit fileNameEdit");
    else if (!parts.name->completer())
        missing << QStringLiteral("the completer of fileNameEdit");
    if (!parts.details)
        missing << QStringLiteral("QTreeView treeView");
    if (!parts.buttons)
        missing << QStringLiteral("QDialogButtonBox buttonBox");
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        dlg.setAcceptMode(mode);
        if (parts.buttons && !parts.acceptButton(dlg))
            missing << (mode == QFileDialog::AcceptOpen ? QStringLiteral("the Open button of buttonBox")
                                                        : QStringLiteral("the Save button of buttonBox"));
    }
    if (!parts.splitter || parts.splitter->count() != 2)
        missing << QStringLiteral("QSplitter splitter of two parts");
    dlg.setProxyModel(new LocalDetails(&dlg));
    if (!filesOf(dlg))
        missing << QStringLiteral("QFileSystemModel under the proxy model");
    return missing;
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

int GetFolder(const QString &title, QString &dirname)
{
    FileDialogRequest r{FileDialogRequest::Kind::Folder, title, QString(), QString(), QString(), dirname, 0};
    QString filename;
    return runDialog(r, dirname, filename);
}

void setFileDialogHandler(FileDialogHandler handler)
{
    fileDialogSlot() = std::move(handler);
}

FileDialogHandler fileDialogHandler()
{
    return fileDialogSlot();
}

} // namespace pb
