#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace tallyra::test
{

// Watches the export's progress window ("Save as Excel") from the outside, as
// the user sees it: how often it showed, how often its bar was painted and
// the last value painted. With `cancelOnShow` it clicks Cancel as soon as the
// work lets the first events through, as a user who changed their mind.
class ProgressWatch : public QObject
{
public:
    explicit ProgressWatch(bool cancelOnShow = false) : cancelOnShow_(cancelOnShow)
    {
        qApp->installEventFilter(this);
    }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;
    int barPaints = 0;
    int lastPaintedValue = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window()->windowTitle() != QStringLiteral("Save as Excel"))
            return false;
        if (event->type() == QEvent::Show && widget->isWindow()) {
            ++shown;
            if (cancelOnShow_) {
                // Queued behind the work the window starts as it opens, so the
                // click lands while the rows are being written.
                QWidget *window = widget;
                QTimer::singleShot(0, window, [window] {
                    for (QPushButton *b : window->findChildren<QPushButton *>())
                        if (b->text() == QStringLiteral("Cancel"))
                            b->click();
                });
            }
        }
        if (event->type() == QEvent::Paint) {
            if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
                ++barPaints;
                lastPaintedValue = bar->value();
            }
        }
        return false;
    }

private:
    bool cancelOnShow_;
};

} // namespace tallyra::test
