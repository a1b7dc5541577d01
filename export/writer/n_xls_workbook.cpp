/*
 * Numbers formats by key and looks them up again. of_reg_format fills the list and the key table
 * together; of_get_format and of_get_xf only read them.
 */
#include "export/writer/n_xls_workbook.h"

n_xls_workbook::n_xls_workbook()
    : invo_xfs(std::make_unique<n_cst_hash_long>()), invo_sub(std::make_unique<n_xls_subroutines_v97>())
{
}

n_xls_workbook::~n_xls_workbook() = default;

n_xls_worksheet *n_xls_workbook::of_add_worksheet(const QByteArray &ab_worksheetname)
{
    const QByteArray ansi = invo_sub->to_ansi(ab_worksheetname);
    return of_add_worksheet(n_cst_unicode::textFromBlob(invo_sub->to_unicode(ansi)));
}

n_xls_format *n_xls_workbook::of_get_format(int32_t ai_format) const
{
    // of_reg_format raises il_formatindex with each entry it appends, so this check also bounds
    // the vector index; format 1 is element 0.
    if (ai_format < 1 || ai_format > il_formatindex)
        return nullptr;
    return invo_formats[size_t(ai_format - 1)];
}

int32_t n_xls_workbook::of_get_xf(const n_xls_format &anvo_format) const
{
    if (anvo_format.ii_xf_index > 0)
        return anvo_format.ii_xf_index;
    const QString key = anvo_format.of_get_format_key();
    if (invo_xfs->of_key_exists(key))
        return invo_xfs->of_get_value(key).value_or(15);
    return 15;
}

// In a fresh workbook the first new key moves ii_xf_index from 14 to 15, the next to 16. A second
// format with a known key gets the stored index back but is neither appended nor marked: its own
// ii_xf_index stays 0.
int32_t n_xls_workbook::of_reg_format(n_xls_format &anvo_format)
{
    if (anvo_format.ii_xf_index > 0)
        return anvo_format.ii_xf_index;
    const QString key = anvo_format.of_get_format_key();
    if (invo_xfs->of_key_exists(key))
        return invo_xfs->of_get_value(key).value_or(15);
    ++ii_xf_index;
    ++il_formatindex;
    invo_formats.push_back(&anvo_format);
    invo_xfs->of_set_value(key, ii_xf_index);
    anvo_format.ii_xf_index = int16_t(ii_xf_index);
    return ii_xf_index;
}

int16_t n_xls_workbook::of_set_custom_color(int16_t, int16_t, int16_t, int16_t)
{
    return 0;
}
