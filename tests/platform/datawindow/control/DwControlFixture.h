// The fixture the DataWindow control's tests share: a grid with a drop-down, a
// form, grouped rows, an event recorder and a ledger behind a data source.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/win/Registry.h"

namespace dwcontroltest
{

using pb::DataWindow;
using pb::Value;

// A grid: alternating band colours, a rectangle only on the current row, a
// number shown red under 10, a check box, an edit mask and a drop-down.
inline constexpr const char *kGrid = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=80 color="12632256" )
summary(height=80 color="16777215" )
footer(height=0 color="536870912" )
detail(height=80 color="536870912~tif(mod(getrow(),2) = 1,rgb(255,255,255),rgb(200,200,200))" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=long name=qty dbname="t.qty" )
 column=(type=char(1) name=flag dbname="t.flag" )
 column=(type=datetime name=paytime dbname="t.paytime" )
 column=(type=long name=pid dbname="t.pid" ) )
text(band=header alignment="0" text="名称" border="0" color="0" x="9" y="4" height="72" width="800" name=name_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="数量" border="0" color="0" x="818" y="4" height="72" width="400" name=qty_t font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
rectangle(band=detail x="0" y="0" height="80" width="12000" name=r_cur visible="0~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="65280" pen.style="5" pen.width="5" pen.color="65280" background.mode="2" background.color="0" )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="800" name=name edit.limit=5 edit.case=upper protect="0~tif(qty > 100,1,0)" font.face="微软雅黑" font.height="-10" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="1" tabsequence=20 border="0" color="0~tif(qty < 10,255,0)" x="818" y="0" height="80" width="400" format="#,##0" name=qty font.face="微软雅黑" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
column(band=detail id=3 alignment="0" tabsequence=30 border="0" color="0" x="1227" y="0" height="80" width="200" name=flag checkbox.text="" checkbox.on="1" checkbox.off="0" font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=4 alignment="0" tabsequence=40 border="0" color="0" x="1436" y="0" height="80" width="800" name=paytime editmask.mask="yyyy-mm-dd hh:mm:ss" format="yyyy-mm-dd hh:mm:ss" font.face="微软雅黑" font.height="-10" background.mode="1" )
column(band=detail id=5 alignment="0" tabsequence=50 border="0" color="0" x="2245" y="0" height="80" width="600" name=pid dddw.name=d_child_test dddw.displaycolumn=dname dddw.datacolumn=id dddw.allowedit=no font.face="微软雅黑" font.height="-10" background.mode="1" )
compute(band=summary alignment="1" expression="sum(qty for all)" border="0" color="0" x="818" y="0" height="80" width="400" format="#,##0" name=c_total font.face="微软雅黑" font.height="-10" background.mode="1" )
)SRD";

// The list behind kGrid's pid column, which asks for d_child_test, stores id and shows dname. It
// has no retrieve statement, so makeGrid imports its rows, with the fields in table order: 7, tab,
// 苹果 gives id 7 and dname 苹果.
inline constexpr const char *kChild = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=long key=yes name=id dbname="d.id" )
 column=(type=char(50) name=dname dbname="d.dname" ) )
column(band=detail id=2 x="9" y="0" height="80" width="600" name=dname )
)SRD";

// The drop-down of a kind: codes and their names.
inline constexpr const char *kKind = R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=0 )
detail(height=80 )
table(column=(type=char(10) name=code dbname="k.code" )
 column=(type=char(20) name=dname dbname="k.dname" ) )
)SRD";

// The lines of an order, nested in the order's row: 60 PBU a line, green,
// the item "b" red.
inline constexpr const char *kLines = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=60 color="536870912" )
table(column=(type=char(20) name=item dbname="line.item" )
 retrieve="SELECT item FROM line WHERE pid = :pid ORDER BY item" arguments=(("pid", number)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=item color="0" background.mode="2" background.color="65280~tif(item = 'b', 255, 65280)" font.face="Tahoma" font.height="-8" )
)SRD";

// A freeform form: one text at a known place, black on white.
inline constexpr const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=600 color="16777215" )
table(column=(type=char(40) name=memo dbname="t.memo" )
 column=(type=char(1) name=kind dbname="t.kind" values="甲	A/乙	B/丙	C/" ) )
text(band=detail alignment="0" text="MMMM" border="0" color="0" x="457" y="100" height="80" width="800" name=t_label font.face="Tahoma" font.height="-12" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="457" y="200" height="200" width="460" name=memo height.autosize=yes font.face="Tahoma" font.height="-10" background.mode="1" )
column(band=detail id=2 alignment="0" tabsequence=20 border="0" color="0" x="457" y="420" height="80" width="1371" name=kind radiobuttons.columns=3 font.face="Tahoma" font.height="-10" background.mode="1" )
)SRD";

// Rows grouped by grp. The header, group header, detail and trailer heights differ (40, 60, 80 and
// 100 units), so a band left out or mixed up shows as a wrong position. A group of two rows takes
// 60 + 80 + 80 + 100 = 320 units, and with amounts 5 and 7 its trailer shows 12. The group header
// is red and the trailer green.
inline constexpr const char *kGroups = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=40 color="16777215" )
summary(height=80 color="16777215" )
footer(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(10) name=grp dbname="t.grp" )
 column=(type=long name=amount dbname="t.amount" ) )
group(level=1 header.height=60 trailer.height=100 by=("grp" ) header.color="255" trailer.color="65280" )
column(band=detail id=2 alignment="1" tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=amount background.mode="1" )
compute(band=trailer.1 alignment="1" expression="sum(amount for group 1)" border="0" color="0" x="9" y="4" height="72" width="400" name=gsum background.mode="1" )
button(band=detail text="..." x="500" y="0" height="80" width="200" name=b_more )
)SRD";

// Writes events down as text, so that a test can compare names, arguments and order at once. The
// handlers keep a pointer to this recorder, so it must stay in place and outlive the events of the
// windows it watches.
struct Recorder {
    QStringList log;
    void watch(DataWindow &dw, const QStringList &events)
    {
        // The handler copies e, since it lives on in the window after the list of names may be
        // gone.
        for (const QString &e : events)
            dw.setEvent(e, [this, e](const pb::EventArgs &a) {
                QStringList parts;
                for (const Value &v : a)
                    parts << v.toString();
                // An event named x with the arguments 1 and ab is logged as x(1,ab), one without
                // arguments as x().
                log << e + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
                return 0L;
            });
    }
};

// GoogleTest makes a new fixture object for each test, so boxes and ledgerDir start fresh, while
// the resolution and the object loader are set once for the suite. The message box handler points
// into the fixture object and is therefore installed and removed around each test.
class DwControl : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Fixes the scale of units to pixels whatever the screen, which rowMid relies on: 80 units
        // are then 20 px high.
        pb::setLogicalDpiForTesting(96);
        pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
            const QHash<QString, const char *> objects = {
                {"d_child_test", kChild}, {"d_kind_test", kKind}, {"d_lines_test", kLines}};
            // The lookup ignores case. An unknown name yields a null pointer, which fromUtf8 turns
            // into an empty string, and the error text is left untouched.
            return QString::fromUtf8(objects.value(name.toLower()));
        });
    }

    void SetUp() override
    {
        boxes = 0;
        pb::setMessageBoxHandler([this](const pb::MessageBoxRequest &) {
            ++boxes;
            return 1;
        });
    }
    // The handler captured this fixture and would point at a dead object once the test is over.
    void TearDown() override { pb::setMessageBoxHandler({}); }

    // Fills the drop-down first and the rows second. Row 1 is n1, 5, 0, 2024-03-01 10:00:00, 7,
    // and its pid 7 stands for 苹果. The drop-down's 12 is used by no row, which leaves a test
    // another value to choose. With rows = 0 the grid stays empty.
    std::unique_ptr<DataWindow> makeGrid(int rows = 3)
    {
        auto dw = std::make_unique<DataWindow>(nullptr, QStringLiteral("dw_1"));
        QString err;
        // EXPECT rather than ASSERT, as ASSERT cannot stand in a function that returns a value. A
        // failure therefore runs on, hence the check of child below.
        EXPECT_EQ(dw->Create(QString::fromUtf8(kGrid), &err), 1) << err.toStdString();
        dw->view()->resize(700, 300);
        pb::DataWindowChild *child = nullptr;
        EXPECT_EQ(dw->GetChild(QStringLiteral("pid"), &child), 1);
        if (child) {
            child->ImportString(QString::fromUtf8("7\t苹果\n12\t香蕉\n"));
        }
        QString data;
        // Repeats after four rows. 5 and 7 are under 10 and show red, 50 is plain, and 200 is over
        // 100, which protects the name column in that row.
        const int qty[] = {5, 50, 200, 7};
        for (int i = 0; i < rows; ++i)
            data += QStringLiteral("n%1\t%2\t0\t2024-03-0%3 10:00:00\t7\n")
                        .arg(i + 1)
                        .arg(qty[i % 4])
                        .arg(i % 9 + 1);
        dw->ImportString(data);
        QApplication::processEvents();
        return dw;
    }

    // A ledger of our own behind a data source, connected.
    void connectLedger(pb::Transaction &t)
    {
        // ASSERT leaves only this function, so a caller has to check for a fatal failure before it
        // relies on t being connected.
        ASSERT_TRUE(ledgerDir.isValid());
        const QString dsn = QStringLiteral("tallyra_dwctl_test");
        const QString dbq = QDir::toNativeSeparators(ledgerDir.filePath("ledger.wdf")).replace('/', '\\');
        // The entry has to exist before Connect, whose connect string names only the data source.
        // The source's name is fixed, so each call points it at the current test's directory.
        ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + dsn, "DBQ", dbq), 1);
        t.DBParm = QStringLiteral("ConnectString='DSN=%1;UID=;PWD='").arg(dsn);
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    }

    static QImage shot(DataWindow &dw)
    {
        // Only the viewport is grabbed, so the image has the same origin as the points from rowMid
        // and cell.
        return dw.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Vertical middle of row r in viewport pixels (header 20 px, rows 20 px).
    static int rowMid(int r) { return pb::yUnitsToPixels(80) + (r - 1) * pb::yUnitsToPixels(80) + 10; }

    static void click(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // Qt reports the buttons held after the event: b on the press, none on the release.
        // sendEvent delivers at once, so the handlers have run when click returns.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    static void key(QWidget *w, int k, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
    }
    static void type(QWidget *w, const QString &text)
    {
        // Key_A has the value of 'A', so a letter maps to its key by its distance from A. Both a
        // and A give Key_A; the case travels in the text alone, as no Shift is set.
        for (QChar c : text)
            key(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                QString(c));
    }
    // Centre of column object `name` in row r, viewport pixels.
    static QPoint cell(DataWindow &dw, const QString &name, int r)
    {
        // For qty this gives 818 + 400 / 2 = 1018 units across, and for row 2 a height of 20 + 20
        // + 10 = 50 px. A Describe answer that is not a number counts as 0. Rows count from 1 and
        // must be unscrolled and 80 units high.
        int x = dw.Describe(name + ".x").toInt();
        int w = dw.Describe(name + ".width").toInt();
        return QPoint(pb::xUnitsToPixels(x + w / 2), rowMid(r));
    }

    int boxes = 0;
    // Deleted with its contents when the fixture goes, so a transaction on the ledger has to be
    // closed by then.
    QTemporaryDir ledgerDir;
};

inline bool isGreen(QRgb c)
{
    // Bounds instead of an exact match leave room for blended edges: 0, 255, 0 passes, and white
    // fails because its red is 255.
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}

} // namespace dwcontroltest
