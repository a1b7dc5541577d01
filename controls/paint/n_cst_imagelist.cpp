/*
 * Keeps one set of pictures at four edge lengths and hands out the list handle for a requested
 * size. Adding a file loads it once per size, puts each result in its list and then releases the
 * loaded handles; the kind read from the file name steers all three stages. The lists live from
 * constructor to destructor.
 */
#include "controls/paint/n_cst_imagelist.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"

n_cst_imagelist::n_cst_imagelist()
{
    il_imagelistsmall = pb::ImageList_Create(small, small, ilc_color32, 0, 1024);
    il_imagelistmedium = pb::ImageList_Create(medium, medium, ilc_color32, 0, 1024);
    il_imagelistlarge = pb::ImageList_Create(large, large, ilc_color32, 0, 1024);
    il_imagelistxlarge = pb::ImageList_Create(xlarge, xlarge, ilc_color32, 0, 1024);
}

n_cst_imagelist::~n_cst_imagelist()
{
    pb::ImageList_Destroy(il_imagelistsmall);
    pb::ImageList_Destroy(il_imagelistmedium);
    pb::ImageList_Destroy(il_imagelistlarge);
    pb::ImageList_Destroy(il_imagelistxlarge);
}

qint32 n_cst_imagelist::imageKind(const QString &as_image)
{
    // Only the last three characters count, with no check for a dot: "A.ICO" is an icon, while
    // "photo.jpeg" yields "peg" and is loaded as a bitmap.
    const QString ext = as_image.right(3).toLower();
    if (ext == u"ico")
        return image_icon;
    if (ext == u"cur")
        return image_cursor;
    return image_bitmap;
}

int n_cst_imagelist::of_addimage(const QString &as_image)
{
    const qint32 kind = imageKind(as_image);
    // Both arrays must keep the same order, since index i pairs a list with its edge length.
    const quint32 lists[4] = {il_imagelistsmall, il_imagelistmedium, il_imagelistlarge, il_imagelistxlarge};
    const qint32 sizes[4] = {small, medium, large, xlarge};
    pb::HANDLE32 pictures[4];
    for (int i = 0; i < 4; ++i)
        pictures[i] =
            pb::LoadImageW(0, as_image, quint32(kind), sizes[i], sizes[i], quint32(lr_loadfromfile));
    for (int i = 0; i < 4; ++i) {
        // Index -1 makes ReplaceIcon append instead of overwriting an entry.
        if (kind == image_bitmap)
            pb::ImageList_Add(lists[i], pictures[i], 0);
        else
            pb::ImageList_ReplaceIcon(lists[i], -1, pictures[i]);
    }
    for (int i = 0; i < 4; ++i) {
        if (kind == image_icon)
            pb::DestroyIcon(pictures[i]);
        else if (kind == image_cursor)
            pb::DestroyCursor(pictures[i]);
        else
            pb::DeleteObject(pictures[i]);
    }
    return 1;
}

quint32 n_cst_imagelist::of_getimagelist(qint32 al_size) const
{
    switch (al_size) {
    case small:
        return il_imagelistsmall;
    case medium:
        return il_imagelistmedium;
    case large:
        return il_imagelistlarge;
    case xlarge:
        return il_imagelistxlarge;
    default:
        return 1;
    }
}
