// Shows the online shop's main toolbar in a strip narrowed until the chevron
// appears, and saves a picture of it (not a test). Usage: toolbar_demo OUT.png
// The pictures are drawn here as simple placeholders in a scratch folder.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/runtime/Paths.h"

namespace
{

// Draws a 24x24 button picture, a rounded square with a one-letter mark on a grey ground, and
// saves it to path. The folder must already exist, since QImage::save does not create it.
void placeholder(const QString &path, QColor colour, const QString &mark)
{
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192)); // transparent in the strip
    QPainter p(&img);
    // Smoothed edges would blend the square into the grey, and those mixed pixels would no longer
    // equal the grey that the strip treats as transparent.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(2, 2, 19, 19, 4, 4);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 2, 20, 20), Qt::AlignCenter, mark);
    // Painting has to be finished before the image is written.
    p.end();
    img.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("toolbar_demo.png");
    // The folder and the pictures in it are deleted when main returns.
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("src"));
    const struct {
        const char *file;
        QColor colour;
        const char *mark;
    } pictures[] = {
        {"import24.png", QColor(40, 120, 200), "I"},  {"add24.png", QColor(40, 160, 60), "+"},
        {"edit24.png", QColor(220, 150, 30), "E"},    {"delete24.png", QColor(200, 40, 40), "x"},
        {"search24.png", QColor(90, 90, 200), "?"},   {"export24.png", QColor(30, 150, 150), "X"},
        {"refresh24.png", QColor(120, 60, 170), "R"},
    };
    for (const auto &p : pictures)
        placeholder(scratch.filePath(QStringLiteral("src/") + QLatin1String(p.file)), p.colour,
                    QLatin1String(p.mark));
    // The items below name their pictures relative to the scratch folder, so both the start
    // directory and the working directory are set before the first of_additem.
    pb::setStartDirectory(scratch.path());
    QDir::setCurrent(scratch.path());

    QWidget window;
    window.setWindowTitle(QStringLiteral("toolbar"));
    window.resize(900, 200);
    // The strip starts at 3000 units, wide enough to be narrowed step by step later. The window is
    // its parent and deletes it.
    auto *strip = new u_cst_toolbarstrip(&window, 3000, 104);
    strip->of_settheme(u_cst_toolbarstrip::classic);
    strip->of_addseparator();
    strip->of_additem(QStringLiteral("导入"), QStringLiteral("src\\import24.png"));
    strip->of_additem(QStringLiteral("新增"), QStringLiteral("src\\add24.png"));
    strip->of_additem(QStringLiteral("修改"), QStringLiteral("src\\edit24.png"));
    strip->of_additem(QStringLiteral("删除"), QStringLiteral("src\\delete24.png"));
    strip->of_addseparator();
    strip->of_additem(QStringLiteral("查询"), QStringLiteral("src\\search24.png"));
    strip->of_additem(QStringLiteral("导出"), QStringLiteral("src\\export24.png"));
    strip->of_additem(QStringLiteral("刷新"), QStringLiteral("src\\refresh24.png"));
    strip->of_addseparator();
    strip->of_setsize(24);
    strip->of_displayborder(true);
    strip->of_displaytext(true);
    strip->of_setstyle(1);
    window.show();
    app.processEvents();

    // Narrow the strip until a button overflows into the chevron.
    auto buttonHidden = [strip] {
        for (const toolbaritem &t : strip->uo_toolbarchevron->itoolbaritems)
            if (!t.separator)
                return true;
        return false;
    };
    int width = 3000;
    // Goes down in steps of 20 and stops at 200 even if nothing overflows, which is at most (3000
    // - 200) / 20 = 140 rounds.
    while (!buttonHidden() && width > 200) {
        width -= 20;
        strip->Resize(width, strip->Height());
        // buttonHidden reads the chevron's list, so the layout is worked out again before the next
        // test of the loop.
        strip->of_updatepoints();
    }
    // Hover the first item so that its highlight shows too.
    strip->il_index = 2;
    strip->of_updatepoints();
    strip->SetRedraw(true);
    app.processEvents();
    // The lower-case width and height are the widget's pixels, not the units passed to Resize. The
    // extra 20 leave a margin to the right and below.
    QImage shot = window.grab(QRect(0, 0, strip->width() + 20, strip->height() + 20)).toImage();
    // Fast scaling repeats pixels instead of smoothing them, so single pixels of the borders stay
    // sharp at three times the size.
    const QImage big = shot.scaled(shot.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation);
    big.save(out);
    QStringList hidden;
    // Unlike buttonHidden, this lists separators too, each as a dash, so the line printed shows
    // the chevron's full contents in order.
    for (const toolbaritem &t : strip->uo_toolbarchevron->itoolbaritems)
        hidden << (t.separator ? QStringLiteral("-") : t.text);
    qInfo("strip %d units wide; chevron offers: %s", width, qPrintable(hidden.join(QLatin1Char(' '))));
    return 0;
}
