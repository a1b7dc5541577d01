#include "tests/support/Wait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>
#include <cstdlib>

namespace tallyra::test
{

::testing::AssertionResult waitFor(const std::function<bool()> &done, int ms, const std::string &what)
{
    if (QTest::qWaitFor(done, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for " << what << " in vain";
}

namespace
{
void closeEveryWindow()
{
    QList<QPointer<QWidget>> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    for (const QPointer<QWidget> &w : shown) {
        if (!w || !w->isVisible())
            continue;
        if (auto *d = qobject_cast<QDialog *>(w.data()))
            d->reject();
        else
            w->close();
    }
}
} // namespace

Deadline::Deadline(int ms, std::string what, std::function<void()> release)
{
    timer_.setSingleShot(true);
    QObject::connect(
        &timer_, &QTimer::timeout, [this, ms, what = std::move(what), release = std::move(release)] {
            if (passed_) {
                // Nothing ended the loop: the program ends rather than hang.
                std::fprintf(stderr,
                             "still waiting for %s after %d ms, and the wait did not end when released\n",
                             what.c_str(), ms + kGrace);
                std::abort();
            }
            passed_ = true;
            ADD_FAILURE() << "still waiting for " << what << " after " << ms << " ms";
            timer_.start(kGrace);
            if (release)
                release();
            else
                closeEveryWindow();
        });
    timer_.start(ms);
}

} // namespace tallyra::test
