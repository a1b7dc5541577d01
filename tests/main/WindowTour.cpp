/*
 * Readies a ledger for one edition, opens the program's windows on it one after the other, and
 * reports those that never appeared. The records, rights and settings must be in place before the
 * main window opens, because it and its dialogs work from them. From then on a modal handler
 * passes each dialog to the caller's visitor and notes its class name, and those names are
 * compared with the expected ones at the end. Two separate helpers read a DataWindow's model to
 * find its detail columns and those that take typing.
 */
#include "tests/main/WindowTour.h"

#include <algorithm>
#include <map>
#include <set>

#include "admin/m_help.h"
#include "admin/m_main.h"
#include "admin/m_system.h"
#include "main/platform_setup.h"
#include "ledger/w_staging.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/ScopedModalHandler.h"

namespace tallyra::test
{

// Found by GoogleTest through the namespace of Edition; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Edition &e, std::ostream *os)
{
    *os << "edition " << e.version << ", instalments " << e.payway;
}

// Test names may hold only letters, digits and underscores and must differ, so both settings are
// joined without a separator: {"2", "1"} gives "Edition2Payway1".
std::string editionName(const ::testing::TestParamInfo<Edition> &info)
{
    return std::string("Edition") + info.param.version + "Payway" + info.param.payway;
}

void WindowTour::SetUp()
{
    MainTest::SetUp();
    installPlatformServices();
    // The client comes first because the sale refers to it. The ids are 1 because the tour opens
    // the editors on record "1".
    for (const char *sql : {"INSERT INTO Client (ID, ClientClass) VALUES (1, '')",
                            "INSERT INTO Sale (ID, OrderNo, ClientID, Qty, Price, Amount, Paid, Unpaid) "
                            "VALUES (1, '20240301001', 1, 1, 5, 5, 0, 5)",
                            "INSERT INTO Purchase (ID, Qty, Price, Amount) VALUES (1, 1, 5, 5)"}) {
        pb::Transaction &t = pb::sqlca();
        t.Execute(QString::fromLatin1(sql));
        ASSERT_NE(t.SQLCode, -1) << t.SQLErrText.toStdString();
        t.Commit();
    }
    savedOperator_ = glopid;
    // Must be set before the rights below, which are granted to this operator.
    glopid = pb::sqlca()
                 .SelectInto(QStringLiteral("SELECT ID FROM Operators WHERE OpName = 'Admin'"))
                 .value(0)
                 .toLong();
    for (int func : {6, 7, 8})
        pb::sqlca().Execute(QStringLiteral("INSERT INTO Purview (OperId, FuncId) VALUES (?, ?)"),
                            {pb::Value(qint64(glopid)), pb::Value(qint64(func))});
    pb::sqlca().Commit();
    setConfig(QStringLiteral("Version"), QString::fromLatin1(GetParam().version));
    setConfig(QStringLiteral("Payway"), QString::fromLatin1(GetParam().payway));
}

void WindowTour::TearDown()
{
    // The operator is a global that outlives the test, so the next one must find it as it was.
    glopid = savedOperator_;
    MainTest::TearDown();
}

QStringList WindowTour::tour(const std::function<void(pb::Window &)> &visit)
{
    std::set<QString> seen;
    auto see = [&](pb::Window &w) {
        seen.insert(w.ClassName());
        visit(w);
    };
    // The main window is passed to `see` by hand, as the handler for the dialogs is installed only
    // after it is open.
    w_main &main = open();
    EXPECT_EQ(gsversion, QString::fromLatin1(GetParam().version));
    see(main);

    pb::ScopedModalHandler handler(see);
    // Every dialog of the main window's commands, as the wiring opens it.
    const std::map<QString, QStringList> parms{
        {QStringLiteral("w_sale"), {QStringLiteral("new"), QStringLiteral("1")}},
        {QStringLiteral("w_purchase"), {QStringLiteral("new"), QStringLiteral("1")}},
        {QStringLiteral("w_client"), {QStringLiteral("new"), QStringLiteral("1")}},
        {QStringLiteral("w_query_purchase"), {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const QString &name : w_main::dialogNames()) {
        const w_main::DialogOpener opener = w_main::dialogOpener(name);
        if (!opener) {
            // Noted as a failure without ending the tour, so the remaining dialogs are still
            // visited.
            ADD_FAILURE() << "no opener for " << name.toStdString();
            continue;
        }
        // A dialog without an entry is opened once with a null text; the list holds one element so
        // that the loop runs. "w_sale" is opened twice, with "new" and with "1".
        const auto p = parms.find(name);
        for (const QString &parm : p == parms.end() ? QStringList{QString()} : p->second)
            opener(parm);
    }
    // The instalments of a sale, opened from the sale editor.
    w_staging::open(1);
    // The windows of the menu.
    if (admin::m_main *menu = main.menu()) {
        for (const char *item : {"m_sysset", "m_dict", "m_operator", "m_password"}) {
            admin::MenuItem *i = menu->m_system->item(QString::fromLatin1(item));
            EXPECT_TRUE(i && i->Click() == 1) << item;
        }
        EXPECT_EQ(menu->m_help->item(QStringLiteral("m_about"))->Click(), 1);
    } else {
        ADD_FAILURE() << "the main window has no menu";
    }

    QStringList missing;
    for (const QString &name : w_main::dialogNames())
        if (!seen.count(name))
            missing << name;
    // These windows are opened outside the dialog list, so they have to be named here to be
    // missed.
    for (const char *name :
         {"w_main", "w_staging", "w_sysset", "w_dict", "w_operator", "w_password", "w_about"})
        if (!seen.count(QString::fromLatin1(name)))
            missing << QString::fromLatin1(name);
    return missing;
}

// The control must have a model. The pointer leads into that model's own list and is good only as
// long as the list is left alone.
const pb::dw::DwObject *detailColumn(pb::DataWindow &dw, const QString &name)
{
    for (const pb::dw::DwObject &o : dw.model()->objects)
        if (o.kind == pb::dw::DwObjectKind::Column && !o.band().compare(u"detail", Qt::CaseInsensitive) &&
            !o.name().compare(name, Qt::CaseInsensitive))
            return &o;
    return nullptr;
}

QStringList typingColumns(pb::DataWindow &dw, long row)
{
    if (!dw.model() || row < 1 || dw.Describe(QStringLiteral("DataWindow.ReadOnly")) == u"yes")
        return {};
    QList<QPair<int, QString>> order;
    for (const pb::dw::DwObject &o : dw.model()->objects) {
        if (o.kind != pb::dw::DwObjectKind::Column || o.band().compare(u"detail", Qt::CaseInsensitive))
            continue;
        const int tab = o.props.getInt(QStringLiteral("tabsequence"));
        const QString name = o.name();
        // Visibility and protection are worked out for this row, so a column may take typing in
        // one row and not in another. Only the exact answers "0" and "1" exclude it.
        if (tab <= 0 || tab >= 32766 || dw.lookValue(name, QStringLiteral("visible"), row) == u"0" ||
            dw.lookValue(name, QStringLiteral("protect"), row) == u"1")
            continue;
        order.append({tab, name});
    }
    // Stable, so columns with the same tab order stay in the model's order: a at 20, b at 10 and c
    // at 10 become b, c, a.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &p : order)
        names << p.second;
    return names;
}

} // namespace tallyra::test
