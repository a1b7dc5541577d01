/*
 * Checks how the image list service sorts file names into icon, cursor and bitmap, and that one
 * added picture lands in each of its four lists, scaled to that list's size. It also checks that
 * the lists end with the object that owns them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "controls/paint/n_cst_imagelist.h"
#include "platform/gdi/ImageList.h"

TEST(ImageListService, KindByLastThreeCharacters)
{
    struct Case {
        const char *name;
        qint32 kind;
    };
    // Case is ignored, and a name shorter than three characters, such as "ic", falls back to
    // bitmap.
    const Case cases[] = {{"a.ICO", n_cst_imagelist::image_icon},   {"b.Ico", n_cst_imagelist::image_icon},
                          {"c.cur", n_cst_imagelist::image_cursor}, {"d.bmp", n_cst_imagelist::image_bitmap},
                          {"e.png", n_cst_imagelist::image_bitmap}, {"ic", n_cst_imagelist::image_bitmap}};
    for (const Case &c : cases)
        EXPECT_EQ(n_cst_imagelist::imageKind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(ImageListService, AddsEachPictureToTheFourSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage pic(20, 20, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(dir.filePath(QStringLiteral("one.png"))));
    ASSERT_TRUE(pic.save(dir.filePath(QStringLiteral("two.ico")), "ICO"));
    pb::HIMAGELIST smallList = 0;
    {
        // The inner scope ends the object before the last check, while its handle is kept outside.
        n_cst_imagelist lists;
        // 20 is not one of the four sizes, and the answer is then 1, not a list.
        EXPECT_EQ(lists.of_getimagelist(20), 1u);
        EXPECT_EQ(lists.of_getimagelist(16), lists.il_imagelistsmall);
        EXPECT_EQ(lists.of_getimagelist(48), lists.il_imagelistxlarge);
        EXPECT_EQ(lists.of_addimage(dir.filePath(QStringLiteral("one.png"))), 1);
        EXPECT_EQ(lists.of_addimage(dir.filePath(QStringLiteral("two.ico"))), 1);
        EXPECT_EQ(lists.of_addimage(dir.filePath(QStringLiteral("one.png"))), 1);
        EXPECT_EQ(lists.of_addimage(dir.filePath(QStringLiteral("missing.png"))), 1); // not added, still 1
        for (qint32 size : {16, 24, 32, 48}) {
            pb::HIMAGELIST l = lists.of_getimagelist(size);
            // Four calls were made but the missing file added nothing, so each list holds 3, with
            // the repeated picture counted twice.
            EXPECT_EQ(pb::ImageList_GetImageCount(l), 3) << size;
            EXPECT_EQ(pb::ImageList_GetImage(l, 1).size(), QSize(size, size));
        }
        smallList = lists.il_imagelistsmall;
    }
    EXPECT_FALSE(pb::ImageList_Destroy(smallList)); // ended with the object
}
