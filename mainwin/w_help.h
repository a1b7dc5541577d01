#pragma once

#include <QString>

#include "platform/runtime/Window.h"

class QTextBrowser;

// The program's own help window: the HTML user guide (pages in the shop's
// help/ folder, or the ones compiled into the program) in a text browser, so
// help needs no web browser. One window for the run; asking for another page
// brings it to the front on that page. Links to other sites go to the
// desktop's browser.
class w_help : public pb::Window
{
    Q_OBJECT
public:
    explicit w_help(QObject *parent = nullptr);
    ~w_help() override;

    // Shows `page` (a file path or a ":/help/..." resource) in the help
    // window, opening it when needed; false when the page cannot be read.
    static bool showPage(const QString &page);
    // The help window while it exists, or null.
    static w_help *instance();

    QTextBrowser *browser() const { return browser_; }
    // The page shown (a file path or resource path).
    QString page() const;

private:
    QTextBrowser *browser_ = nullptr;
};
