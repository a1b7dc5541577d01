#include "platform/win/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include <unistd.h>

#include "platform/runtime/HeldFile.h"
#include "platform/win/TestSeams.h"

namespace pb
{

namespace
{

constexpr int kPeerTimeoutMs = 3000;
constexpr quint32 kErrorAccessDenied = 5;

QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

// A name is the user's own, as on the system whose mutexes these stand for:
// in the user's runtime folder, or, without one, under a name of the user's
// in the temporary folder that every user shares, where another user's copy
// would otherwise hold it.
QString lockPath(const QString &name)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return QDir(xdg).filePath(safeName(name));
    return QDir(QDir::tempPath()).filePath(safeName(name) + QStringLiteral("-") + QString::number(::getuid()));
}

QString socketPath(const QString &name)
{
    return lockPath(name) + QStringLiteral(".sock");
}

// --- window handles of this process --------------------------------------

struct Windows {
    QHash<HWND, QPointer<QWidget>> local;
    QHash<HWND, QPair<QString, quint64>> remote; // handle -> (peer socket, peer's handle)
    HWND next = 0x1000;

    HWND handleFor(QWidget *w)
    {
        for (auto it = local.begin(); it != local.end(); ++it)
            if (it.value() == w)
                return it.key();
        const HWND h = next++;
        local.insert(h, w);
        return h;
    }
};

Windows &windows()
{
    static Windows w;
    return w;
}

HWND findLocal(const QString &title)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            return windows().handleFor(w);
    }
    return 0;
}

std::function<void(QWidget *)> &foregroundObserver()
{
    static std::function<void(QWidget *)> f;
    return f;
}

bool raiseLocal(HWND h)
{
    QWidget *w = windows().local.value(h);
    if (!w)
        return false;
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    if (foregroundObserver())
        foregroundObserver()(w);
    return true;
}

// --- the first copy answers later copies ----------------------------------

class WindowServer : public QObject
{
public:
    explicit WindowServer(const QString &path)
    {
        QLocalServer::removeServer(path); // we hold the lock: any socket left there is stale
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(path))
            return;
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = server_.nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, s, [s] { serve(s); });
                if (s->canReadLine())
                    serve(s);
            }
        });
    }

private:
    static void serve(QLocalSocket *s)
    {
        while (s->canReadLine()) {
            const QByteArray line = s->readLine().trimmed();
            const int sp = line.indexOf(' ');
            const QByteArray cmd = sp < 0 ? line : line.left(sp);
            const QByteArray arg = sp < 0 ? QByteArray() : line.mid(sp + 1);
            QByteArray answer = "0";
            if (cmd == "FIND")
                answer = QByteArray::number(findLocal(QUrl::fromPercentEncoding(arg)));
            else if (cmd == "RAISE")
                answer = raiseLocal(HWND(arg.toULongLong())) ? "1" : "0";
            s->write(answer + '\n');
            s->flush();
        }
    }

    QLocalServer server_;
};

// Asks the holder of a mutex one question; empty when it does not answer.
QByteArray askPeer(const QString &path, const QByteArray &request)
{
    QLocalSocket s;
    s.connectToServer(path);
    if (!s.waitForConnected(kPeerTimeoutMs))
        return {};
    s.write(request + '\n');
    if (!s.waitForBytesWritten(kPeerTimeoutMs))
        return {};
    while (!s.canReadLine()) {
        if (!s.waitForReadyRead(kPeerTimeoutMs))
            return {};
    }
    return s.readLine().trimmed();
}

// --- mutexes --------------------------------------------------------------

struct Mutex {
    QString name;
    std::unique_ptr<QLockFile> lock; // set in the process that holds it
    std::unique_ptr<WindowServer> server;
};

struct Mutexes {
    QHash<HANDLE, std::shared_ptr<Mutex>> byHandle;
    QStringList peers; // socket paths of mutexes that other processes hold
    HANDLE next = 1;
};

Mutexes &mutexes()
{
    static Mutexes m;
    return m;
}

thread_local quint32 t_lastError = ERROR_SUCCESS;

// A copy stopped (killed, the power cut) between making its lock file and
// writing its process into it leaves a file that names no process, which
// would hold the name for ever. A copy alive holds its lock file locked
// (flock) right after making it; one that nobody holds is left over.
bool leftEmptyByAStoppedCopy(const QString &path)
{
    qint64 pid = 0;
    QString host, app;
    return !QLockFile(path).getLockInfo(&pid, &host, &app) && holdIfFree(path).held();
}

} // namespace

HANDLE CreateMutexA(void *, bool, const QString &name)
{
    Mutexes &m = mutexes();
    // A second create of a name this process already holds answers "exists".
    for (const auto &mx : std::as_const(m.byHandle)) {
        if (mx->lock && mx->name == name) {
            const HANDLE h = m.next++;
            m.byHandle.insert(h, std::make_shared<Mutex>(Mutex{name, nullptr, nullptr}));
            t_lastError = ERROR_ALREADY_EXISTS;
            return h;
        }
    }
    auto lock = std::make_unique<QLockFile>(lockPath(name));
    lock->setStaleLockTime(0); // a lock is stale only when its process has gone
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() == QLockFile::LockFailedError && leftEmptyByAStoppedCopy(lockPath(name))) {
        lock->removeStaleLockFile();
        locked = lock->tryLock(0);
    }
    if (locked) {
        auto mx = std::make_shared<Mutex>();
        mx->name = name;
        mx->lock = std::move(lock);
        if (QCoreApplication::instance())
            mx->server = std::make_unique<WindowServer>(socketPath(name));
        const HANDLE h = m.next++;
        m.byHandle.insert(h, mx);
        t_lastError = ERROR_SUCCESS;
        return h;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        const HANDLE h = m.next++;
        m.byHandle.insert(h, std::make_shared<Mutex>(Mutex{name, nullptr, nullptr}));
        const QString peer = socketPath(name);
        if (!m.peers.contains(peer))
            m.peers << peer;
        t_lastError = ERROR_ALREADY_EXISTS;
        return h;
    }
    t_lastError = kErrorAccessDenied;
    return 0;
}

quint32 GetLastError()
{
    return t_lastError;
}

bool CloseHandle(HANDLE handle)
{
    Mutexes &m = mutexes();
    auto it = m.byHandle.find(handle);
    if (it == m.byHandle.end())
        return false;
    std::shared_ptr<Mutex> mx = it.value();
    m.byHandle.erase(it);
    if (mx->lock) {
        mx->server.reset();
        mx->lock->unlock();
    } else {
        m.peers.removeAll(socketPath(mx->name));
    }
    return true;
}

HWND FindWindowA(const char *, const QString &title)
{
    if (const HWND h = findLocal(title))
        return h;
    for (const QString &peer : mutexes().peers) {
        const QByteArray answer = askPeer(peer, "FIND " + QUrl::toPercentEncoding(title));
        const quint64 remote = answer.toULongLong();
        if (remote == 0)
            continue;
        Windows &w = windows();
        for (auto it = w.remote.begin(); it != w.remote.end(); ++it)
            if (it.value() == qMakePair(peer, remote))
                return it.key();
        const HWND h = w.next++;
        w.remote.insert(h, qMakePair(peer, remote));
        return h;
    }
    return 0;
}

bool SetForegroundWindow(HWND window)
{
    if (raiseLocal(window))
        return true;
    const auto remote = windows().remote.value(window);
    if (remote.first.isEmpty())
        return false;
    return askPeer(remote.first, "RAISE " + QByteArray::number(remote.second)) == "1";
}

void setForegroundObserver(std::function<void(QWidget *)> observer)
{
    foregroundObserver() = std::move(observer);
}

} // namespace pb
