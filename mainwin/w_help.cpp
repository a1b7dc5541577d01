#include "mainwin/w_help.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "mainwin/w_main.h"

namespace
{

QPointer<w_help> &theHelpWindow()
{
    static QPointer<w_help> w;
    return w;
}

// A resource path as a URL the browser resolves relative links against.
QUrl urlOf(const QString &page)
{
    if (page.startsWith(QLatin1String(":/")))
        return QUrl(QStringLiteral("qrc") + page);
    return QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
}

} // namespace

w_help::w_help(QObject *parent) : pb::Window(nullptr, parent)
{
    setClassName(QStringLiteral("w_help"));
    setWindowType(WindowType::Popup);
    setTitle(QStringLiteral("帮助"));
    setCenter(true);
    browser_ = new QTextBrowser(clientWidget());
    browser_->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(clientWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Most of the screen, as a guide is read beside the program.
    QSize size(900, 650);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    widget()->resize(size);
    theHelpWindow() = this;
}

w_help::~w_help()
{
    if (theHelpWindow() == this)
        theHelpWindow() = nullptr;
}

w_help *w_help::instance()
{
    return theHelpWindow();
}

QString w_help::page() const
{
    const QUrl url = browser_->source();
    if (url.scheme() == u"qrc")
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

bool w_help::showPage(const QString &page)
{
    if (page.isEmpty() || !QFileInfo(page).isFile())
        return false;
    w_help *w = theHelpWindow();
    if (!w) {
        // It lives as long as the main window; without one, until it closes.
        w = new w_help(w_main::instance());
        if (!w->parent())
            connect(w, &pb::Window::closed, w, &QObject::deleteLater);
    }
    w->browser_->setSource(urlOf(page));
    return pb::Open(w) == 1;
}
