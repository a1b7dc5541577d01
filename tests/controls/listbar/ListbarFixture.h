#pragma once

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"

// Helpers of the list-bar tests: a bar the size of the main window's, pixel and
// unit conversions, caption metrics measured independently of the bar, and a
// folder of generated pictures made the working directory while it lives.
namespace listbar_test
{

constexpr int barWidthUnits = 617;
constexpr int barHeightUnits = 1476;

inline int xu(int px)
{
    return pb::xPixelsToUnits(px);
}
inline int yu(int px)
{
    return pb::yPixelsToUnits(px);
}

// Height of one line of `text` in the caption font (tahoma, 11 pixels).
inline int captionLineHeight()
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    pb::HDC dc = pb::CreateImageDC(&img);
    pb::LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    lf.lfFaceName = QStringLiteral("tahoma");
    pb::HFONT f = pb::CreateFontIndirectW(lf);
    pb::HGDIOBJ old = pb::SelectObject(dc, f);
    pb::SIZE sz;
    pb::GetTextExtentPoint32W(dc, QStringLiteral("Mg"), -1, &sz);
    pb::SelectObject(dc, old);
    pb::DeleteObject(f);
    pb::DeleteDC(dc);
    return sz.cy;
}

// One-line width of `text` in the label font (Tahoma, 10 points at 96 dpi).
inline int labelTextWidth(const QString &text)
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    pb::HDC dc = pb::CreateImageDC(&img);
    pb::LOGFONTW lf;
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfFaceName = QStringLiteral("Tahoma");
    pb::HFONT f = pb::CreateFontIndirectW(lf);
    pb::HGDIOBJ old = pb::SelectObject(dc, f);
    pb::SIZE sz;
    pb::GetTextExtentPoint32W(dc, text, int(text.size()), &sz);
    pb::SelectObject(dc, old);
    pb::DeleteObject(f);
    pb::DeleteDC(dc);
    return sz.cx;
}

// Fixes the dpi at 96 for the test's life, so units and pixels have known ratios.
struct Dpi96 {
    Dpi96() { pb::setLogicalDpiForTesting(96); }
    ~Dpi96() { pb::setLogicalDpiForTesting(0); }
};

// Pictures "src\<name>.png", each a square of one colour with a border in the
// transparent colour (192, 192, 192); the folder is the working directory
// while the object lives.
class PictureFolder
{
public:
    PictureFolder() : previous_(QDir::currentPath())
    {
        QDir(dir_.path()).mkpath(QStringLiteral("src"));
        QDir::setCurrent(dir_.path());
    }
    ~PictureFolder() { QDir::setCurrent(previous_); }
    QString add(const QString &name, QColor color, int size = 48)
    {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(QColor(192, 192, 192));
        for (int y = size / 8; y < size - size / 8; ++y)
            for (int x = size / 8; x < size - size / 8; ++x)
                img.setPixelColor(x, y, color);
        img.save(dir_.path() + QStringLiteral("/src/") + name + QStringLiteral(".png"));
        return QStringLiteral("src\\") + name + QStringLiteral(".png");
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The bar drawn as the screen would show it.
inline QImage rendered(QWidget &w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::magenta);
    w.render(&img);
    return img;
}

} // namespace listbar_test
