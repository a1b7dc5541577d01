#pragma once

#include "export/util/n_cst_hash_long.h"
#include "export/writer/n_xls_format.h"
#include "export/writer/n_xls_subroutines_v97.h"
#include "export/writer/n_xls_worksheet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Workbook of the older writer family. What it does here is keep a register of
// XF indexes: one per distinct format key, handed out from 15 on. Its file,
// sheet, format-creation, code-page, palette and temporary-folder operations
// answer fixed results and change nothing.
class n_xls_workbook
{
public:
    n_xls_workbook();
    virtual ~n_xls_workbook();
    n_xls_workbook(const n_xls_workbook &) = delete;
    n_xls_workbook &operator=(const n_xls_workbook &) = delete;

    QString is_filename;
    int32_t il_formatindex = 0;
    int32_t il_worksheetindex = 0;
    int16_t ii_activesheet = 0;
    int16_t ii_firstsheet = 0;
    uint16_t ii_biff_version = 0x0500;
    // The last XF index handed out; the first registration hands out 15.
    uint16_t ii_xf_index = 14;
    std::vector<n_xls_worksheet *> invo_worksheets;
    // The registered formats, not owned: element n got the n-th index.
    std::vector<n_xls_format *> invo_formats;
    std::unique_ptr<n_cst_hash_long> invo_xfs;
    std::unique_ptr<n_xls_subroutines_v97> invo_sub;

    n_xls_format *of_add_format() { return nullptr; }
    n_xls_worksheet *of_add_worksheet() { return nullptr; }
    n_xls_worksheet *of_add_worksheet(const QByteArray &ab_worksheetname);
    n_xls_worksheet *of_add_worksheet(const QString &) { return nullptr; }
    n_xls_format *of_addformat() { return of_add_format(); }
    n_xls_worksheet *of_addworksheet() { return of_add_worksheet(); }
    n_xls_worksheet *of_addworksheet(const QByteArray &ab_worksheetname)
    {
        return of_add_worksheet(ab_worksheetname);
    }
    n_xls_worksheet *of_addworksheet(const QString &as_worksheetname)
    {
        return of_add_worksheet(as_worksheetname);
    }
    int16_t of_close() { return 0; }
    int16_t of_create(const QString &) { return 0; }
    // The ai_format-th registered format (from 1); null past the last and, as
    // no format has such a number, for numbers below 1.
    n_xls_format *of_get_format(int32_t ai_format) const;
    // The format's XF index without registering it: its own index when it has
    // one, else the register's for its key, else 15.
    int32_t of_get_xf(const n_xls_format &anvo_format) const;
    // Registers the format's key when new and answers the format's XF index.
    int32_t of_reg_format(n_xls_format &anvo_format);
    int16_t of_set_codepage(uint16_t) { return 0; }
    virtual int16_t of_set_custom_color(int16_t ai_index, int16_t ai_red, int16_t ai_green, int16_t ai_blue);
    int16_t of_set_palette_xl97() { return 0; }
    int16_t of_set_temp_dir(const QString &) { return 0; }
};
