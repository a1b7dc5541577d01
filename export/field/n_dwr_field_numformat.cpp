// Workbook number formats from the DataWindow's display formats, with the
// regional forms of the named formats.
#include "export/field/n_dwr_field.h"

#include "export/format/n_dwr_string.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_xls_format.h"
#include "platform/runtime/DisplayFormat.h"

namespace
{

// A regional form as a workbook format: runs of characters beyond ASCII (年,
// ¥, ...) have no meaning there and are quoted as the literal text they are.
QString workbookForm(const QString &form)
{
    QString out;
    bool quoted = false;
    for (const QChar c : form) {
        const bool wide = c.unicode() > 0x7f;
        if (wide != quoted) {
            out += QLatin1Char('"');
            quoted = wide;
        }
        out += c;
    }
    if (quoted)
        out += QLatin1Char('"');
    return out;
}

} // namespace

// The money format the list shows "[currency]" with: the run time's regional
// settings, not the machine's locale, so the cell looks as the list does.
QString n_dwr_field::of_get_system_currency_format()
{
    return workbookForm(pb::regionalFormats().currency);
}

QString n_dwr_field::of_descr_numformat()
{
    QString value;
    if (of_check_property(QStringLiteral("Format"), ib_format_expr, is_format_expr, value) == 1)
        return value;
    return QString(QLatin1String(""));
}

bool n_dwr_field::evaluateNumFormat(int32_t al_row, QString &format)
{
    if (!evaluateRow(is_format_expr, al_row, format))
        return false;
    format = format.trimmed();
    if (format.isEmpty())
        format = QStringLiteral("[General]");
    of_change_format(format, is_coltype);
    return true;
}

int16_t n_dwr_field::of_eval_numformat(int32_t al_row)
{
    QString format;
    if (!inv_format || !evaluateNumFormat(al_row, format))
        return -1;
    inv_format->setnumformat(inv_format->handle, format);
    return 1;
}

int16_t n_dwr_field::of_eval_numformat(n_xls_format &anvo_format, int32_t al_row)
{
    QString format;
    if (!evaluateNumFormat(al_row, format))
        return -1;
    anvo_format.of_set_num_format(format);
    return 1;
}

QString n_dwr_field::of_change_format(QString &as_format, const QString &as_type)
{
    n_dwr_string lnv_string;
    auto replace = [&](const QString &s, const QString &o, const QString &n) {
        return lnv_string.of_globalreplace(s, o, n).value_or(QString());
    };
    if (!ib_system_format_cached) {
        // The forms the list itself shows the bracketed names with.
        const pb::RegionalFormats &forms = pb::regionalFormats();
        is_system_shortdate_format = workbookForm(forms.shortDate);
        is_system_longdate_format = workbookForm(forms.longDate);
        is_system_time_format = workbookForm(forms.time);
        is_system_time_format = replace(is_system_time_format, QStringLiteral("tt"), QStringLiteral("AM/PM"));
        is_system_date_format = is_system_shortdate_format;
        is_system_currency_format = of_get_system_currency_format();
        is_system_currency_format_parts.clear();
        lnv_string.of_parsetoarray(is_system_currency_format, QStringLiteral(";"),
                                   is_system_currency_format_parts);
        while (is_system_currency_format_parts.size() < 3)
            is_system_currency_format_parts.append(is_system_currency_format_parts.value(0));
        ib_system_format_cached = true;
    }
    if (as_format.isNull()) {
        if (ii_colsize > 255 || (ii_dwo_type == dt_compute && as_type == QLatin1String("s")))
            as_format =
                ib_use_general_for_large_cols ? QStringLiteral("General") : QString(QLatin1String(""));
        return as_format;
    }
    QString format = as_format.toLower();
    // A text picture has no workbook form: the cell shows the value as it is.
    if (format.contains(QLatin1Char('@')))
        format = QStringLiteral("[general]");

    // Sections as the run time's format engine cuts them: a ";" inside quotes
    // or brackets stays in its section.
    QStringList sections;
    if (!format.trimmed().isEmpty()) {
        if (format.trimmed() == QLatin1String("[currency]")) {
            sections << format;
        } else {
            const auto parsed = pb::ParsedFormat::of(format);
            for (const pb::FormatSection &section : parsed->sections())
                sections << section.source;
            // A ";" at the end adds no section.
            if (sections.size() > 1 && sections.last().isEmpty())
                sections.removeLast();
        }
    }
    if (!sections.isEmpty()) {
        const int keep = as_type == QLatin1String("n") ? 3 : 1;
        while (sections.size() > keep)
            sections.removeLast();
        for (int i = 0; i < sections.size(); ++i) {
            sections[i] = replace(sections[i], QStringLiteral("'"), QStringLiteral("\""));
            sections[i] =
                replace(sections[i], QStringLiteral("[currency]"), is_system_currency_format_parts.value(i));
        }
        // Empty sections drop out together with their ";".
        QString joined;
        lnv_string.of_arraytostring(sections, QStringLiteral(";"), joined);
        format = joined;
    }

    if (is_coltype == QLatin1String("d") || is_coltype == QLatin1String("dt"))
        format = replace(format, QStringLiteral("[general]"), QStringLiteral("[shortdate]"));
    else if (is_coltype == QLatin1String("t"))
        format = replace(format, QStringLiteral("[general]"), QStringLiteral("[time]"));
    else
        format = replace(format, QStringLiteral("[general]"), QStringLiteral("General"));
    format = replace(format, QStringLiteral("[shortdate]"), is_system_shortdate_format);
    format = replace(format, QStringLiteral("[longdate]"), is_system_longdate_format);
    format = replace(format, QStringLiteral("[date]"), is_system_date_format);
    format = replace(format, QStringLiteral("[time]"), is_system_time_format);

    if (ii_colsize > 255 || (ii_dwo_type == dt_compute && as_type == QLatin1String("s")))
        format = ib_use_general_for_large_cols ? QStringLiteral("General") : QString(QLatin1String(""));
    as_format = format;
    return format;
}
