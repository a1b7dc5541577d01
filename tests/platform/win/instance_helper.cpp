// A first copy for the single-instance tests: takes the named mutex given as the
// first argument, shows a window titled as the second, prints "ready", reports
// each request to bring the window to the front, and ends on "quit" or at the
// end of its input.
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

#include "platform/win/SingleInstance.h"
#include "platform/win/TestSeams.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 64;
    const pb::HANDLE h = pb::CreateMutexA(nullptr, false, QString::fromUtf8(argv[1]));
    if (!h || pb::GetLastError() == pb::ERROR_ALREADY_EXISTS) {
        std::printf("exists\n");
        std::fflush(stdout);
        return 2;
    }
    QWidget w;
    w.setWindowTitle(QString::fromUtf8(argv[2]));
    w.show();
    pb::setForegroundObserver([](QWidget *raised) {
        std::printf("raised %s\n", raised->windowTitle().toUtf8().constData());
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        if (n <= 0 || QByteArray(buf, int(n)).contains("quit"))
            app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    pb::CloseHandle(h);
    return rc;
}
