/*
 * Exercises image lists and the loading of pictures from disk by reading pixels back from a
 * QImage. A picture becomes a bitmap handle, is copied into a list and is drawn from there through
 * a device context onto the image. One grey key colour runs through the tests: it has to arrive at
 * the list unchanged, or it would not be recognised as transparent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"

using namespace pb;

namespace
{

// The three bytes are equal, so the number is the same whichever of red and blue comes first.
const QColor keyColour(192, 192, 192); // 12632256

// A 16 x 16 picture: the transparent grey around a red 8 x 8 square.
QImage keyedPicture(int size = 16)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(keyColour);
    for (int y = size / 4; y < size * 3 / 4; ++y)
        for (int x = size / 4; x < size * 3 / 4; ++x)
            img.setPixelColor(x, y, QColor(255, 0, 0));
    return img;
}

struct Target {
    Target() : image(40, 40, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(QColor(0, 0, 255));
        dc = CreateImageDC(&image);
    }
    // The context paints on image, so it goes in the destructor body, before the members are
    // destroyed.
    ~Target() { DeleteDC(dc); }
    QImage image;
    HDC dc;
};

} // namespace

TEST(ImageList, MaskedPictureDrawsTransparentAndBlends)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4);
    HBITMAP bmp = CreateBitmapFromImage(keyedPicture());
    EXPECT_EQ(ImageList_AddMasked(list, bmp, 12632256), 0);
    EXPECT_EQ(ImageList_AddMasked(list, bmp, 12632256), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    // The list is drawn from after this point, so it must not depend on the caller's bitmap.
    DeleteObject(bmp);

    Target t;
    EXPECT_TRUE(ImageList_Draw(list, 0, t.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(t.image.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(t.image.pixelColor(1, 1), QColor(0, 0, 255)); // grey keyed out
    // Disabled look: 50 % of the picture, 50 % grey.
    EXPECT_TRUE(
        ImageList_DrawEx(list, 1, t.dc, 20, 20, 16, 16, CLR_NONE, 8421504, ILD_TRANSPARENT | ILD_BLEND50));
    // This is pixel (8, 8) of the picture drawn at (20, 20). Red 255 and grey 128 average to
    // 191.5, rounded to 192; green and blue give 128 / 2 = 64.
    EXPECT_EQ(t.image.pixelColor(28, 28), QColor(192, 64, 64));
    EXPECT_EQ(t.image.pixelColor(21, 21), QColor(0, 0, 255));
    // Two pictures have the indexes 0 and 1, so 2 is refused.
    EXPECT_FALSE(ImageList_Draw(list, 2, t.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
}

TEST(ImageList, WideBitmapIsCutIntoPieces)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 0, 4);
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(Qt::green);
    HBITMAP bmp = CreateBitmapFromImage(strip);
    // A 48 pixel strip gives 48 / 16 = 3 pictures, and the answer is the index of the first.
    EXPECT_EQ(ImageList_Add(list, bmp, 0), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    // Index -1 empties the whole list.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    DeleteObject(bmp);
    ImageList_Destroy(list);
}

TEST(ImageList, PicturesLoadByProgramNamesAndScale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("src")));
    ASSERT_TRUE(keyedPicture(24).save(dir.filePath(QStringLiteral("src/Add24.png"))));
    const QString old = QDir::currentPath();
    // The relative names below resolve against the current directory, which the whole process
    // shares, so the old one is put back at the end.
    QDir::setCurrent(dir.path());

    // The file on disk is src/Add24.png: both the backslash and the different case have to be
    // bridged.
    EXPECT_FALSE(resolvePicturePath(QStringLiteral("src\\add24.png")).isEmpty());
    EXPECT_TRUE(resolvePicturePath(QStringLiteral("src\\missing.png")).isEmpty());
    for (int size : {16, 24, 32, 36, 48}) {
        HBITMAP b =
            LoadImageW(0, QStringLiteral("src\\add24.png"), IMAGE_BITMAP, size, size, LR_LOADFROMFILE);
        ASSERT_NE(b, 0u) << size;
        EXPECT_EQ(ImageOfBitmap(b).size(), QSize(size, size));
        // Scaled by nearest pixel: the transparent colour stays exact.
        EXPECT_EQ(ImageOfBitmap(b).pixelColor(0, 0), keyColour);
        DeleteObject(b);
    }
    HIMAGELIST list = ImageList_Create(36, 36, ILC_COLOR32, 0, 4);
    EXPECT_EQ(ImageList_AddPicture(list, QStringLiteral("SRC\\ADD24.PNG"), 12632256), 0);
    EXPECT_EQ(ImageList_AddPicture(list, QStringLiteral("src\\nothing.png"), 12632256), -1);
    QImage stored = ImageList_GetImage(list, 0);
    EXPECT_EQ(stored.size(), QSize(36, 36));
    EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 0);
    // In the 24 pixel picture the red square covers 6 to 17. Stretched to 36 it covers 9 to 26, so
    // (18, 18) is red.
    EXPECT_EQ(stored.pixelColor(18, 18), QColor(255, 0, 0));
    ImageList_Destroy(list);
    EXPECT_EQ(LoadImageW(0, QStringLiteral("src\\missing.png"), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE), 0u);
    QDir::setCurrent(old);
}
