/*
 * Keeps lists of same-sized pictures, together with the bitmaps and icons that feed them, behind
 * numeric handles, and draws them through a device context's painter. A picture comes from a file
 * or a bitmap handle, has its transparent colour cleared where one is given, is brought to the
 * list's size and is stored; drawing later works on a copy. Handles are looked up by kind, so an
 * unknown handle, or one of another kind, ends in an error value such as 0, -1 or false. File
 * names go through resolvePicturePath before anything is read.
 */
#include "platform/gdi/ImageList.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/win/SysColor.h"

namespace pb
{

using namespace gdi_detail;

namespace
{

ImageListObject *listOf(HIMAGELIST himl)
{
    return findAs<ImageListObject>(himl, Kind::ImageList);
}

BitmapObject *bitmapOf(HANDLE32 h)
{
    return findAs<BitmapObject>(h, Kind::Bitmap);
}

// Stretches to exactly cx by cy without keeping proportions: a 32x16 picture in a 16x16 list is
// squeezed to half its width.
QImage toListImage(const QImage &src, int cx, int cy)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    if (img.size() != QSize(cx, cy))
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

// Clears pixels of the key colour to transparent black. Callers must pass a 32-bit image, since
// each scan line is read as QRgb. The key is rebuilt channel by channel because COLORREF keeps red
// in the low byte and QRgb keeps blue there: key 0x0000FF becomes 0xFFFF0000. Only fully opaque
// pixels match.
void keyOut(QImage &img, COLORREF key)
{
    if (key == CLR_NONE)
        return;
    QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (k & 0xFFFFFF) && qAlpha(line[x]) == 255)
                line[x] = 0;
    }
}

int addPieces(ImageListObject *list, const QImage &whole, const QImage *mask, COLORREF key)
{
    if (whole.isNull())
        return -1;
    QImage img = whole.convertToFormat(QImage::Format_ARGB32);
    keyOut(img, key);
    // The mask is stretched to the picture's size first, so the two need not match; grey above 127
    // counts as white and clears the pixel.
    if (mask && !mask->isNull()) {
        QImage m = mask->scaled(img.size()).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(m.pixel(x, y)) > 127)
                    img.setPixel(x, y, 0);
    }
    int first = int(list->images.size());
    // Cutting starts at twice the list's width; anything narrower is squeezed whole into one
    // image. With cx 16, a width of 50 gives 3 pieces and drops the last 2 columns, while 24 gives
    // a single image. Height is never cut, only scaled.
    int pieces = img.width() >= 2 * list->cx && list->cx > 0 ? img.width() / list->cx : 1;
    for (int i = 0; i < pieces; ++i) {
        QImage piece = pieces == 1 ? img : img.copy(i * list->cx, 0, list->cx, img.height());
        list->images.push_back(toListImage(piece, list->cx, list->cy));
    }
    return first;
}

// Scales a loaded picture. Pictures without an alpha channel are scaled by
// nearest pixel so that their transparent colour stays exact at the edges.
QImage scaledPicture(const QImage &img, int cx, int cy)
{
    // A size of 0 or less keeps the picture's own in that direction alone: 16x16 loaded with cx 32
    // and cy 0 becomes 32x16.
    if (cx <= 0 && cy <= 0)
        return img;
    QSize target(cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height());
    if (target == img.size())
        return img;
    return img.scaled(target, Qt::IgnoreAspectRatio,
                      img.hasAlphaChannel() ? Qt::SmoothTransformation : Qt::FastTransformation);
}

QImage readPicture(const QString &path, int cx, int /*cy*/)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage best;
    int count = std::max(1, reader.imageCount());
    if (count > 1 && cx > 0) {
        // Icon files hold several sizes: take the one closest to the request.
        int bestDiff = INT_MAX;
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i))
                break;
            QImage candidate = reader.read();
            if (candidate.isNull())
                continue;
            // Only widths are compared, and the first of two equally close sizes wins: for a
            // request of 32, sizes 16 and 48 both differ by 16, so the earlier one is kept.
            int diff = std::abs(candidate.width() - cx);
            if (diff < bestDiff) {
                bestDiff = diff;
                best = candidate;
            }
        }
    }
    // Reached for single pictures, for a request without a width and when no size could be read; a
    // fresh reader starts again at the first image.
    if (best.isNull()) {
        QImageReader first(path);
        first.setDecideFormatFromContent(true);
        best = first.read();
    }
    return best;
}

// Finds `relative` under `root` matching each component without regard to case.
QString findNoCase(const QString &root, const QString &relative)
{
    QString current = root;
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QDir dir(current);
        QString exact = dir.filePath(part);
        // The exact spelling wins, which matters where a directory holds two names that differ
        // only in case.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QString match;
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = dir.filePath(e);
                break;
            }
        if (match.isEmpty())
            return QString();
        current = match;
    }
    return current;
}

} // namespace

QString resolvePicturePath(const QString &name)
{
    QString n = name.trimmed();
    n.replace(u'\\', u'/');
    if (n.isEmpty())
        return QString();
    // An absolute name is searched from its own root only and never falls back to the working
    // directory.
    if (n.startsWith(QLatin1String(":/")) || QDir::isAbsolutePath(n)) {
        if (QFileInfo::exists(n))
            return n;
        if (n.startsWith(QLatin1String(":/")))
            return findNoCase(QStringLiteral(":/"), n.mid(2));
        return findNoCase(QStringLiteral("/"), n.mid(1));
    }
    QString onDisk = findNoCase(QDir::currentPath(), n);
    // A folder of the same name does not count, so the search then goes on to the resources.
    if (!onDisk.isEmpty() && QFileInfo(onDisk).isFile())
        return onDisk;
    QString inResources = findNoCase(QStringLiteral(":/"), n);
    if (!inResources.isEmpty() && QFileInfo(inResources).isFile())
        return inResources;
    return QString();
}

HBITMAP CreateBitmapFromImage(const QImage &image)
{
    if (image.isNull())
        return 0;
    auto b = std::make_unique<BitmapObject>();
    b->image = image;
    return add(std::move(b));
}

QImage ImageOfBitmap(HANDLE32 bitmap)
{
    BitmapObject *b = bitmapOf(bitmap);
    return b ? b->image : QImage();
}

// The initial and grow counts are ignored, as the list grows with each image added.
HIMAGELIST ImageList_Create(int cx, int cy, quint32 flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return 0;
    auto l = std::make_unique<ImageListObject>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    return add(std::move(l));
}

bool ImageList_Destroy(HIMAGELIST himl)
{
    // The kind check comes first, so a bitmap's handle cannot be removed through this call.
    return listOf(himl) && remove(himl);
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask)
{
    ImageListObject *l = listOf(himl);
    BitmapObject *b = bitmapOf(image);
    if (!l || !b)
        return -1;
    // A mask handle that names no bitmap, 0 included, means no mask.
    BitmapObject *m = bitmapOf(mask);
    return addPieces(l, b->image, m ? &m->image : nullptr, CLR_NONE);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor)
{
    ImageListObject *l = listOf(himl);
    BitmapObject *b = bitmapOf(image);
    if (!l || !b)
        return -1;
    return addPieces(l, b->image, nullptr, maskColor & 0xFFFFFF);
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon)
{
    ImageListObject *l = listOf(himl);
    BitmapObject *b = bitmapOf(icon);
    // Index -1 passes as a request to append, while an index equal to the count is refused.
    if (!l || !b || i < -1 || i >= int(l->images.size()))
        return -1;
    QImage img = toListImage(b->image, l->cx, l->cy);
    if (i == -1) {
        l->images.push_back(img);
        return int(l->images.size()) - 1;
    }
    l->images[size_t(i)] = img;
    return i;
}

// Later images move down by one: once image 1 is removed, the former image 2 answers to index 1.
bool ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageListObject *l = listOf(himl);
    if (!l || i < -1 || i >= int(l->images.size()))
        return false;
    if (i == -1)
        l->images.clear();
    else
        l->images.erase(l->images.begin() + i);
    return true;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageListObject *l = listOf(himl);
    return l ? int(l->images.size()) : 0;
}

bool ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy)
{
    ImageListObject *l = listOf(himl);
    if (!l)
        return false;
    if (cx)
        *cx = l->cx;
    if (cy)
        *cy = l->cy;
    return true;
}

bool ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy)
{
    ImageListObject *l = listOf(himl);
    if (!l || cx <= 0 || cy <= 0)
        return false;
    l->cx = cx;
    l->cy = cy;
    // Stored images must match the list's size, so they go even when the new size equals the old
    // one.
    l->images.clear();
    return true;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF c)
{
    ImageListObject *l = listOf(himl);
    return l ? std::exchange(l->bkColor, c) : CLR_NONE;
}

namespace
{

bool drawImage(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
               quint32 style)
{
    ImageListObject *l = listOf(himl);
    DCObject *dc = dcOf(hdc);
    if (!l || !dc || i < 0 || i >= int(l->images.size()))
        return false;
    QImage img = l->images[size_t(i)];
    if (dx <= 0)
        dx = l->cx;
    if (dy <= 0)
        dy = l->cy;
    // Crops from the top left corner and never enlarges: dx 40 on a 16-pixel image still draws 16.
    // The copy also keeps the blending below away from the stored image.
    img = img.copy(0, 0, std::min(dx, img.width()), std::min(dy, img.height()));

    // One half wins when both blend bits are set.
    double f = (style & ILD_BLEND50) ? 0.5 : (style & ILD_BLEND25) ? 0.25 : 0.0;
    if (f > 0) {
        if (fg == CLR_DEFAULT)
            fg = pb::GetSysColor(COLOR_HIGHLIGHT);
        for (int yy = 0; yy < img.height(); ++yy) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(yy));
            for (int xx = 0; xx < img.width(); ++xx) {
                QRgb p = line[xx];
                if (qAlpha(p) == 0)
                    continue;
                // Without a blend colour only the alpha drops: 255 at one half becomes 127.
                if (fg == CLR_NONE) {
                    line[xx] = qRgba(qRed(p), qGreen(p), qBlue(p), int(qAlpha(p) * (1 - f)));
                } else {
                    // Weighted mean, rounded by the added 0.5: a channel of 100 mixed with 200 at
                    // 0.25 gives 125.5, cut to 125.
                    auto mix = [f](int a, int b) { return int(a * (1 - f) + b * f + 0.5); };
                    line[xx] = qRgba(mix(qRed(p), GetRValue(fg)), mix(qGreen(p), GetGValue(fg)),
                                     mix(qBlue(p), GetBValue(fg)), qAlpha(p));
                }
            }
        }
    }
    QPainter *p = dc->painter;
    // Brackets the composition mode and clip changes, so that restore() hands the painter back as
    // it was.
    p->save();
    applyClip(dc);
    // The list's colour must be put in before the CLR_NONE test, since the list itself may have no
    // background.
    if (bk == CLR_DEFAULT)
        bk = l->bkColor;
    if (!(style & ILD_TRANSPARENT) && bk != CLR_NONE)
        p->fillRect(QRect(x, y, img.width(), img.height()), color(bk));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), img);
    p->restore();
    return true;
}

} // namespace

bool ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, quint32 style)
{
    return drawImage(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

bool ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      quint32 style)
{
    return drawImage(himl, i, hdc, x, y, dx, dy, bk, fg, style);
}

HANDLE32 LoadImageW(quint32, const QString &name, quint32 type, int cx, int cy, quint32 flags)
{
    if (type > IMAGE_CURSOR)
        return 0;
    QString path = resolvePicturePath(name);
    if (path.isEmpty())
        return 0;
    // Fills in 32 only for sides left at 0, and only for icons and cursors; a bitmap keeps its own
    // size there.
    if ((flags & LR_DEFAULTSIZE) && type != IMAGE_BITMAP) {
        if (cx == 0)
            cx = 32;
        if (cy == 0)
            cy = 32;
    }
    QImage img = readPicture(path, cx, cy);
    if (img.isNull())
        return 0;
    auto b = std::make_unique<BitmapObject>();
    b->image = scaledPicture(img, cx, cy);
    // Recorded so that DestroyIcon can tell icons and cursors from plain bitmaps, which it refuses
    // to free.
    b->imageType = type;
    return add(std::move(b));
}

bool DestroyIcon(HICON icon)
{
    BitmapObject *b = bitmapOf(icon);
    return b && b->imageType != IMAGE_BITMAP && remove(icon);
}

bool DestroyCursor(HICON cursor)
{
    return DestroyIcon(cursor);
}

// Unlike ImageList_Add, this never cuts the picture: a wide strip is squeezed into a single image.
int ImageList_AddPicture(HIMAGELIST himl, const QString &file, COLORREF maskColor)
{
    ImageListObject *l = listOf(himl);
    if (!l)
        return -1;
    QString path = resolvePicturePath(file);
    if (path.isEmpty())
        return -1;
    QImage img = readPicture(path, l->cx, l->cy);
    if (img.isNull())
        return -1;
    // Key out the transparent colour before scaling, so smoothing never
    // blends it into the picture's edge.
    img = img.convertToFormat(QImage::Format_ARGB32);
    keyOut(img, maskColor == CLR_NONE ? CLR_NONE : (maskColor & 0xFFFFFF));
    l->images.push_back(toListImage(img, l->cx, l->cy));
    return int(l->images.size()) - 1;
}

QImage ImageList_GetImage(HIMAGELIST himl, int i)
{
    ImageListObject *l = listOf(himl);
    if (!l || i < 0 || i >= int(l->images.size()))
        return QImage();
    return l->images[size_t(i)];
}

} // namespace pb
