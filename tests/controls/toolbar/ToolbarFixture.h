#pragma once

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"

// A shown host window with one strip of a given size (layout units), at 96
// dpi so that units and pixels convert the same way everywhere; small
// generated pictures; and the texts the strip reported as clicks.
class ToolbarFixture
{
public:
    explicit ToolbarFixture(int widthUnits = 498, int heightUnits = 104)
    {
        pb::setLogicalDpiForTesting(96);
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        strip = new u_cst_toolbarstrip(host.get(), widthUnits, heightUnits);
        strip->of_settheme(u_cst_toolbarstrip::classic);
        strip->events().setEvent(QStringLiteral("ue_buttonclicked"), [this](const pb::EventArgs &args) {
            clicks.append(args.value(0).toString());
            return 0L;
        });
        host->show();
        QCoreApplication::processEvents();
    }
    ~ToolbarFixture() { pb::setLogicalDpiForTesting(0); }

    // A 16x16 (or given size) picture: red, its top-left pixel in the transparent grey.
    QString picture(const QString &name, int size = 16, QColor colour = Qt::red)
    {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(colour);
        img.setPixelColor(0, 0, QColor(192, 192, 192));
        const QString path = dir.filePath(name);
        img.save(path);
        return path;
    }

    // Synthetic mouse events at pixel positions of the strip.
    void move(int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        send(QEvent::MouseMove, x, y, Qt::NoButton, buttons);
    }
    void press(int x, int y) { send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
    void release(int x, int y) { send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(x, y);
        QMouseEvent ev(type, local, strip->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &ev);
    }

    // The strip as it paints now.
    QImage shot() const { return strip->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    const toolbaritem &item(int i) const { return strip->toolbaritemsleft.at(i - 1); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> host;
    u_cst_toolbarstrip *strip = nullptr;
    QStringList clicks;
};

inline QColor rgbOf(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
