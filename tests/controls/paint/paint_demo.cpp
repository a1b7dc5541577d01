// Paints every background style of each painter side by side into a PNG, with
// the separators and texts, so the looks can be checked by eye:
//   paint_demo [output.png]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>

#include "controls/listbar/n_cst_buttonlistbar_gradient.h"
#include "controls/listbar/n_cst_xplistbar_gradient.h"
#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "platform/gdi/Gdi.h"

namespace
{

// Swatch sizes are in pixels and are shared by the image painted into and the widget the painters
// are given.
constexpr int swatchW = 220;
constexpr int swatchH = 44;
constexpr int labelW = 200;

// The colours are packed with red in the lowest byte, so 221, 236, 254 becomes 0xFEECDD. The cast
// is there because the painters take signed 32-bit colours.
const qint32 background1 = qint32(pb::RGB(221, 236, 254));
const qint32 background2 = qint32(pb::RGB(129, 169, 226));
const qint32 border = qint32(pb::RGB(59, 97, 156));

// One line of the sheet. The callback gets the swatch's device context and the widget that stands
// in for the control, and runs only when the sheet is drawn, not when the row is added.
struct Row {
    QString label;
    std::function<void(pb::HDC, QWidget *)> paint;
};

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before a widget is created or text is drawn, so it comes
    // first.
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("paint_demo.png");

    // The painters are shared by the rows and keep the device context last set on them. Each
    // swatch has its own context, deleted after use, so each callback must call of_sethdc before
    // it paints.
    n_cst_toolbarstrip_gradient core;
    n_cst_buttonlistbar_gradient listbar;
    n_cst_xplistbar_gradient xp;

    QList<Row> rows;
    // The callbacks run after this loop has ended, so withBorder is captured by value; a reference
    // to it would dangle. The painters are captured by reference, which holds because they live
    // until main returns.
    for (bool withBorder : {false, true}) {
        const QString b = withBorder ? QStringLiteral(", border") : QString();
        rows << Row{QStringLiteral("xp, top to bottom") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_xpgradient(background1, background2, w, withBorder, border, true);
                    }};
        rows << Row{QStringLiteral("xp, left to right") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_xpgradient(background1, background2, w, withBorder, border, false);
                    }};
        rows << Row{QStringLiteral("vista embossed") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_vista1gradient(background1, background2, w, withBorder, border, true);
                    }};
        rows << Row{QStringLiteral("vista original") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_vista2gradient(background1, background2, w, withBorder, border, true);
                    }};
        rows << Row{QStringLiteral("vista glass") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_vista3gradient(background1, background2, w, withBorder, border, true);
                    }};
        rows << Row{QStringLiteral("custom") + b, [&, withBorder](pb::HDC dc, QWidget *w) {
                        core.of_sethdc(qint32(dc));
                        core.of_customgradient(background1, background2, w, withBorder, border, true);
                    }};
    }
    rows << Row{QStringLiteral("toolbar: lines and text"), [&](pb::HDC dc, QWidget *w) {
                    core.of_sethdc(qint32(dc));
                    // The background goes first because it covers the whole swatch; the separators
                    // and texts are then painted over it.
                    core.of_vista1gradient(background1, background2, w, true, border, true);
                    core.of_drawverticalline(60, 6, 60, 38, qint32(pb::RGB(106, 140, 203)));
                    core.of_drawhorizontalline(120, 22, 200, 22, qint32(pb::RGB(106, 140, 203)));
                    core.of_drawtext(w, QStringLiteral("新增"), 0, QStringLiteral("宋体"), 12, false, 0, 8,
                                     14, 50, 40, false, false, false, true);
                    core.of_drawtext(w, QStringLiteral("Bold"), 0, QStringLiteral("Tahoma"), 12, true, 0, 68,
                                     14, 50, 40, false, false, true, false);
                }};
    rows << Row{QStringLiteral("toolbar: vertical text"), [&](pb::HDC dc, QWidget *w) {
                    core.of_sethdc(qint32(dc));
                    core.of_xpgradient(background1, background2, w, true, border, false);
                    core.of_drawverticaltext(w, QStringLiteral("Abc"), 0, QStringLiteral("Tahoma"), 11, false,
                                             0, 0, 0, 0, 0, false, false, false, false);
                }};
    rows << Row{QStringLiteral("list bar (style 0), border"), [&](pb::HDC dc, QWidget *w) {
                    listbar.of_sethdc(qint32(dc));
                    listbar.of_verticalgradient(background1, background2, w, true, border, 0);
                    listbar.of_drawtext(w, QStringLiteral("销售管理 centred"), 0, QStringLiteral("tahoma"),
                                        11, true, 1, 0, 12, swatchW, 40, false, false, false, true);
                }};
    rows << Row{QStringLiteral("list bar scroll arrow"), [&](pb::HDC dc, QWidget *w) {
                    listbar.of_sethdc(qint32(dc));
                    // The start and end colours are equal, so this row shows one colour inside a
                    // border, not a blend.
                    listbar.of_verticalgradient(qint32(pb::RGB(169, 199, 240)),
                                                qint32(pb::RGB(169, 199, 240)), w, true,
                                                qint32(pb::RGB(127, 157, 185)), 0);
                }};
    rows << Row{QStringLiteral("xp painter: horizontal"), [&](pb::HDC dc, QWidget *w) {
                    xp.of_sethdc(qint32(dc));
                    xp.of_horizontalgradient(background1, background2, w, false);
                    // This painter's coordinates are not swatch pixels: 760 and 140 would lie
                    // outside an image of 220 by 44.
                    xp.of_drawcircle(600, 20, 760, 140, border, qint32(pb::RGB(255, 238, 194)));
                    xp.of_drawline(40, 80, 500, 80, border);
                }};
    rows << Row{QStringLiteral("xp painter: xp, border"), [&](pb::HDC dc, QWidget *w) {
                    xp.of_sethdc(qint32(dc));
                    xp.of_xpgradient(background1, background2, w, true, border);
                }};

    const int gap = 6;
    // The sheet has a gap above each row and one below the last. With 18 rows it is 200 + 220 + 12
    // = 432 pixels wide and 18 * 50 + 6 = 906 high.
    QImage sheet(labelW + swatchW + 2 * gap, int(rows.size()) * (swatchH + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter sp(&sheet);
    sp.setPen(Qt::black);
    // Never shown. It has the swatch's size, so a painter that measures its control fills the
    // image exactly.
    QWidget palette;
    palette.resize(swatchW, swatchH);
    int y = gap;
    for (const Row &row : rows) {
        QImage swatch(swatchW, swatchH, QImage::Format_ARGB32_Premultiplied);
        swatch.fill(QColor(255, 0, 255)); // magenta shows where nothing was painted
        pb::HDC dc = pb::CreateImageDC(&swatch);
        row.paint(dc, &palette);
        // The context paints into the swatch, so it is given up before the swatch is copied onto
        // the sheet.
        pb::DeleteDC(dc);
        sp.drawText(QRect(gap, y, labelW - gap, swatchH), Qt::AlignVCenter | Qt::AlignLeft, row.label);
        sp.drawImage(labelW, y, swatch);
        y += swatchH + gap;
    }
    // The painter is ended before the sheet is saved, so nothing is still drawing on the image
    // when it is written.
    sp.end();
    // A failed save, for example to a folder that does not exist, gives exit code 1.
    return sheet.save(out) ? 0 : 1;
}
