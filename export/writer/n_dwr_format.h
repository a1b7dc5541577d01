#pragma once

#include <QString>

#include <cstdint>

// The export's handle on one cell format of the workbook library. Only a
// workbook makes one (n_dwr_workbook::of_createformat); users set its
// properties through the library functions below, passing `handle` first, and
// register it with the workbook, which answers the index cells take.
//
// Shared by reference (std::shared_ptr): the library's format is released when
// the last holder lets go, which may be after its workbook is gone.
class n_dwr_format
{
public:
    n_dwr_format() = default;
    virtual ~n_dwr_format();
    n_dwr_format(const n_dwr_format &) = delete;
    n_dwr_format &operator=(const n_dwr_format &) = delete;

    uint32_t handle = 0;

    // The library's format functions.
    virtual void setnumformat(uint32_t f, const QString &as_format);
    virtual void setfontname(uint32_t f, const QString &as_font);
    virtual void setfontsize(uint32_t f, int32_t value);
    virtual void setfontitalic(uint32_t f, int32_t value);
    virtual void setfontunderline(uint32_t f, int32_t value);
    virtual void setfontweight(uint32_t f, int32_t value);
    virtual void sethalign(uint32_t f, int32_t value);
    virtual void setvalign(uint32_t f, int32_t value);
    virtual void settextalign(uint32_t f, const QString &value);
    virtual void setwrap(uint32_t f, int32_t value);
    virtual void setfgcolor(uint32_t f, uint32_t value);
    virtual void setbgcolor(uint32_t f, uint32_t value);
    virtual void setborderstyle(uint32_t f, int32_t value);
    virtual void setfontfamily(uint32_t f, int32_t value);
    virtual void setfontcharset(uint32_t f, int32_t value);
    virtual void setfontshadow(uint32_t f, int32_t value);
    virtual void setfontoutline(uint32_t f, int32_t value);
    virtual void setrotation(uint32_t f, int32_t value);
    virtual void destroyformat(uint32_t f);
    virtual void setlocked(uint32_t f, int32_t value);

    // An alignment word as the codes of sethalign/setvalign: left 0, right 1,
    // center 2, justify(ied) 3, top 0, bottom 2, middle/vcenter 1; anything
    // else 0. Case does not matter.
    int32_t of_str2alignment(const QString &as_alignment) const;
};
