// Shows the button list bar as the main window sets it up (six modules with
// 36-pixel pictures, classic theme, the first module selected, the pointer
// resting on the third) and saves a screenshot, so the look can be checked by eye:
//   listbar_demo [output.png]
// The module pictures are generated into a temporary folder (plain coloured
// placeholders), which becomes the working directory while the demo runs.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "platform/runtime/Units.h"

namespace
{

void writePicture(const QString &folder, const QString &name, QColor colour)
{
    QImage img(36, 36, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192)); // the transparent colour
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRect(3, 3, 30, 30), 6, 6);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(12, 12, 12, 12));
    p.end();
    img.save(folder + QStringLiteral("/src/") + name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = QDir::current().absoluteFilePath(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                                                  : QStringLiteral("listbar_demo.png"));

    QTemporaryDir pictures;
    QDir(pictures.path()).mkpath(QStringLiteral("src"));
    const struct {
        const char *caption;
        const char *file;
        QColor colour;
    } modules[] = {
        {"销售记录", "Hand_32.png", QColor(220, 80, 60)},
        {"进货记录", "buy32.png", QColor(60, 120, 220)},
        {"库存余量", "stock.png", QColor(60, 170, 90)},
        {"利润分析", "money.png", QColor(230, 170, 30)},
        {"销售图表", "analyse.png", QColor(150, 80, 200)},
        {"客户资料", "company_32.png", QColor(40, 160, 170)},
    };
    for (const auto &m : modules)
        writePicture(pictures.path(), QString::fromLatin1(m.file), m.colour);
    QDir::setCurrent(pictures.path());

    QWidget window;
    window.setWindowTitle(QStringLiteral("listbar demo"));
    auto *bar = new u_cst_buttonlistbar(&window, 617, 1476);
    window.resize(bar->size());
    bar->of_setsize(36);
    bar->of_settheme(16184306);
    for (const auto &m : modules)
        bar->of_additem(QString::fromUtf8(m.caption), QStringLiteral("src\\") + QString::fromLatin1(m.file));
    bar->of_selectbutton(QStringLiteral("销售记录"));
    window.show();

    QTimer::singleShot(200, [&] {
        // The pointer comes onto the bar and rests on the third module.
        bar->repaint(); // lays the buttons out
        const QList<point> &o = bar->ist_buttons[2].ast_point;
        const int x = bar->Width() / 2;
        const int y = pb::yPixelsToUnits((o[0].py + o[3].py) / 2);
        bar->mousemove(0, x, y);
        bar->mousemove(0, x, y);
        bar->repaint();
        bar->grab().save(out);
        bar->of_releasemouse();
        app.quit();
    });
    return app.exec();
}
