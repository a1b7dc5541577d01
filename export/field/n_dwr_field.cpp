/*
 * Ties an exported control to the DataWindow engine it is read from and answers its properties,
 * evaluated for a row where they hold an expression. of_register or of_register_dynamic stores the
 * requestor under its kind, requestorEngine turns it into the common engine, and of_init then
 * reads type, display and format through it. Descriptions pass through describeKept, which keeps
 * constant answers and, by way of evaluateKept, prepared expressions. checkKept empties these
 * stores when the engine or its definition revision changes, so it has to run before they are
 * read.
 */
#include "export/field/n_dwr_field.h"

#include "export/field/dw_numbers.h"

#include "export/field/n_dwr_nested_service_parm.h"
#include "export/field/n_dwr_service_base.h"
#include "export/field/test_seams.h"
#include "export/format/n_dwr_string.h"
#include "export/writer/n_dwr_colors.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/expr/Expression.h"

using namespace dw_numbers;

namespace
{

// Answered in place of a description when there is no engine. It is no number, and
// of_get_column_display_type takes it as not set.
const QString kBang = QStringLiteral("!");
// The empty (not null) text a property without an expression answers; shared,
// since it is handed out for every cell.
const QString kNoExpr = QString(QLatin1String(""));

} // namespace

n_dwr_field::n_dwr_field() = default;
n_dwr_field::~n_dwr_field() = default;

void resetSystemFormatsForTesting()
{
    // These are shared by the whole class, so values read in one test would carry over into the
    // next; the flag goes together with the texts it stands for.
    n_dwr_field::ib_system_format_cached = false;
    n_dwr_field::is_system_date_format.clear();
    n_dwr_field::is_system_shortdate_format.clear();
    n_dwr_field::is_system_longdate_format.clear();
    n_dwr_field::is_system_time_format.clear();
    n_dwr_field::is_system_currency_format.clear();
    n_dwr_field::is_system_currency_format_parts.clear();
}

// ------------------------------------------------------------------ life cycle

namespace
{

// Goes by the object's run-time type. None and Other are kept apart here, but both make
// registration answer -1 and requestorEngine answer null.
n_dwr_field::RequestorKind kindOf(pb::PowerObject *o)
{
    if (!o)
        return n_dwr_field::RequestorKind::None;
    if (qobject_cast<pb::DataWindow *>(o))
        return n_dwr_field::RequestorKind::DataWindow;
    if (qobject_cast<pb::DataStore *>(o))
        return n_dwr_field::RequestorKind::DataStore;
    if (qobject_cast<pb::DataWindowChild *>(o))
        return n_dwr_field::RequestorKind::DataWindowChild;
    return n_dwr_field::RequestorKind::Other;
}

} // namespace

int16_t n_dwr_field::of_register(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book,
                                 n_dwr_colors *anvo_colors, int32_t al_base_x, int32_t al_base_y,
                                 int32_t al_subband_y, bool ab_band_background)
{
    il_base_x = al_base_x;
    il_base_y = al_base_y;
    il_subband_y = al_subband_y;
    ipo_requestor = apo_requestor;
    ipo_requestortype = kindOf(apo_requestor);
    switch (ipo_requestortype) {
    case RequestorKind::DataWindow:
        idw_requestor = qobject_cast<pb::DataWindow *>(apo_requestor);
        break;
    case RequestorKind::DataStore:
        ids_requestor = qobject_cast<pb::DataStore *>(apo_requestor);
        break;
    case RequestorKind::DataWindowChild:
        idwc_requestor = qobject_cast<pb::DataWindowChild *>(apo_requestor);
        break;
    // On this refusal the base coordinates and the requestor are already stored, while the book,
    // the colours and the band background setting are not.
    default:
        return -1;
    }
    inv_book = anv_book;
    invo_colors = anvo_colors;
    of_use_band_bg(ab_band_background);
    return 1;
}

int16_t n_dwr_field::of_register_dynamic(pb::PowerObject *apo_requestor)
{
    // Exchanges the requestor and takes its row count, leaving the book, colours and base
    // coordinates from of_register as they are. Pointers of the other kinds keep what they held,
    // so ipo_requestortype decides which one counts.
    ipo_requestor = apo_requestor;
    ipo_requestortype = kindOf(apo_requestor);
    switch (ipo_requestortype) {
    case RequestorKind::DataWindow:
        idw_requestor = qobject_cast<pb::DataWindow *>(apo_requestor);
        il_dw_row_count = int32_t(idw_requestor->RowCount());
        break;
    case RequestorKind::DataStore:
        ids_requestor = qobject_cast<pb::DataStore *>(apo_requestor);
        il_dw_row_count = int32_t(ids_requestor->RowCount());
        break;
    case RequestorKind::DataWindowChild:
        idwc_requestor = qobject_cast<pb::DataWindowChild *>(apo_requestor);
        il_dw_row_count = int32_t(idwc_requestor->RowCount());
        break;
    default:
        return -1;
    }
    return 1;
}

void n_dwr_field::of_setparentband(n_dwr_band_base *anv_band)
{
    inv_parent_band = anv_band;
}

int16_t n_dwr_field::of_use_band_bg(bool ab_enable)
{
    ib_band_bg = ab_enable;
    return 1;
}

void n_dwr_field::of_setsubbandy(int32_t ai_subband_y)
{
    il_subband_y = ai_subband_y;
    il_cached_y1 = -1000000000;
    is_expr_y1 = QStringLiteral("-");
    il_cached_x1 = -1;
    is_expr_x1 = QStringLiteral("-");
    // The bottom was stored against the old sub-band top as well; kept, it would
    // put the control that far below its new top.
    il_cached_y2 = -1000000000;
    is_expr_y2 = QStringLiteral("-");
}

void n_dwr_field::of_dispose()
{
    // The nested service is released, whereas the band is only forgotten, not deleted: it was
    // merely lent through of_setparentband.
    inv_nestedservice.reset();
    inv_parent_band = nullptr;
}

bool n_dwr_field::of_render(n_dwr_worksheet *, int32_t, int32_t, int32_t, n_dwr_progress *)
{
    return false;
}

int16_t n_dwr_field::of_dynamic_horisontal_layout(int32_t, n_dwr_grid *)
{
    return 1;
}

pb::DwEngine *n_dwr_field::requestorEngine() const
{
    // Reads only the pointer that belongs to the stored kind, since another one may be left from
    // an earlier registration. Callers must be ready for null.
    switch (ipo_requestortype) {
    case RequestorKind::DataWindow:
        return idw_requestor.data();
    case RequestorKind::DataStore:
        return ids_requestor.data();
    case RequestorKind::DataWindowChild:
        return idwc_requestor.data();
    default:
        return nullptr;
    }
}

// ------------------------------------------------------------------ initialisation

int16_t n_dwr_field::of_init(const QString &as_dwo_name, int16_t ai_dwo_type)
{
    int16_t li_ret = 1;
    is_dwo_name = as_dwo_name;
    ii_dwo_type = ai_dwo_type;
    switch (ii_dwo_type) {
    case dt_column: {
        is_coltype = of_get_item_coltype();
        const QString id = of_describe(as_dwo_name + QStringLiteral(".id"));
        il_id = isNumber(id) ? toLong(id) : 0;
        // Asks the column number back for its name. If this control has id 3 but "#3.name" answers
        // a different name, the control is not the one the number leads to, and lookup display is
        // turned off.
        if (il_id > 0 && of_describe(QStringLiteral("#%1.name").arg(il_id)) != as_dwo_name)
            ib_disable_lookup_display = true;
        break;
    }
    case dt_compute:
        is_coltype = of_get_item_coltype();
        break;
    case dt_text:
        is_coltype = QStringLiteral("s");
        is_text = of_unquote(of_describe(as_dwo_name + QStringLiteral(".text")));
        // A tab marks a text that carries an expression after its constant value. The whole answer
        // is stored, the part before the tab included.
        if (is_text.contains(QLatin1Char('\t')))
            is_text_expr = is_text;
        break;
    case dt_report:
        is_coltype = QStringLiteral("r");
        break;
    default:
        break;
    }
    // Tested only after the type switch, which copes without an engine: of_describe then answers
    // "!", leaving il_id at 0 and the type of a column at "-".
    pb::DwEngine *engine = requestorEngine();
    if (!engine)
        return -1;
    il_dw_row_count = int32_t(engine->RowCount());
    ib_autosize_height =
        of_describe(as_dwo_name + QStringLiteral(".height.autosize")) == QLatin1String("yes");
    ii_column_display_type = of_get_column_display_type();
    li_ret = of_setformat();
    return li_ret;
}

// ------------------------------------------------------------------ description access

namespace
{

// Whether a description key answers from the object's definition alone, so the
// answer can be kept until the definition changes: object properties (a
// computed field's type is found by evaluating it, so it is asked each time) and
// the DataWindow's units and processing. Evaluate requests never are.
bool definitionKey(const QString &key)
{
    const int dot = key.indexOf(QLatin1Char('.'));
    // The key needs an object name before its first dot. Parentheses or blanks point to a request
    // that is more than a plain property, such as an evaluate call.
    if (dot <= 0 || key.contains(QLatin1Char('(')) || key.contains(QLatin1Char(' ')))
        return false;
    if (key.endsWith(QLatin1String(".coltype"), Qt::CaseInsensitive))
        return false;
    // Of the DataWindow's own properties just these two count as constant; "datawindow.objects",
    // for instance, is asked anew each time.
    if (QStringView(key).left(dot).compare(QLatin1String("datawindow"), Qt::CaseInsensitive) == 0)
        return key.compare(QLatin1String("datawindow.units"), Qt::CaseInsensitive) == 0 ||
               key.compare(QLatin1String("datawindow.processing"), Qt::CaseInsensitive) == 0;
    return true;
}

// Whether TEXT reads the same between QUOTE characters of an evaluate request
// as on its own: no unescaped QUOTE inside, no lone ~ at the end.
bool readsAlone(const QString &text, QChar quote)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('~')) {
            // Steps over the escaped character, so a quote after ~ is not seen as a closing one. A
            // ~ at the very end would escape the request's own closing quote.
            if (++i >= text.size())
                return false;
        } else if (c == quote) {
            return false;
        }
    }
    return true;
}

// The parts of an evaluate request `evaluate(QtextQ, row)` as the controls
// write it (Q a double or a single quote); false for any other request.
bool evaluateRequestParts(const QString &request, QString &text, QChar &quote, long &row)
{
    static const QLatin1String head("evaluate(");
    // Four characters after the head are the least a request can have: two quotes, a comma and the
    // closing parenthesis. The test also makes the reads by position below valid.
    if (request.size() < head.size() + 4 || !request.startsWith(head, Qt::CaseInsensitive) ||
        !request.endsWith(QLatin1Char(')')))
        return false;
    quote = request.at(head.size());
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return false;
    // The last comma is the one before the row, because the expression may hold commas itself:
    // evaluate("if(a>1,2,3)", 5) gives the text if(a>1,2,3) and row 5.
    const qsizetype comma = request.lastIndexOf(QLatin1Char(','));
    if (comma <= head.size() + 1)
        return false;
    bool ok = false;
    row = QStringView(request).mid(comma + 1, request.size() - comma - 2).trimmed().toLong(&ok);
    const QStringView before = QStringView(request).mid(head.size() + 1, comma - head.size() - 1).trimmed();
    // The part before the comma starts after the opening quote, so it must end in the closing one.
    // For an empty expression that quote is all there is, and the text comes out empty.
    if (!ok || before.isEmpty() || before.back() != quote)
        return false;
    text = before.chopped(1).toString();
    return readsAlone(text, quote);
}

} // namespace

void n_dwr_field::checkKept(const pb::DwEngine &e) const
{
    // The address alone does not suffice, as the same engine can get a changed definition, which
    // shows in its revision. All five stores are emptied together, so none can hold answers from
    // an earlier definition.
    if (ipo_kept_engine == &e && il_kept_revision == e.definitionRevision())
        return;
    ih_described.clear();
    ih_described_expr.clear();
    ih_prepared.clear();
    ih_lookup_number.clear();
    ih_lookup_text.clear();
    ipo_kept_engine = &e;
    il_kept_revision = e.definitionRevision();
}

QString n_dwr_field::of_describe(const QString &as_expr) const
{
    return describeKept(as_expr);
}

QString n_dwr_field::describeKept(const QString &as_expr) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return kBang;
    // Only constant definition keys are kept, so a kept answer needs no parsing of the request.
    checkKept(*e);
    // An evaluate request is never kept (it is no definition key): it is parsed
    // before any look-up.
    QString text;
    QChar quote;
    long row = 0;
    // The row is split off from the expression here, so requests that differ only in their row
    // share one prepared expression.
    if (evaluateRequestParts(as_expr, text, quote, row))
        return evaluateKept(text, int32_t(row), quote);
    const auto it = ih_described.constFind(as_expr);
    if (it != ih_described.constEnd()) {
        // Raised on a hit as well as on a first insertion, and not lowered in this method.
        // describeExprKept lowers it before its call and reads it afterwards to learn whether the
        // answer came from a constant key.
        ib_described_kept = true;
        return it.value();
    }
    if (!definitionKey(as_expr))
        return e->Describe(as_expr);
    const QString answer = e->Describe(as_expr);
    ih_described.insert(as_expr, answer);
    ib_described_kept = true;
    return answer;
}

bool n_dwr_field::readKept(const KeptNumber &kept, int32_t &value) const
{
    // A number counts only for the engine and revision it was stored under. On failure the output
    // is left untouched, so callers must go by the result.
    const pb::DwEngine *e = requestorEngine();
    if (!e || kept.engine != e || kept.revision != e->definitionRevision())
        return false;
    value = kept.value;
    return true;
}

int32_t n_dwr_field::describeExprKept(const QString &key, int32_t row, QString &expr, KeptNumber &kept) const
{
    const pb::DwEngine *e = requestorEngine();
    int32_t known = 0;
    // Only constant answers are ever stored in kept, so a hit can report an empty expression
    // without asking the engine.
    if (readKept(kept, known)) {
        expr = kNoExpr;
        return known;
    }
    // Lowered first, so that a flag left by an earlier description does not count. The flag alone
    // is not enough: the text of a property with an expression is kept too and raises it, which is
    // why expr must also be empty below.
    ib_described_kept = false;
    const int32_t value = of_describe_expr(key, row, expr);
    // Only a constant answer is kept: an expression is evaluated for each row.
    if (e && ib_described_kept && expr.isEmpty())
        kept = KeptNumber{e, e->definitionRevision(), value};
    return value;
}

int n_dwr_field::columnNumberKept(const pb::DwEngine &e) const
{
    // Asks the engine once per definition revision. Controls that are not columns get 0, and that
    // is remembered in the same way.
    if (ik_column.engine != &e || ik_column.revision != e.definitionRevision())
        ik_column = KeptNumber{&e, e.definitionRevision(),
                               ii_dwo_type == dt_column ? e.columnNumber(is_dwo_name) : 0};
    return ik_column.value;
}

QString n_dwr_field::evaluateKept(const QString &expr, int32_t row, QChar quote) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return kBang;
    checkKept(*e);
    // The key leaves out the row, so one prepared expression serves all rows. A null is stored as
    // well: a text that cannot be prepared is tried once per definition, not again for each row.
    auto it = ih_prepared.constFind(expr);
    if (it == ih_prepared.constEnd())
        it = ih_prepared.insert(expr, readsAlone(expr, quote) && e->hasObject() ? e->PrepareEvaluate(expr)
                                                                                 : nullptr);
    if (it.value())
        return e->EvaluatePrepared(it.value().get(), row);
    // A text that does not parse, or that the request would read otherwise:
    // the description language answers it as it stands.
    return e->Describe(QStringLiteral("evaluate(") + quote + expr + quote + QStringLiteral(", ") +
                       QString::number(row) + QLatin1Char(')'));
}

QString n_dwr_field::evaluateRequest(const QString &expr, int32_t row)
{
    // The expression goes in as it is, without escaping. If it holds a bare double quote,
    // evaluateRequestParts rejects the request and the engine's Describe gets it whole.
    return QStringLiteral("evaluate(\"") + expr + QStringLiteral("\", ") + QString::number(row) +
           QLatin1Char(')');
}

int32_t n_dwr_field::of_describe_expr(const QString &as_expr, int32_t al_row) const
{
    QString unused;
    return of_describe_expr(as_expr, al_row, unused);
}

int32_t n_dwr_field::of_describe_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return -1;
    QString answer = of_describe(as_expr);
    // A property with an expression answers its constant, a tab, the expression and a closing
    // quote, all inside quotes. For "0<tab>a+1" the size is 7 and the tab is at 2, so mid(3, 3)
    // takes a+1 and leaves the last quote out.
    const int p = answer.isNull() ? -1 : answer.indexOf(QLatin1Char('\t'));
    if (p >= 0) {
        // The escaped expression is kept under the full answer, so the replacement is not repeated
        // for each row.
        auto it = ih_described_expr.constFind(answer);
        if (it == ih_described_expr.constEnd()) {
            const QString expr = n_dwr_string()
                                     .of_globalreplace(answer.mid(p + 1, answer.size() - p - 2),
                                                       QStringLiteral("'"), QStringLiteral("~'"))
                                     .value_or(QString());
            it = ih_described_expr.insert(answer, expr);
        }
        as_prop_expr = it.value();
        answer = of_describe(evaluateRequest(it.value(), al_row));
    } else {
        as_prop_expr = kNoExpr;
    }
    // Text that is no number gives -1, which cannot be told from a property whose value is -1.
    // Fractions are cut, so "2.9" gives 2.
    return isNumber(answer) ? toLong(answer) : -1;
}

QString n_dwr_field::of_describe_str_expr(const QString &as_expr, int32_t al_row) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return QString(QLatin1String(""));
    const QString answer = of_describe(as_expr);
    // Without a tab the property is constant and its text is answered as described, whatever the
    // row.
    const int p = answer.isNull() ? -1 : answer.indexOf(QLatin1Char('\t'));
    if (p < 0)
        return answer;
    return of_describe(evaluateRequest(answer.mid(p + 1, answer.size() - p - 2), al_row));
}

QString n_dwr_field::of_describe_str_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return QString(QLatin1String(""));
    const QString answer = of_describe(as_expr);
    const int p = answer.isNull() ? -1 : answer.indexOf(QLatin1Char('\t'));
    if (p < 0) {
        as_prop_expr = QString(QLatin1String(""));
        return answer;
    }
    const QString expr = n_dwr_string()
                             .of_globalreplace(answer.mid(p + 1, answer.size() - p - 2), QStringLiteral("'"),
                                               QStringLiteral("~'"))
                             .value_or(QString());
    // The caller gets exactly the text that is evaluated here, so passing it to of_evaluate_str0
    // with another row evaluates the same expression.
    as_prop_expr = expr;
    return of_describe(evaluateRequest(expr, al_row));
}

int32_t n_dwr_field::of_evaluate0(const QString &as_expr, int32_t al_row) const
{
    pb::DwEngine *e = requestorEngine();
    if (!e)
        return -1;
    // Takes a bare expression, such as of_describe_expr hands out, not a property name; hence
    // there is no search for a tab.
    const QString answer = of_describe(evaluateRequest(as_expr, al_row));
    return isNumber(answer) ? toLong(answer) : -1;
}

QString n_dwr_field::of_evaluate_str0(const QString &as_expr, int32_t al_row) const
{
    pb::DwEngine *e = requestorEngine();
    // Without this test of_describe would answer "!", which a caller could write out as text.
    if (!e)
        return QString(QLatin1String(""));
    return of_describe(evaluateRequest(as_expr, al_row));
}

QString n_dwr_field::of_unquote(const QString &as_str) const
{
    if (as_str.isNull())
        return as_str;
    QString s = as_str;
    // The outer quotes go first, then the escaped ones inside: "say ~"hi~"" becomes say "hi".
    if (!s.isEmpty() && s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"'))
        s = s.mid(1, s.size() - 2);
    for (int p = s.indexOf(QStringLiteral("~\"")); p >= 0; p = s.indexOf(QStringLiteral("~\"")))
        s.replace(p, 2, QStringLiteral("\""));
    // Null is reserved for a null input, which returned above; a text that ends up with nothing in
    // it is answered as empty.
    if (s.isNull())
        s = QString(QLatin1String(""));
    return s;
}

// ------------------------------------------------------------------ types

QString n_dwr_field::of_get_item_coltype()
{
    QString type = of_describe(is_dwo_name + QStringLiteral(".coltype")).toLower().trimmed();
    const int p = type.indexOf(QLatin1Char('('));
    if (p >= 0) {
        // The size ends at a comma or, failing that, at the parenthesis: "char(20)" gives size 20
        // and type char, "decimal(10,2)" gives 10. A type without a parenthesis leaves ii_colsize
        // as it was.
        int q = type.indexOf(QLatin1Char(','), p);
        if (q < 0)
            q = type.indexOf(QLatin1Char(')'), p);
        // A type cut short after "(" has no size; reading to the end would take a
        // negative length.
        ii_colsize = q > p ? int16_t(toLong(type.mid(p + 1, q - p - 1))) : 0;
        type = type.left(p).trimmed();
    }
    static const QList<QPair<QString, QStringList>> classes = {
        {QStringLiteral("s"), {QStringLiteral("char"), QStringLiteral("string")}},
        {QStringLiteral("n"),
         {QStringLiteral("decimal"), QStringLiteral("int"), QStringLiteral("long"), QStringLiteral("ulong"),
          QStringLiteral("number"), QStringLiteral("real"), QStringLiteral("integer")}},
        {QStringLiteral("d"), {QStringLiteral("date")}},
        {QStringLiteral("dt"), {QStringLiteral("datetime"), QStringLiteral("timestamp")}},
        {QStringLiteral("t"), {QStringLiteral("time")}},
    };
    // Compares whole names, which is why the size had to be cut off before. An unknown type,
    // including the "!" of a failed description, falls through to "-".
    for (const auto &c : classes)
        if (c.second.contains(type))
            return c.first;
    return QStringLiteral("-");
}

int16_t n_dwr_field::of_get_column_display_type()
{
    // An absent property can come back as "!", "?", empty or null, so all four count as not set.
    auto isSet = [](const QString &a) {
        return !a.isNull() && a != QLatin1String("!") && a != QLatin1String("?") && !a.isEmpty();
    };
    switch (ii_dwo_type) {
    case dt_column: {
        // The first match wins, so the order is part of the result: a check box outranks both
        // drop-downs, and a code table counts only when none of the others applied.
        if (isSet(of_describe(is_dwo_name + QStringLiteral(".CheckBox.On"))))
            return cdt_checkbox;
        if (isSet(of_describe(is_dwo_name + QStringLiteral(".DDDW.Name"))))
            return cdt_dddw;
        if (isSet(of_describe(is_dwo_name + QStringLiteral(".DDLB.Required"))))
            return cdt_ddlb;
        // A column count of 0 means no radio buttons. Radio buttons are shown as text even if the
        // column has a code table, because this returns before that test.
        const QString radio = of_describe(is_dwo_name + QStringLiteral(".RadioButtons.Columns"));
        if (isSet(radio) && radio != QLatin1String("0"))
            return cdt_text;
        if (of_describe(is_dwo_name + QStringLiteral(".Edit.CodeTable"))
                .compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
            return cdt_codetable;
        return cdt_text;
    }
    case dt_report:
        return cdt_report;
    default:
        return cdt_text;
    }
}

int16_t n_dwr_field::of_getdddwcolumnids(pb::DataWindowChild &adw, QStringList &as_id)
{
    // Emptied first, so the result replaces what the caller passed in. It lists, as text and in
    // object order, the ids of those child columns that have a drop-down DataWindow of their own;
    // an empty list still answers 1.
    as_id.clear();
    QStringList names;
    n_dwr_string().of_parsetoarray(adw.Describe(QStringLiteral("DataWindow.Objects")), QStringLiteral("\t"),
                                   names);
    for (const QString &name : std::as_const(names)) {
        const QString id = adw.Describe(name + QStringLiteral(".id"));
        // A column answers its positive id; texts and other objects answer "!" or 0.
        if (id.trimmed().toInt() <= 0)
            continue;
        const QString dddw = adw.Describe(name + QStringLiteral(".DDDW.Name"));
        if (!dddw.isEmpty() && dddw != QLatin1String("!") && dddw != QLatin1String("?"))
            as_id << id;
    }
    return 1;
}
