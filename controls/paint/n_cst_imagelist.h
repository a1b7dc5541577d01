#pragma once

#include <QString>

#include "platform/gdi/GdiTypes.h"

// Four image lists, 16, 24, 32 and 48 pixels square; a picture file is added
// to all four at once, so a picture has the same position in every list.
// The lists belong to the object and end with it.
class n_cst_imagelist
{
public:
    static constexpr qint32 small = 16;
    static constexpr qint32 medium = 24;
    static constexpr qint32 large = 32;
    static constexpr qint32 xlarge = 48;
    static constexpr qint32 image_bitmap = 0;
    static constexpr qint32 image_icon = 1;
    static constexpr qint32 image_cursor = 2;
    static constexpr qint32 lr_loadfromfile = 16;
    static constexpr qint32 ilc_color32 = 32;

    n_cst_imagelist();
    ~n_cst_imagelist();
    n_cst_imagelist(const n_cst_imagelist &) = delete;
    n_cst_imagelist &operator=(const n_cst_imagelist &) = delete;

    quint32 il_imagelistsmall = 0;
    quint32 il_imagelistmedium = 0;
    quint32 il_imagelistlarge = 0;
    quint32 il_imagelistxlarge = 0;

    // Loads the file at the four sizes and adds each picture to its list; answers 1.
    int of_addimage(const QString &as_image);
    // The list of that size (16, 24, 32, 48); 1 for any other size.
    quint32 of_getimagelist(qint32 al_size) const;
    // The picture kind a file name stands for (by its last three characters).
    static qint32 imageKind(const QString &as_image);
};
