/*
 * Checks a DataWindow control from the outside: definitions written as source text go in, rows are
 * imported or retrieved, mouse and key events are sent to the view or its editor, and the answers
 * are read back as calls, logged events or pixels of a grabbed picture. The DwControl fixture sets
 * up what the tests share: a fixed screen resolution, a loader that turns object names into
 * definitions, a counter in place of message boxes and a ledger for tests that retrieve. Object
 * loader, resolution, message handler and start folder are process-wide, so a test that changes
 * one has to put it back. Positions are computed from design units with the conversion functions,
 * and at the fixed resolution 80 vertical units are 20 pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/win/Registry.h"
#include "platform/win/SysColor.h"

using pb::DataWindow;
using pb::Value;

namespace
{

// A grid: alternating band colours, a rectangle only on the current row, a
// number shown red under 10, a check box, an edit mask and a drop-down.
const char *kGrid = R"SRD(release 12.5;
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

// The rows behind the pid drop-down of kGrid, which names this object d_child_test. pid stores the
// id and shows the dname, so a child row "7, 苹果" makes a stored 7 read as 苹果.
const char *kChild = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=long key=yes name=id dbname="d.id" )
 column=(type=char(50) name=dname dbname="d.dname" ) )
column(band=detail id=2 x="9" y="0" height="80" width="600" name=dname )
)SRD";

// The drop-down of a kind: codes and their names.
const char *kKind = R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=0 )
detail(height=80 )
table(column=(type=char(10) name=code dbname="k.code" )
 column=(type=char(20) name=dname dbname="k.dname" ) )
)SRD";

// The lines of an order, nested in the order's row: 60 PBU a line, green,
// the item "b" red.
const char *kLines = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=60 color="536870912" )
table(column=(type=char(20) name=item dbname="line.item" )
 retrieve="SELECT item FROM line WHERE pid = :pid ORDER BY item" arguments=(("pid", number)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=item color="0" background.mode="2" background.color="65280~tif(item = 'b', 255, 65280)" font.face="Tahoma" font.height="-8" )
)SRD";

// A freeform form: one text at a known place, black on white.
const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=600 color="16777215" )
table(column=(type=char(40) name=memo dbname="t.memo" )
 column=(type=char(1) name=kind dbname="t.kind" values="甲	A/乙	B/丙	C/" ) )
text(band=detail alignment="0" text="MMMM" border="0" color="0" x="457" y="100" height="80" width="800" name=t_label font.face="Tahoma" font.height="-12" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="457" y="200" height="200" width="460" name=memo height.autosize=yes font.face="Tahoma" font.height="-10" background.mode="1" )
column(band=detail id=2 alignment="0" tabsequence=20 border="0" color="0" x="457" y="420" height="80" width="1371" name=kind radiobuttons.columns=3 font.face="Tahoma" font.height="-10" background.mode="1" )
)SRD";

// Both the band and the column ask for height.autosize, so a row grows with its wrapped memo. The
// 80 units of the design remain the least height, as a one-character memo shows.
const char *kAutosize = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" height.autosize=yes )
table(column=(type=char(400) name=memo dbname="t.memo" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="600" name=memo height.autosize=yes font.face="宋体" font.height="-10" background.mode="1" )
)SRD";

// A graph alone on the background band, with header and detail of no height. The number replaces
// %1 in graphtype; the tests use 11 for columns and 13 for a pie. Rows are a category and an
// amount, and amounts of one category are added up.
QString graphSource(int type)
{
    return QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=3 )
header(height=0 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(20) name=stime dbname="t.stime" )
 column=(type=number name=samount dbname="t.samount" ) )
graph(band=background height="1200" width="2400" graphtype="%1" title="销售分析" category="stime" values="sum(samount for graph)" series="" backcolor="16777215" x="0" y="0" name=gr_1 visible="1" )
)SRD")
        .arg(type);
}

// Writes events down as text, so a test can compare both their arguments and their order with one
// list. Handlers installed by watch keep a pointer to the recorder, so it has to live as long as
// the watched control may still raise those events.
struct Recorder {
    QStringList log;
    // Installs one handler for each named event. The name is copied into the handler because the
    // list passed in may be a temporary.
    void watch(DataWindow &dw, const QStringList &events)
    {
        for (const QString &e : events)
            dw.setEvent(e, [this, e](const pb::EventArgs &a) {
                QStringList parts;
                for (const Value &v : a)
                    parts << v.toString();
                // The arguments are joined with commas inside brackets, so accepting ABCDE in row
                // 1 gives "itemchanged(1,name,ABCDE)" and an event without arguments gives
                // "retrievestart()".
                log << e + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
                // Answer 0 lets the control carry on as if nobody had listened, so recording does
                // not change what is being tested. The L makes the lambda return a long.
                return 0L;
            });
    }
};

// Gives the tests their control, their ledger and their ways of clicking, typing and looking.
// gtest builds a new object for each test, so the counter and the temporary folder start fresh,
// while the settings made in SetUpTestSuite hold for the whole process.
class DwControl : public ::testing::Test
{
protected:
    // Runs once before the first test. NestedReportsTwoLevelsDeepShowBothLevels calls it again to
    // put the loader back, so it must stay harmless when run twice.
    static void SetUpTestSuite()
    {
        // Fixes the unit conversion, so the pixel numbers written in the tests hold on any screen:
        // 80 units high is 20 pixels, 457 units wide is 100.
        pb::setLogicalDpiForTesting(96);
        // Drop-downs and nested reports name their definition instead of containing it, and the
        // engine asks this function for the source. Names are compared in lower case; an unknown
        // one finds a null pointer, which fromUtf8 turns into an empty string.
        pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
            const QHash<QString, const char *> objects = {
                {"d_child_test", kChild}, {"d_kind_test", kKind}, {"d_lines_test", kLines}};
            return QString::fromUtf8(objects.value(name.toLower()));
        });
    }

    void SetUp() override
    {
        boxes = 0;
        // Counts the message boxes and answers 1 at once. A real box would wait for somebody to
        // press a button and stop the run.
        pb::setMessageBoxHandler([this](const pb::MessageBoxRequest &) {
            ++boxes;
            return 1;
        });
    }
    // The handler holds a pointer to this fixture object, which gtest deletes after the test, so
    // it has to be taken out first.
    void TearDown() override { pb::setMessageBoxHandler({}); }

    // Gives a grid with rows imported and its drop-down filled. Failures are reported with EXPECT
    // because the fatal ASSERT macros return without a value and do not compile in a function that
    // returns one. With 0 rows it hands back a grid with nothing in it, ready for Retrieve.
    std::unique_ptr<DataWindow> makeGrid(int rows = 3)
    {
        auto dw = std::make_unique<DataWindow>(nullptr, QStringLiteral("dw_1"));
        QString err;
        EXPECT_EQ(dw->Create(QString::fromUtf8(kGrid), &err), 1) << err.toStdString();
        // The columns end at 2845 units, about 622 pixels, so a width of 700 leaves a strip on the
        // right where only the band and the current-row rectangle are painted.
        dw->view()->resize(700, 300);
        pb::DataWindowChild *child = nullptr;
        EXPECT_EQ(dw->GetChild(QStringLiteral("pid"), &child), 1);
        if (child) {
            // Filled before the grid's own rows arrive. Those carry pid 7, which is the first
            // child row.
            child->ImportString(QString::fromUtf8("7\t苹果\n12\t香蕉\n"));
        }
        QString data;
        // Chosen around the limits in kGrid: 5 and 7 lie under 10 and are drawn red, 50 is
        // ordinary, and 200 lies over 100, which protects the name in row 3.
        const int qty[] = {5, 50, 200, 7};
        // Row 1 reads "n1, 5, 0, 2024-03-01 10:00:00, 7". The day is i % 9 + 1 behind a fixed 0,
        // so it stays one digit and the date valid for any number of rows.
        for (int i = 0; i < rows; ++i)
            data += QStringLiteral("n%1\t%2\t0\t2024-03-0%3 10:00:00\t7\n")
                        .arg(i + 1)
                        .arg(qty[i % 4])
                        .arg(i % 9 + 1);
        dw->ImportString(data);
        // Works off the layout and paint events that creating and importing have left in the
        // queue, so a test starts from a settled control.
        QApplication::processEvents();
        return dw;
    }

    // A ledger of our own behind a data source, connected.
    void connectLedger(pb::Transaction &t)
    {
        // A failed ASSERT leaves this function but not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ledgerDir.isValid());
        const QString dsn = QStringLiteral("tallyra_dwctl_test");
        // toNativeSeparators changes slashes on Windows only; the replace gives the backslashes of
        // a registry path entry on other systems too.
        const QString dbq = QDir::toNativeSeparators(ledgerDir.filePath("ledger.wdf")).replace('/', '\\');
        // The name of the data source is fixed, and its entry is pointed at this test's own folder
        // each time. That lets several tests create tables of the same name.
        ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + dsn, "DBQ", dbq), 1);
        t.DBParm = QStringLiteral("ConnectString='DSN=%1;UID=;PWD='").arg(dsn);
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    }

    // Takes the viewport alone, without frame and scroll bars, so a pixel of the picture has the
    // same coordinates as a mouse event. The fixed format lets colours be compared without regard
    // to the platform's own. The result is a copy: after a change a new one has to be taken.
    static QImage shot(DataWindow &dw)
    {
        return dw.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Vertical middle of row r in viewport pixels (header 20 px, rows 20 px).
    static int rowMid(int r) { return pb::yUnitsToPixels(80) + (r - 1) * pb::yUnitsToPixels(80) + 10; }

    // Sends press and release straight to the given widget, and sendEvent returns when they have
    // been handled, so results can be checked on the next line. Nothing looks for a child under
    // the point; a test that cares about that finds the child itself.
    static void click(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        // On a release the button is named as the one that changed, while the set of buttons still
        // held is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    // Only the press is sent, without a release. The text defaults to empty, which suits keys such
    // as Tab or Down.
    static void key(QWidget *w, int k, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
    }
    // Derives the key code from the character: '4' becomes Key_0 + 4 and 'c' becomes Key_A + 2.
    // That arithmetic holds for digits and the letters A to Z, which is what the tests type; other
    // text goes in through SetText.
    static void type(QWidget *w, const QString &text)
    {
        for (QChar c : text)
            key(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                QString(c));
    }
    // Centre of column object `name` in row r, viewport pixels.
    static QPoint cell(DataWindow &dw, const QString &name, int r)
    {
        // Reads the position from the control, not from the source, so it stays right after a
        // column has been moved. For flag it is 1227 + 200 / 2 = 1327 units, about pixel 290. The
        // height comes from rowMid and so fits unscrolled grids with an 80-unit header and 80-unit
        // rows.
        int x = dw.Describe(name + ".x").toInt();
        int w = dw.Describe(name + ".width").toInt();
        return QPoint(pb::xUnitsToPixels(x + w / 2), rowMid(r));
    }

    int boxes = 0;
    // Holds the ledger file. The folder is deleted with the fixture object, so tests disconnect
    // their transaction before they end.
    QTemporaryDir ledgerDir;
};

// Accepts the 65280 used for rectangles and bands with some slack. The greys and white of the
// bands fail on red and blue, and pure red or blue fails on green.
bool isGreen(QRgb c)
{
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}

// Follows the rectangle from row 1 to row 3 and checks that the band colour comes back where it
// has left. Odd rows are white and even rows grey by the expression on the detail band.
TEST_F(DwControl, GridPaintsBandExpressionsAndCurrentRowRectangle)
{
    auto dw = makeGrid(4);
    // Importing into an empty control has made the first row current without a call to SetRow; the
    // rectangle is expected there.
    ASSERT_EQ(dw->GetRow(), 1);
    const int x = 680; // right of every column, only the band colour there
    QImage img = shot(*dw);
    EXPECT_TRUE(isGreen(img.pixel(x, rowMid(1)))) << std::hex << img.pixel(x, rowMid(1));
    // Row 2 gives mod(2,2) = 0, hence the grey of the else branch, and its rectangle is hidden
    // because it is not current.
    EXPECT_EQ(QColor(img.pixel(x, rowMid(2))), QColor(200, 200, 200));
    EXPECT_EQ(QColor(img.pixel(x, rowMid(3))), QColor(255, 255, 255));
    // 12632256 is 192 in red, green and blue alike, which is why the three numbers are equal.
    EXPECT_EQ(QColor(img.pixel(x, 5)), QColor(192, 192, 192)); // header colour 12632256

    ASSERT_EQ(dw->SetRow(3), 1);
    img = shot(*dw);
    EXPECT_EQ(QColor(img.pixel(x, rowMid(1))), QColor(255, 255, 255));
    EXPECT_TRUE(isGreen(img.pixel(x, rowMid(3))));
}

TEST_F(DwControl, NumberUnderThresholdIsRed)
{
    auto dw = makeGrid(3); // qty 5, 50, 200
    // Moves the current-row rectangle and the edit away from rows 1 and 2, so neither disturbs the
    // count of red pixels there.
    dw->SetRow(3);
    QImage img = shot(*dw);
    // Counts clearly red pixels in the quantity column, 818 to 1218 units, over the 16 middle
    // pixels of a row. Softened glyph edges make exact red rare, hence the limits in place of an
    // equality.
    auto redPixels = [&](int r) {
        int n = 0;
        for (int x = pb::xUnitsToPixels(818); x < pb::xUnitsToPixels(1218); ++x)
            for (int y = rowMid(r) - 8; y < rowMid(r) + 8; ++y) {
                QRgb c = img.pixel(x, y);
                n += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
            }
        return n;
    };
    // Row 1 holds 5 and is under 10, so its digits are red; row 2 holds 50 and must have no red
    // pixel. How many pixels a 5 has depends on the font, so a small minimum is asked for.
    EXPECT_GT(redPixels(1), 5);
    EXPECT_EQ(redPixels(2), 0);
}

TEST_F(DwControl, FreeformTextSitsAtItsUnits)
{
    DataWindow dw(nullptr, QStringLiteral("dw_form"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kForm)), 1);
    dw.view()->resize(500, 300);
    // Row number 0 appends. Without a row there would be no detail band and so no text to measure.
    dw.InsertRow(0);
    QImage img = shot(dw);
    // Starting from the largest int means that a picture without any dark pixel fails the upper
    // limits below instead of passing by accident.
    int left = INT_MAX, top = INT_MAX;
    // Finds the top left corner of the dark pixels. The search stops at 200 units, where the memo
    // column begins, so the label is the sole object measured.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100 && y < pb::yUnitsToPixels(200)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // 457 and 100 units are pixel 100 and pixel 25. The 6 pixels of slack to the right allow for
    // the space a font leaves before its first letter.
    const int x0 = pb::xUnitsToPixels(457), y0 = pb::yUnitsToPixels(100);
    EXPECT_GE(left, x0);
    EXPECT_LE(left, x0 + 6);
    EXPECT_GE(top, y0);
    EXPECT_LE(top, y0 + pb::yUnitsToPixels(80));
}

// Compares calls with clicks. A call to SetRow raises the two focus events, and a click puts
// clicked in front of them.
TEST_F(DwControl, SetRowAndClickRaiseFocusEventsInOrder)
{
    auto dw = makeGrid(4);
    Recorder rec;
    rec.watch(*dw, {"clicked", "rowfocuschanging", "rowfocuschanged"});
    // Row 1 is current already, so the call succeeds and raises nothing.
    EXPECT_EQ(dw->SetRow(1), 1);
    EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join(' ').toStdString();
    // There are four rows. A row out of range answers -1, and the log compared below shows that it
    // raised no event either.
    EXPECT_EQ(dw->SetRow(9), -1);
    EXPECT_EQ(dw->SetRow(2), 1);
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanging(1,2)", "rowfocuschanged(2)"}));
    rec.log.clear();
    click(dw->view()->viewport(), QPoint(680, rowMid(3)));
    ASSERT_EQ(rec.log.size(), 3);
    EXPECT_TRUE(rec.log[0].startsWith("clicked(")) << rec.log[0].toStdString();
    // The last argument names the object under the pointer. The rectangle covers this spot but is
    // visible on the current row only, so either it or the bare band is accepted.
    EXPECT_TRUE(rec.log[0].endsWith(",3,datawindow)") || rec.log[0].contains(",3,r_cur)"))
        << rec.log[0].toStdString();
    EXPECT_EQ(rec.log[2], "rowfocuschanged(3)");
    EXPECT_EQ(dw->GetRow(), 3);
    // A click in the header gives row 0 and moves nothing; answer 1 keeps the row.
    rec.log.clear();
    click(dw->view()->viewport(), QPoint(20, 8));
    // Clicked reports its position in design units, so the expected text converts the pixels back.
    // A single entry in the log shows that no focus event followed.
    EXPECT_EQ(rec.log, QStringList({QStringLiteral("clicked(%1,%2,0,name_t)")
                                        .arg(pb::xPixelsToUnits(20))
                                        .arg(pb::yPixelsToUnits(8))}));
    // Replaces the recorder's handler for this event. The row was 3 before the click and must
    // still be 3 after it.
    dw->setEvent("clicked", [](const pb::EventArgs &) { return 1L; });
    click(dw->view()->viewport(), QPoint(680, rowMid(1)));
    EXPECT_EQ(dw->GetRow(), 3);
}

TEST_F(DwControl, KeyboardSelectionAndScrolling)
{
    auto dw = makeGrid(4);
    key(dw->view(), Qt::Key_Down);
    EXPECT_EQ(dw->GetRow(), 2);
    key(dw->view(), Qt::Key_Up);
    // The second Up is pressed on row 1, where there is nothing above: the row stays 1 and does
    // not become 0.
    key(dw->view(), Qt::Key_Up);
    EXPECT_EQ(dw->GetRow(), 1);
    // Selection is kept apart from the current row, which is 1 here while row 2 is marked.
    EXPECT_EQ(dw->SelectRow(2, true), 1);
    EXPECT_TRUE(dw->IsSelected(2));
    EXPECT_FALSE(dw->IsSelected(1));
    // The search starts after the given row, so 0 asks from the top. An answer of 0 means that no
    // selected row was found.
    EXPECT_EQ(dw->GetSelectedRow(0), 2);
    // Row 0 stands for every row, so this clears the whole selection.
    dw->SelectRow(0, false);
    EXPECT_EQ(dw->GetSelectedRow(0), 0);
    EXPECT_EQ(dw->SelectRow(7, true), -1);
}

TEST_F(DwControl, HundredThousandRowsScrollToTheMiddle)
{
    DataWindow dw(nullptr, QStringLiteral("dw_big"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGrid)), 1);
    dw.view()->resize(700, 300);
    QString data;
    // A line has at most 36 characters here, so 40 a row sets aside enough room at once and the
    // string is not copied again and again while it grows.
    data.reserve(100000 * 40);
    for (int i = 0; i < 100000; ++i)
        data += QStringLiteral("r%1\t%2\t0\t2024-03-01 10:00:00\t7\n").arg(i + 1).arg(i % 300);
    ASSERT_EQ(dw.ImportString(data), 100000);
    // Brings the row to the top of the view and also makes it current, which the next two checks
    // tell apart.
    ASSERT_EQ(dw.ScrollToRow(50000), 1);
    EXPECT_EQ(dw.GetRow(), 50000);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, rowMid(1))), 50000);
    // Two rows further down the screen is row 50002. The answer must come from the scrolled
    // position and not from the place on the screen alone.
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, rowMid(3))), 50002);
    QImage img = shot(dw);
    EXPECT_TRUE(isGreen(img.pixel(680, rowMid(1))));
    // The scroll bar counts pixels of rows above the view: 49999 rows of 20 pixels make 999980.
    // The header stays put and is not part of it.
    EXPECT_EQ(dw.view()->verticalScrollBar()->value(), 49999 * pb::yUnitsToPixels(80));
}

TEST_F(DwControl, EditLimitCaseAndItemChangedOrder)
{
    auto dw = makeGrid(3);
    Recorder rec;
    QString seenDuring;
    // A handler of its own rather than the recorder, because it also reads the item while the
    // event is running.
    dw->setEvent("itemchanged", [&](const pb::EventArgs &a) {
        rec.log
            << QStringLiteral("itemchanged(%1,%2,%3)").arg(a[0].toString(), a[1].toString(), a[2].toString());
        seenDuring = dw->GetItemString(1, QStringLiteral("name"));
        return 0L;
    });
    // Row 1 has quantity 5, so the protect expression gives 0 and the click opens an edit.
    click(dw->view()->viewport(), cell(*dw, "name", 1));
    ASSERT_TRUE(dw->editing());
    EXPECT_EQ(dw->GetColumnName(), "name");
    // Seven letters meet edit.limit=5 and edit.case=upper, so ABCDE remains. The old "n1" is
    // replaced, not extended.
    type(dw->editor(), "abcdefg");
    EXPECT_EQ(dw->editor()->text(), "ABCDE");
    EXPECT_EQ(dw->GetText(), "ABCDE");
    // Leaving with Tab accepts the text first and then moves on to the next tab sequence, from
    // name at 10 to qty at 20.
    key(dw->editor(), Qt::Key_Tab);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,name,ABCDE)"}));
    // During the event the item still holds its old value; the new one is stored after the handler
    // has answered 0. Handlers can rely on this order to compare the two.
    EXPECT_EQ(seenDuring, "n1");
    EXPECT_EQ(dw->GetItemString(1, QStringLiteral("name")), "ABCDE");
    EXPECT_EQ(dw->GetColumnName(), "qty");
}

TEST_F(DwControl, ItemChangedAnswersAndSetItemInside)
{
    auto dw = makeGrid(3);
    int raised = 0;
    // Captured by reference, so the test can switch from refusing to accepting while the same
    // handler stays installed.
    long answer = 1;
    // The counter shows when the event is raised: for a typed value that is to be accepted, but
    // not for values set by a call, either inside the handler or outside it.
    dw->setEvent("itemchanged", [&](const pb::EventArgs &a) {
        ++raised;
        // Setting another item here raises nothing again.
        dw->SetItem(a[0].toLong(), QStringLiteral("qty"), Value(99));
        return answer;
    });
    ASSERT_EQ(dw->SetColumn(QStringLiteral("name")), 1);
    ASSERT_TRUE(dw->editing());
    type(dw->editor(), "x");
    EXPECT_EQ(dw->AcceptText(), -1); // answer 1: rejected, focus stays
    EXPECT_EQ(raised, 1);
    // The refused text stays in the edit, while the stored item is untouched.
    EXPECT_EQ(dw->GetItemString(1, QStringLiteral("name")), "n1");
    // Moving to another row has to accept the pending text first. The handler refuses again, so
    // the count rises to 2 and the row does not change.
    key(dw->editor(), Qt::Key_Down);
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_EQ(raised, 2);
    answer = 0;
    EXPECT_EQ(dw->AcceptText(), 1);
    EXPECT_EQ(raised, 3);
    // The quantity was set from inside the handler and survives the acceptance of the name. Being
    // 99, it stays under the 100 above which the name would be protected.
    EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), 99);
    EXPECT_EQ(dw->AcceptText(), 1); // nothing typed since: no event
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(dw->SetItem(1, QStringLiteral("name"), Value("zz")), 1);
    EXPECT_EQ(raised, 3);
    // The edit on this item is open, so a value set by a call has to appear in it as well.
    EXPECT_EQ(dw->GetText(), "zz");
}

// Text that is no number is typed into a numeric column, and the handler's answer decides. Answer
// 0 shows a message and refuses, 1 refuses silently, and 3 lets the accept succeed but keeps the
// old value. Answer 2 is covered by ValidationRuleRefusesTypedValues.
TEST_F(DwControl, ItemErrorAnswers)
{
    struct Case {
        long answer;
        int expectBoxes;
        int expectAccept;
        double expectQty;
    };
    const Case cases[] = {{0, 1, -1, 5}, {1, 0, -1, 5}, {3, 0, 1, 5}};
    for (const Case &c : cases) {
        auto dw = makeGrid(1);
        // SetUp ran once for the whole test, so the count is set back here for each case.
        boxes = 0;
        int errors = 0;
        dw->setEvent("itemerror", [&](const pb::EventArgs &a) {
            ++errors;
            // The handler gets the text as typed, although it cannot be turned into the column's
            // type.
            EXPECT_EQ(a[2].toString(), "abc");
            return c.answer;
        });
        ASSERT_EQ(dw->SetColumn(QStringLiteral("qty")), 1);
        // Selects the shown 5, so the typed letters take its place instead of being added to it.
        dw->editor()->selectAll();
        type(dw->editor(), "abc");
        EXPECT_EQ(dw->AcceptText(), c.expectAccept) << c.answer;
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(boxes, c.expectBoxes) << c.answer;
        EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), c.expectQty);
    }
}

// Runs through the ways an item is edited, or kept from being edited, without a plain text edit: a
// mask, a check box, a protect expression and the read-only switch.
TEST_F(DwControl, EditMaskCheckBoxAndProtect)
{
    auto dw = makeGrid(3);
    Recorder rec;
    rec.watch(*dw, {"itemchanged"});
    ASSERT_EQ(dw->SetColumn(QStringLiteral("paytime")), 1);
    EXPECT_EQ(dw->editor()->text(), "2024-03-01 10:00:00");
    dw->editor()->selectAll();
    // Just the fourteen digits are typed; the mask supplies the dashes, the space and the colons
    // between them.
    type(dw->editor(), "20240415083005");
    EXPECT_EQ(dw->AcceptText(), 1);
    EXPECT_EQ(dw->GetItemDateTime(1, QStringLiteral("paytime")),
              pb::wallClock(QDate(2024, 4, 15), QTime(8, 30, 5)));
    // The event carries the date as text in the masked form, while the item itself holds a date
    // and time.
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,paytime,2024-04-15 08:30:05)"}));

    rec.log.clear();
    // One click both makes row 2 current and ticks the box. The value 1 comes from checkbox.on,
    // and the event is raised at once without leaving the item.
    click(dw->view()->viewport(), cell(*dw, "flag", 2));
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(2,flag,1)"}));
    EXPECT_EQ(dw->GetItemString(2, QStringLiteral("flag")), "1");
    // A second click takes the tick away again and stores the 0 of checkbox.off.
    click(dw->view()->viewport(), cell(*dw, "flag", 2));
    EXPECT_EQ(dw->GetItemString(2, QStringLiteral("flag")), "0");

    // Row 3 has qty 200: its name is protected.
    click(dw->view()->viewport(), cell(*dw, "name", 3));
    // Protection stops the editing, not the move: the row still becomes current.
    EXPECT_EQ(dw->GetRow(), 3);
    EXPECT_FALSE(dw->editing() && dw->GetColumnName() == "name")
        << dw->GetColumnName().toStdString() << dw->GetItemNumber(3, QStringLiteral("qty"));
    // Read-only: nothing is edited.
    dw->Modify(QStringLiteral("datawindow.readonly=yes"));
    // Describe answers with the word yes, in the form in which Modify was given it.
    EXPECT_EQ(dw->Describe(QStringLiteral("datawindow.readonly")), "yes");
    click(dw->view()->viewport(), cell(*dw, "name", 1));
    EXPECT_FALSE(dw->editing());
}

// Follows one choice through the two sides of a drop-down. The edit shows the display column,
// while the event, the item and GetText deal in the data column.
TEST_F(DwControl, DropDownDataWindowShowsNameStoresId)
{
    auto dw = makeGrid(1);
    Recorder rec;
    rec.watch(*dw, {"itemchanged"});
    QImage before = shot(*dw);
    ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
    EXPECT_EQ(dw->editor()->text(), QString::fromUtf8("苹果"));
    // dddw.allowedit=no: the name can be chosen from the list but not typed.
    EXPECT_TRUE(dw->editor()->isReadOnly());
    key(dw->editor(), Qt::Key_F4);
    QListWidget *list = dw->dropDownList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // The list opens on the entry that matches the stored value, 7, which is the first child row.
    EXPECT_EQ(list->currentRow(), 0);
    // The keys go to the list, not to the editor. Down moves to the second entry and Return takes
    // it.
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Return);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,pid,12)"}));
    EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("pid")), 12);
    EXPECT_EQ(dw->editor()->text(), QString::fromUtf8("香蕉"));
    EXPECT_EQ(dw->GetText(), "12");
}

TEST_F(DwControl, DropDownShowsItsArrowAndOpensOnAClickWhenAlreadyCurrent)
{
    auto dw = makeGrid(1);
    // The pid column ends at 2845 units. The arrow is looked for 9 pixels inside that edge, where
    // its dark pixels are expected.
    const int right = pb::xUnitsToPixels(2245 + 600) - 1;
    auto arrowPixel = [&](const QImage &img) { return qGray(img.pixel(right - 9, rowMid(1))); };
    EXPECT_GE(arrowPixel(shot(*dw)), 110) << "no arrow unless the column asks for it";
    // An empty answer from Modify means success; otherwise it would describe the error.
    ASSERT_EQ(dw->Modify(QStringLiteral("pid.dddw.useasborder=yes")), QString());
    QApplication::processEvents();
    EXPECT_LT(arrowPixel(shot(*dw)), 100) << "the arrow of the drop-down's button";

    // The item is current already: a click lands on its editor, and still opens the list.
    ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
    ASSERT_TRUE(dw->editor()->isVisible());
    // Sent to the editor itself, since with the item current the editor widget lies over the cell
    // and receives the click in place of the viewport.
    click(dw->editor(), dw->editor()->rect().center());
    ASSERT_NE(dw->dropDownList(), nullptr);
    EXPECT_TRUE(dw->dropDownList()->isVisible());
}

// The current item of a drop-down keeps its button: the arrow stays drawn and a
// click on it opens the list, whether the drop-down takes typing or not. A click
// where typing is allowed, left of the button, only places the caret.
TEST_F(DwControl, CurrentDropDownKeepsItsArrowButton)
{
    // Both kinds are run because the editor differs: it is read-only in one and takes typing in
    // the other, and the arrow must survive under either.
    for (const bool allowEdit : {false, true}) {
        SCOPED_TRACE(allowEdit ? "typing allowed" : "no typing");
        auto dw = makeGrid(1);
        // Two properties in one string, parted by a space, are applied by a single call.
        ASSERT_EQ(dw->Modify(QStringLiteral("pid.dddw.useasborder=yes pid.dddw.allowedit=%1")
                                 .arg(allowEdit ? "yes" : "no")),
                  QString());
        ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
        QApplication::processEvents();
        ASSERT_TRUE(dw->editor()->isVisible());
        ASSERT_EQ(dw->editor()->isReadOnly(), !allowEdit);

        const int right = pb::xUnitsToPixels(2245 + 600) - 1;
        const QPoint arrow(right - 9, rowMid(1));
        EXPECT_LT(qGray(shot(*dw).pixel(arrow)), 100) << "the arrow is drawn while the item is current";

        // A click goes to whichever widget lies under the pointer.
        auto clickAt = [&](QPoint at) {
            // childAt looks for the widget covering the point and finds none where the viewport is
            // bare. If the editor covered the button, the click on the arrow would go to the
            // editor. mapFrom changes the point into that widget's own coordinates.
            QWidget *vp = dw->view()->viewport();
            QWidget *target = vp->childAt(at);
            if (!target)
                target = vp;
            click(target, target->mapFrom(vp, at));
        };
        if (allowEdit) {
            // 20 pixels left of the middle of the cell lies on the text, well away from the arrow
            // at the right edge.
            clickAt(cell(*dw, QStringLiteral("pid"), 1) - QPoint(20, 0));
            // The list may not have been created yet or may exist hidden; both count as not open.
            EXPECT_TRUE(!dw->dropDownList() || !dw->dropDownList()->isVisible())
                << "a click on the text of an editable drop-down opens nothing";
        }
        clickAt(arrow);
        ASSERT_NE(dw->dropDownList(), nullptr);
        EXPECT_TRUE(dw->dropDownList()->isVisible());
        EXPECT_EQ(dw->dropDownList()->count(), 2);
        EXPECT_GE(dw->dropDownList()->width(), pb::xUnitsToPixels(600) - 2) << "as wide as the item";
        // Closes the list before the next round builds another control, so no open popup is left
        // from this one.
        dw->dropDownList()->hide();
    }
}

TEST_F(DwControl, CheckBoxTickShowsOnAHighlightedRow)
{
    auto dw = makeGrid(2);
    dw->SetItem(1, QStringLiteral("flag"), Value(QStringLiteral("1")));
    dw->SetItem(2, QStringLiteral("flag"), Value(QStringLiteral("0")));
    // Both rows are selected, so the ticked and the empty box are judged on the same highlight
    // colour.
    dw->SelectRow(1, true);
    dw->SelectRow(2, true);
    QApplication::processEvents();
    const QImage img = shot(*dw);
    // Dark pixels inside the box (its frame left out): the tick.
    auto darkInBox = [&](int row) {
        const int s = std::min(pb::yUnitsToPixels(80) - 2, pb::yUnitsToPixels(52));
        const int left = pb::xUnitsToPixels(1227) + 2,
                  top = rowMid(row) - 10 + (pb::yUnitsToPixels(80) - s) / 2;
        int dark = 0;
        for (int x = left + 2; x < left + s - 2; ++x)
            for (int y = top + 2; y < top + s - 2; ++y)
                dark += qGray(img.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(darkInBox(1), 3) << "the tick of a ticked, highlighted row";
    // Zero also means that the inside of an empty box stays light on a selected row.
    EXPECT_EQ(darkInBox(2), 0) << "no tick when not ticked";
}

TEST_F(DwControl, RadioButtonsPickByClick)
{
    DataWindow dw(nullptr, QStringLiteral("dw_form"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kForm)), 1);
    dw.view()->resize(500, 300);
    dw.InsertRow(0);
    dw.SetItem(1, QStringLiteral("kind"), Value("A"));
    // The column is 1371 units wide, 300 pixels, and has three buttons side by side, so each takes
    // a third of 100 pixels.
    const int x0 = pb::xUnitsToPixels(457), w = pb::xUnitsToPixels(1371);
    // The column starts at 420 units and is 80 high; its middle is at 460 units, pixel 115.
    const int y = pb::yUnitsToPixels(460);
    struct Case {
        int third;
        const char *data;
    };
    // The row starts with A, and the order C, B, A makes every click change the stored value. A
    // click that did nothing would be noticed.
    for (const Case &c : {Case{2, "C"}, Case{1, "B"}, Case{0, "A"}}) {
        click(dw.view()->viewport(), QPoint(x0 + c.third * w / 3 + 10, y));
        EXPECT_EQ(dw.GetItemString(1, QStringLiteral("kind")), c.data);
    }
}

// Measures three rows of growing text and then asks for the rows by position, so the measuring and
// the layout have to agree.
TEST_F(DwControl, RowHeightMeasuresWrappedText)
{
    DataWindow dw(nullptr, QStringLiteral("dw_measure"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kAutosize)), 1);
    // One character, then 84, then 168, in a column 600 units wide. The last text is twice the
    // second one, so it needs clearly more lines.
    dw.ImportString(QString::fromUtf8("短\n") + QString::fromUtf8("很长的备注文字").repeated(12) + "\n" +
                    QString::fromUtf8("很长的备注文字").repeated(24) + "\n");
    // The second argument of evaluate is the row for which the expression is worked out.
    const long h1 = dw.Describe(QStringLiteral("evaluate('rowheight()', 1)")).toLong();
    const long h2 = dw.Describe(QStringLiteral("evaluate('rowheight()', 2)")).toLong();
    const long h3 = dw.Describe(QStringLiteral("evaluate('rowheight()', 3)")).toLong();
    // The short text needs less, but a row never gets lower here than the 80 units of its design.
    EXPECT_EQ(h1, 80);
    EXPECT_GT(h2, 160);
    EXPECT_GT(h3, h2 + 80);
    EXPECT_EQ(dw.rowHeightUnits(2), h2);
    // The rows are laid out at those heights.
    dw.view()->resize(400, 600);
    // With no header the rows start at pixel 0. Two pixels below the end of row 1 must be row 2,
    // and two below the sum of both heights row 3.
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(5, pb::yUnitsToPixels(h1) + 2)), 2);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(5, pb::yUnitsToPixels(h1) + pb::yUnitsToPixels(h2) + 2)), 3);
}

TEST_F(DwControl, GridColumnResizeByDraggingTheHeaderEdge)
{
    auto dw = makeGrid(1);
    // The right edge of the first column, 809 units or about pixel 177. The press must hit this
    // edge inside the header, hence a height of 8 pixels.
    const int edge = pb::xUnitsToPixels(9 + 800);
    QWidget *vp = dw->view()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(edge, 8), vp->mapToGlobal(QPoint(edge, 8)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    // In a drag no button changes during the move, but the left one is held. A move without a held
    // button would be mere hovering.
    QMouseEvent move(QEvent::MouseMove, QPoint(edge + 35, 8), vp->mapToGlobal(QPoint(edge + 35, 8)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(edge + 35, 8),
                        vp->mapToGlobal(QPoint(edge + 35, 8)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &release);
    // 35 pixels are 160 units at this resolution. The heading and the column below it widen by
    // that much.
    const int grown = pb::xPixelsToUnits(35);
    EXPECT_EQ(dw->Describe("name_t.width").toInt(), 800 + grown);
    EXPECT_EQ(dw->Describe("name.width").toInt(), 800 + grown);
    // The columns to the right move along by the same amount, so the gap between them stays as
    // designed.
    EXPECT_EQ(dw->Describe("qty.x").toInt(), 818 + grown);
}

// Checks the numbers behind a column graph, then finds the columns on the picture and asks what
// lies under a point and under the pointer.
TEST_F(DwControl, ColumnGraphDataAndHitTest)
{
    DataWindow dw(nullptr, QStringLiteral("dw_report"));
    ASSERT_EQ(dw.Create(graphSource(11)), 1);
    // The graph's own size and 20 pixels more, so it fits without scrolling and points of the
    // picture are points of the graph.
    dw.view()->resize(pb::xUnitsToPixels(2400) + 20, pb::yUnitsToPixels(1200) + 20);
    // The first month comes twice, 100 and 50. They make one category of 150, and the categories
    // keep the order in which they first appear, giving three in all.
    dw.ImportString(QString::fromUtf8("2024年01月\t100\n2024年02月\t300\n2024年01月\t50\n2024年03月\t200\n"));
    EXPECT_EQ(dw.SeriesCount("gr_1"), 1);
    EXPECT_EQ(dw.CategoryCount("gr_1"), 3);
    EXPECT_EQ(dw.CategoryName("gr_1", 2), QString::fromUtf8("2024年02月"));
    EXPECT_DOUBLE_EQ(dw.GetData("gr_1", 1, 1), 150);
    EXPECT_DOUBLE_EQ(dw.GetData("gr_1", 1, 3), 200);
    // A category beyond the last one answers an empty name and is no error.
    EXPECT_EQ(dw.CategoryName("gr_1", 4), "");
    QImage img = shot(dw);
    // Find the tallest column by colour along a horizontal line low in the plot.
    int hits[3] = {0, 0, 0};
    // Walks along a horizontal line two thirds down the picture and counts, for each column, the
    // pixels on which it is hit.
    for (int x = 0; x < img.width(); ++x) {
        const QPoint p(x, img.height() * 2 / 3);
        int s = 0, point = 0;
        // s and point are filled in by the call, counted from 1, and matter only when the answer
        // says that a data point was hit.
        if (dw.ObjectAtPoint("gr_1", p, s, point) == pb::GrObjectType::TypeData) {
            ASSERT_EQ(s, 1);
            ASSERT_GE(point, 1);
            ++hits[point - 1];
            QRgb c = img.pixel(p);
            // Ties the hit test to the drawing: where a column is reported, the pixel must not be
            // the white of the background.
            EXPECT_FALSE(qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) << x;
        }
    }
    EXPECT_GT(hits[0], 5);
    // Equal counts mean equal widths, whatever the heights of 150 and 300.
    EXPECT_EQ(hits[0], hits[1]);
    // A mouse move then ObjectAtPointer reports the column under the pointer.
    int s = 0, point = 0;
    QPoint onSecond;
    // Stops at the first pixel that belongs to the second column; 3 more pixels lead safely past
    // its outline.
    for (int x = 0; x < img.width() && onSecond.isNull(); ++x)
        if (dw.ObjectAtPoint("gr_1", QPoint(x, img.height() * 2 / 3), s, point) ==
                pb::GrObjectType::TypeData &&
            point == 2)
            onSecond = QPoint(x + 3, img.height() * 2 / 3);
    Recorder rec;
    rec.watch(dw, {"mousemove"});
    QMouseEvent move(QEvent::MouseMove, onSecond, dw.view()->viewport()->mapToGlobal(onSecond), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dw.view()->viewport(), &move);
    ASSERT_EQ(rec.log.size(), 1);
    EXPECT_TRUE(rec.log[0].endsWith(",gr_1)"));
    // This call has no point of its own. It answers for the position of the last mouse move, which
    // is why the event was sent first.
    EXPECT_EQ(dw.ObjectAtPointer("gr_1", s, point), pb::GrObjectType::TypeData);
    EXPECT_EQ(point, 2);
}

// Compares areas instead of angles. Sampling the picture at even steps gives each slice a number
// of hits in proportion to its area, and so to its share.
TEST_F(DwControl, PieSlicesFollowTheShares)
{
    DataWindow dw(nullptr, QStringLiteral("dw_pie"));
    ASSERT_EQ(dw.Create(graphSource(13)), 1);
    dw.view()->resize(pb::xUnitsToPixels(2400) + 20, pb::yUnitsToPixels(1200) + 20);
    dw.ImportString(QString::fromUtf8("甲\t75\n乙\t25\n"));
    QImage img = shot(dw);
    // Find the pie's centre as the middle of the painted non-white area left of the legend.
    int s = 0, point = 0;
    int firstSlice = 0, secondSlice = 0;
    // Every third pixel in both directions is enough for the proportion and asks the hit test nine
    // times less often.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) {
            if (dw.ObjectAtPoint("gr_1", QPoint(x, y), s, point) != pb::GrObjectType::TypeData)
                continue;
            (point == 1 ? firstSlice : secondSlice)++;
        }
    // Makes sure that there are enough samples before their ratio is used, and that the divisor is
    // not zero.
    ASSERT_GT(firstSlice + secondSlice, 100);
    const double share = double(firstSlice) / (firstSlice + secondSlice);
    // 75 of 100 is 0.75. The 0.03 leaves room for pixels at the edges of the slices.
    EXPECT_NEAR(share, 0.75, 0.03);
}

// Retrieve from a real data source: the first row becomes current and
// rowfocuschanged runs before retrieveend.
TEST_F(DwControl, RetrieveRaisesRowFocusChangedBeforeRetrieveEnd)
{
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    // The columns are those of kGrid, in the same order as in its table.
    ASSERT_EQ(
        t.Execute("CREATE TABLE t (name VARCHAR(20), qty INTEGER, flag VARCHAR(1), paytime DATETIME, pid "
                  "INTEGER)"),
        0);
    ASSERT_EQ(t.Execute("INSERT INTO t VALUES ('a', 1, '0', '2024-03-01 10:00:00', 7)"), 0);
    ASSERT_EQ(t.Execute("INSERT INTO t VALUES ('b', 2, '1', '2024-03-02 10:00:00', 12)"), 0);
    // Empty on purpose: with rows already there, the first one would be current before Retrieve
    // and the event under test might not be needed.
    auto dw = makeGrid(0);
    // kGrid has no retrieve statement of its own, so one is set here. The list of columns matches
    // the order of its table.
    dw->Modify(QStringLiteral("datawindow.table.select=\"SELECT name, qty, flag, paytime, pid FROM t\""));
    ASSERT_EQ(dw->SetTransObject(&t), 1);
    Recorder rec;
    rec.watch(*dw, {"rowfocuschanged", "retrieveend", "retrievestart"});
    // Retrieve answers with the number of rows read. On failure the text of the database error is
    // shown with the message.
    ASSERT_EQ(dw->Retrieve(), 2) << dw->lastDbErrText().toStdString();
    // Handlers of retrieveend may therefore count on a current row being set.
    EXPECT_EQ(rec.log, QStringList({"retrievestart()", "rowfocuschanged(1)", "retrieveend(2)"}));
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_TRUE(isGreen(shot(*dw).pixel(680, rowMid(1))));
    // Lets go of the ledger before the fixture deletes the folder it lies in.
    t.Disconnect();
}

} // namespace

namespace
{

// Two rows of group a and one of b are enough to see the bands in their places. The group header
// is red and the trailer green, and the trailer sums the amounts of its group. The button at 500
// to 700 units serves the event test.
const char *kGroups = R"SRD(release 12.5;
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

TEST_F(DwControl, GroupBandsAreLaidOutBetweenRows)
{
    DataWindow dw(nullptr, QStringLiteral("dw_groups"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGroups)), 1);
    dw.view()->resize(400, 400);
    // The rows come sorted by grp. A group ends where the value changes from one row to the next,
    // so here a covers rows 1 and 2 and b covers row 3.
    dw.ImportString("a\t1\na\t2\nb\t5\n");
    using pb::yUnitsToPixels;
    // In pixels: the page header takes 10, a group header 15, a row 20 and a trailer 25.
    const int top = yUnitsToPixels(40);
    const int gh = yUnitsToPixels(60), rh = yUnitsToPixels(80), gt = yUnitsToPixels(100);
    struct Case {
        int y;
        long row;
    };
    // The points are the middles of the bands from top to bottom, at 17, 35, 55, 77 and 115
    // pixels. Group bands belong to no row and answer 0.
    const Case cases[] = {
        {top + gh / 2, 0},                         // group header of a
        {top + gh + rh / 2, 1},                    // row 1
        {top + gh + rh + rh / 2, 2},               // row 2
        {top + gh + 2 * rh + gt / 2, 0},           // trailer of a
        {top + gh + 2 * rh + gt + gh + rh / 2, 3}, // row 3 after b's header
    };
    for (const Case &c : cases)
        EXPECT_EQ(dw.GetRowAtPoint(QPoint(350, c.y)), c.row) << c.y;
    // The colours are read at pixel 350, to the right of the amount, the sum and the button, where
    // only the band is painted.
    QImage img = shot(dw);
    EXPECT_EQ(QColor(img.pixel(350, top + gh / 2)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(350, top + gh + 2 * rh + gt / 2)), QColor(0, 255, 0));
    // Worked out for row 2, the group is a, so the sum is 1 + 2 and leaves out the 5 of b.
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("sum(amount for group 1)"), 2), "3");
}

TEST_F(DwControl, ButtonDoubleClickAndEditChangedEvents)
{
    DataWindow dw(nullptr, QStringLiteral("dw_groups"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGroups)), 1);
    dw.view()->resize(400, 400);
    dw.ImportString("a\t1\n");
    Recorder rec;
    rec.watch(dw, {"clicked", "buttonclicked", "doubleclicked", "editchanged", "itemchanged"});
    // Header and group header end at 25 pixels; 5 more lead into row 1.
    const int y = pb::yUnitsToPixels(40 + 60) + 5;
    QWidget *vp = dw.view()->viewport();
    click(vp, QPoint(pb::xUnitsToPixels(600), y));
    // A button raises the ordinary clicked first and then its own event.
    ASSERT_EQ(rec.log.size(), 2);
    EXPECT_TRUE(rec.log[0].startsWith("clicked(") && rec.log[0].endsWith(",1,b_more)"))
        << rec.log[0].toStdString();
    EXPECT_EQ(rec.log[1], "buttonclicked(1,0,b_more)");
    rec.log.clear();
    const QPoint at(pb::xUnitsToPixels(100), y);
    // The double click is sent without a press before it, so no clicked comes in between.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &dbl);
    // value(0) gives an empty string when nothing was logged, so the check fails cleanly instead
    // of reading past the end of the list.
    EXPECT_TRUE(rec.log.value(0).startsWith("doubleclicked(") && rec.log.value(0).endsWith(",1,amount)"));
    rec.log.clear();
    ASSERT_TRUE(dw.editing());
    dw.editor()->selectAll();
    type(dw.editor(), "42");
    // The event comes once for each key, with the text as it stands after that key. itemchanged is
    // absent because nothing has been accepted yet.
    EXPECT_EQ(rec.log, QStringList({"editchanged(1,amount,4)", "editchanged(1,amount,42)"}));
    // Redraw off: the item still changes, the painting waits.
    dw.SetRedraw(false);
    // Accepting works on the data and does not depend on painting.
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.GetItemNumber(1, QStringLiteral("amount")), 42);
    dw.SetRedraw(true);
    EXPECT_EQ(rec.log.last(), "itemchanged(1,amount,42)");
}

} // namespace

namespace
{

// One column for each setting under test: a password edit, a display-only edit, a list without and
// with typing, and a drop-down DataWindow with typing. city and town have the same code table and
// differ in allowedit alone.
const char *kStyles = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=500 color="536870912" )
table(column=(type=char(10) name=pwd dbname="t.pwd" )
 column=(type=char(10) name=ro dbname="t.ro" )
 column=(type=char(10) name=city dbname="t.city" values="杭州	HZ/上海	SH/" )
 column=(type=char(10) name=town dbname="t.town" values="杭州	HZ/上海	SH/" )
 column=(type=char(20) name=kind dbname="t.kind" ) )
column(band=detail id=1 tabsequence=10 x="9" y="0" height="80" width="400" name=pwd edit.password=yes )
column(band=detail id=2 tabsequence=20 x="9" y="100" height="80" width="400" name=ro edit.displayonly=yes )
column(band=detail id=3 tabsequence=30 x="9" y="200" height="80" width="400" name=city ddlb.limit=0 ddlb.allowedit=no )
column(band=detail id=4 tabsequence=40 x="9" y="300" height="80" width="400" name=town ddlb.limit=0 ddlb.allowedit=yes )
column(band=detail id=5 tabsequence=50 x="9" y="400" height="80" width="400" name=kind dddw.name=d_kind_test dddw.displaycolumn=dname dddw.datacolumn=code dddw.allowedit=yes )
)SRD";

TEST_F(DwControl, EditStyleFlagsAndTypedText)
{
    DataWindow dw(nullptr, QStringLiteral("dw_styles"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kStyles)), 1);
    dw.view()->resize(400, 400);
    pb::DataWindowChild *child = nullptr;
    // The names for kind live in the child object, so they have to be imported before the column
    // can show 零售 for K1.
    ASSERT_EQ(dw.GetChild(QStringLiteral("kind"), &child), 1);
    child->ImportString(QString::fromUtf8("K1\t零售\nK2\t批发\n"));
    dw.ImportString(QString::fromUtf8("abc\tfixed\tHZ\tHZ\tK1\n"));

    struct Case {
        const char *column;
        bool password;
        bool readOnly;
        const char *shown;
    };
    // The password flag changes the echo mode, while the text of the editor stays readable to the
    // program. A list shows the name 杭州 for the stored HZ, and is read-only if typing is not
    // allowed.
    const Case cases[] = {
        {"pwd", true, false, "abc"},    {"ro", false, true, "fixed"},   {"city", false, true, "杭州"},
        {"town", false, false, "杭州"}, {"kind", false, false, "零售"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(c.column)), 1) << c.column;
        // A display-only column gets an editor as well; it is read-only, but it can take the
        // focus.
        ASSERT_TRUE(dw.editing()) << c.column;
        EXPECT_EQ(dw.editor()->echoMode() == QLineEdit::Password, c.password) << c.column;
        EXPECT_EQ(dw.editor()->isReadOnly(), c.readOnly) << c.column;
        EXPECT_EQ(dw.editor()->text(), QString::fromUtf8(c.shown)) << c.column;
    }
    // Typed text: a shown value stores its data, other text is kept where the
    // object allows typing.
    struct Typed {
        const char *column;
        const char *text;
        const char *stored;
    };
    // 上海 is in the list and is stored as its code SH. 北京 is not, so it is stored as typed, and the
    // same goes for the two kinds looked up in the child object.
    const Typed typed[] = {
        {"town", "上海", "SH"}, {"town", "北京", "北京"}, {"kind", "批发", "K2"}, {"kind", "团购", "团购"}};
    for (const Typed &t : typed) {
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(t.column)), 1);
        // SetText stands for typing here, since these characters have no key codes that the typing
        // helper could derive.
        dw.SetText(QString::fromUtf8(t.text));
        EXPECT_EQ(dw.AcceptText(), 1) << t.text;
        EXPECT_EQ(dw.GetItemString(1, QString::fromUtf8(t.column)), QString::fromUtf8(t.stored)) << t.text;
    }
}

} // namespace

TEST_F(DwControl, BitmapIsFoundByItsDeliveredNameAndScrollBarsFollowTheDesign)
{
    // A picture named as the program writes it ("src\banner.png") is found
    // under the start folder, and a control designed without scroll bars shows none.
    QTemporaryDir shop;
    // save() does not create folders, so src must be there before the picture is written.
    QDir(shop.path()).mkpath(QStringLiteral("src"));
    // 40 by 20 pixels is what 183 by 80 units come to, so the picture fills its object without
    // being stretched.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(shop.filePath(QStringLiteral("src/banner.png"))));
    // The start folder is shared by the whole process. It is kept here and put back as soon as the
    // picture has been taken.
    const QString oldStart = pb::StartDirectory();
    pb::setStartDirectory(shop.path());

    DataWindow dw(nullptr, QStringLiteral("dw_1"));
    // The doubled backslash is C++ notation; the source holds one, and the lookup has to cope with
    // it on systems that use slashes.
    ASSERT_EQ(dw.Create(QString::fromUtf8(
                  "release 12.5;\ndatawindow(units=0 processing=0 color=16777215)\n"
                  "detail(height=400)\n"
                  "table(column=(type=char(30) name=f_login dbname=\"f_login\"))\n"
                  "bitmap(band=detail filename=\"src\\banner.png\" x=\"0\" y=\"0\" height=\"80\" "
                  "width=\"183\" border=\"0\" name=p_1 visible=\"1\")\n")),
              1);
    dw.setHScrollBar(false);
    dw.setVScrollBar(false);
    // The detail is 400 units, 100 pixels, high and the view only 30, so there is more to show
    // than fits.
    dw.view()->resize(60, 30);
    dw.InsertRow(0);
    QApplication::processEvents();
    const QImage img = shot(dw);
    pb::setStartDirectory(oldStart);

    // 90 and 40 units are about pixel 20 and pixel 10, the middle of the picture.
    const QRgb c = img.pixel(pb::xUnitsToPixels(90), pb::yUnitsToPixels(40));
    EXPECT_GT(qRed(c), 200);
    EXPECT_LT(qGreen(c), 60);
    EXPECT_FALSE(dw.view()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(dw.view()->verticalScrollBar()->isVisible());
}

TEST_F(DwControl, TallNarrowTextWrapsIntoAColumn)
{
    // A text box narrower than two characters and several lines high shows
    // its characters one under another, not one clipped line.
    DataWindow dw(nullptr, QStringLiteral("dw_text"));
    // 110 units are 24 pixels, less than two characters of 16 pixels, so a line holds just one of
    // the four. 800 units are 200 pixels, room enough for all four lines.
    ASSERT_EQ(dw.Create(QString::fromUtf8(
                  "release 12.5;\ndatawindow(units=0 processing=0 color=16777215)\n"
                  "detail(height=800)\n"
                  "table(column=(type=char(10) name=a dbname=\"a\"))\n"
                  "text(band=detail alignment=\"0\" text=\"欢迎使用\" x=\"0\" y=\"0\" height=\"800\" "
                  "width=\"110\" color=\"0\" font.face=\"宋体\" font.height=\"-12\" name=t_1 visible=\"1\" "
                  "background.mode=\"1\")\n")),
              1);
    dw.view()->resize(100, 220);
    dw.InsertRow(0);
    QApplication::processEvents();
    const QImage img = shot(dw);
    // Counts the pixel rows that contain any dark pixel; the inner loop stops at the first one
    // found.
    int inkRows = 0;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 100;
        inkRows += ink;
    }
    // The outer loop runs to the end, so the last assignment that sticks is the lowest dark row.
    // Both marks start at -1, meaning that no dark pixel was found.
    int lastInk = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                lastInk = y;
    int firstInk = -1;
    for (int y = 0; y < img.height() && firstInk < 0; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100) {
                firstInk = y;
                break;
            }
    // Four characters of about 16 pixels stacked from the top: one line of
    // text would give some 12-16 rows of ink, centred.
    EXPECT_GE(firstInk, 0);
    // The first character begins at the top of the box and is not centred in its height.
    EXPECT_LT(firstInk, 8);
    // Below pixel 48 only the fourth character can have left a mark, so the stack is at least four
    // lines high.
    EXPECT_GT(lastInk, 3 * 16);
    EXPECT_GT(inkRows, 3 * 10);
}

namespace
{

// Two rows a detail line. Each row's copy of the name, of its row number and
// of the current-row rectangle is its own object placed for that row; the
// row number's box is red on row 4.
const char *kNup = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 rows_per_detail=2 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" ) )
rectangle(band=detail x="0" y="0" height="80" width="900" name=r_cur_1 visible="0~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="65280" pen.style="5" pen.width="5" pen.color="65280" background.mode="2" background.color="0" row_in_detail=1 )
rectangle(band=detail x="1000" y="0" height="80" width="900" name=r_cur_2 visible="0~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="65280" pen.style="5" pen.width="5" pen.color="65280" background.mode="2" background.color="0" row_in_detail=2 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=1 )
compute(band=detail alignment="0" expression="getrow()" border="0" color="0" x="420" y="0" height="80" width="200" name=c_row_1 font.face="Tahoma" font.height="-10" background.mode="2" background.color="16777215~tif(getrow() = 4, 255, 16777215)" row_in_detail=1 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="1009" y="0" height="80" width="400" name=name_2 font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=2 )
compute(band=detail alignment="0" expression="getrow()" border="0" color="0" x="1420" y="0" height="80" width="200" name=c_row_2 font.face="Tahoma" font.height="-10" background.mode="2" background.color="16777215~tif(getrow() = 4, 255, 16777215)" row_in_detail=2 )
)SRD";

// Fills the two-up definition with names n1, n2 and so on. The view is 500 pixels wide, so the
// second place, which ends at 1900 units or about pixel 416, is visible as well.
std::unique_ptr<DataWindow> makeNup(int rows)
{
    auto dw = std::make_unique<DataWindow>(nullptr, QStringLiteral("dw_nup"));
    EXPECT_EQ(dw->Create(QString::fromUtf8(kNup)), 1);
    dw->view()->resize(500, 100);
    QString data;
    for (int i = 1; i <= rows; ++i)
        data += QStringLiteral("n%1\n").arg(i);
    dw->ImportString(data);
    QApplication::processEvents();
    return dw;
}

// The viewport point at PBU x in the middle of detail line `line` (20 px a line).
QPoint inLine(int xUnits, int line)
{
    return QPoint(pb::xUnitsToPixels(xUnits), (line - 1) * pb::yUnitsToPixels(80) + 10);
}

// Dark pixels between two PBU x positions in detail line `line`.
int inkIn(const QImage &img, int fromUnits, int toUnits, int line)
{
    // The count takes the full height of the line. Text is dark here, while the pure green of the
    // current-row rectangle has a grey value above 100 and is not counted.
    int n = 0;
    const int top = (line - 1) * pb::yUnitsToPixels(80);
    for (int x = pb::xUnitsToPixels(fromUnits); x < pb::xUnitsToPixels(toUnits); ++x)
        for (int y = top; y < top + pb::yUnitsToPixels(80); ++y)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

TEST_F(DwControl, RowsPerDetailShowConsecutiveRowsSideBySide)
{
    auto dw = makeNup(5);
    // The property keeps its design value, whatever the case in which its name is asked for.
    EXPECT_EQ(dw->Describe(QStringLiteral("DataWindow.Rows_Per_Detail")), "2");
    // Each copy answers its own row; between the copies, the row whose objects lie there.
    struct Case {
        int x;
        int line;
        long row;
    };
    const Case cases[] = {{200, 1, 1}, {1200, 1, 2}, {200, 2, 3}, {1200, 2, 4},
                          {200, 3, 5}, {950, 2, 3},  {1950, 2, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(dw->GetRowAtPoint(inLine(c.x, c.line)), c.row) << c.x << " in line " << c.line;

    const QColor red(255, 0, 0), white(255, 255, 255);
    QImage img = shot(*dw);
    // getrow() is each copy's row: only row 4's box, the second of line 2, is red.
    EXPECT_EQ(QColor(img.pixel(inLine(1600, 2))), red);
    EXPECT_EQ(QColor(img.pixel(inLine(600, 2))), white);
    EXPECT_EQ(QColor(img.pixel(inLine(1600, 1))), white);
    // 750 and 1750 units are where the two rectangles have no text over them. Row 1 is current
    // after the import, so the left one shows alone.
    EXPECT_TRUE(isGreen(img.pixel(inLine(750, 1))));
    EXPECT_FALSE(isGreen(img.pixel(inLine(1750, 1))));
    // The last line holds one row: its second copy shows nothing.
    EXPECT_GT(inkIn(img, 9, 620, 3), 0);
    // Five rows need three lines, and the last has room for a sixth that does not exist. Neither
    // its name nor its row number may be drawn.
    EXPECT_EQ(inkIn(img, 1009, 1900, 3), 0);

    // A click on the second copy makes its row current, and the edit opens there.
    Recorder rec;
    rec.watch(*dw, {"rowfocuschanged"});
    click(dw->view()->viewport(), inLine(1200, 1));
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanged(2)"}));
    ASSERT_TRUE(dw->editing());
    EXPECT_EQ(dw->editor()->text(), "n2");
    // The editor belongs to the copy in the second place, at 1009 units, not to the first one at
    // 9. Two pixels of slack allow for the edit's own margin.
    EXPECT_NEAR(dw->editor()->x(), pb::xUnitsToPixels(1009), 2);
    img = shot(*dw);
    EXPECT_TRUE(isGreen(img.pixel(inLine(1750, 1))));
    EXPECT_FALSE(isGreen(img.pixel(inLine(750, 1))));

    // A selected row is marked over its own part of the line only.
    dw->SelectRow(3, true);
    img = shot(*dw);
    // The highlight is one of the system colours, so the expected value is looked up and not
    // written as a number.
    EXPECT_EQ(QColor(img.pixel(inLine(750, 2))), pb::toQColor(pb::PBCOLOR_SYSTEM + pb::COLOR_HIGHLIGHT));
    EXPECT_EQ(QColor(img.pixel(inLine(1750, 2))), white);
}

TEST_F(DwControl, RowsPerDetailScrollByLines)
{
    auto dw = makeNup(1001);
    const int linePx = pb::yUnitsToPixels(80);
    ASSERT_EQ(dw->ScrollToRow(502), 1);
    EXPECT_EQ(dw->view()->verticalScrollBar()->value(), 250 * linePx);
    EXPECT_EQ(dw->GetRowAtPoint(inLine(200, 1)), 501);
    EXPECT_EQ(dw->GetRowAtPoint(inLine(1200, 1)), 502);
    // A page is the lines that fit, two rows each.
    key(dw->view(), Qt::Key_PageDown);
    // If 5 lines fit, the current row moves on by 10, from 502 to 512, and stays in the second
    // place.
    EXPECT_EQ(dw->GetRow(), 502 + 2 * (dw->view()->viewport()->height() / linePx));
    ASSERT_EQ(dw->ScrollToRow(1001), 1);
    // 1001 rows make 501 lines, the last of them half filled. The range is their total height less
    // what the view shows at once.
    EXPECT_EQ(dw->view()->verticalScrollBar()->maximum(), 501 * linePx - dw->view()->viewport()->height());
    // Scrolled to the end, the last line stands at the bottom edge. 1001 is odd, so it is found in
    // the left place.
    EXPECT_EQ(dw->GetRowAtPoint(QPoint(pb::xUnitsToPixels(200), dw->view()->viewport()->height() - 5)), 1001);
}

// A quantity must be positive and typed in at most three digits; a code has
// three characters and no message of its own.
const char *kRules = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=200 color="16777215" )
table(column=(type=long name=qty dbname="t.qty" validation="qty > 0 and len(gettext()) < 4" validationmsg="'数量不能是 ' + gettext()" )
 column=(type=char(10) name=code dbname="t.code" validation="len(code) = 3" )
 column=(type=datetime name=paid dbname="t.paid" validation="string(paid, 'yyyy') >= '2016'" ) )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=qty background.mode="1" )
column(band=detail id=2 tabsequence=20 border="0" color="0" x="9" y="100" height="80" width="400" name=code background.mode="1" )
column(band=detail id=3 tabsequence=30 border="0" color="0" x="9" y="200" height="80" width="400" name=paid format="yyyy-mm-dd hh:mm:ss" background.mode="1" )
)SRD";

// Runs typed values through the rule and the answers of itemerror, then checks the item, the edit,
// the message and the number of events together.
TEST_F(DwControl, ValidationRuleRefusesTypedValues)
{
    // One typed value and what must follow from it. accepted is the answer of AcceptText; errors
    // and changes count the itemerror and itemchanged events.
    struct Case {
        const char *column;
        const char *typed;
        long answer; // of itemerror
        int accepted;
        int errors;
        int changes;
        const char *box; // null: no message box
        const char *stored;
        const char *shown; // in the edit afterwards
    };
    // With 0 typed for qty the four answers part: 0 shows the rule's message and refuses, 1
    // refuses silently, 2 stores the 0 although the rule fails, and 3 returns to the stored 5. In
    // each of these itemchanged stays out. code has no message of its own, so the standard one
    // with the typed text appears.
    const Case cases[] = {
        // The rule sees the typed value under the column's name.
        {"qty", "0", 0, -1, 1, 0, "数量不能是 0", "5", "0"},
        {"qty", "0", 1, -1, 1, 0, nullptr, "5", "0"},
        {"qty", "0", 2, 1, 1, 0, nullptr, "0", "0"},
        {"qty", "0", 3, 1, 1, 0, nullptr, "5", "5"},
        // gettext() is the typed text.
        {"qty", "1234", 0, -1, 1, 0, "数量不能是 1234", "5", "1234"},
        {"code", "ab", 0, -1, 1, 0, "项目“ab”没有通过有效性检查。", "abc", "ab"},
        // Text that is no number fails before the rule, once, and is never stored.
        {"qty", "x", 2, -1, 1, 0, nullptr, "5", "x"},
        {"qty", "42", 0, 1, 0, 1, nullptr, "42", "42"},
        // A rule drawing the edited date-time reads the typed one, not the stored one.
        {"paid", "2017-03-04 05:06:07", 0, 1, 0, 1, nullptr, "2017-03-04 05:06:07", "2017-03-04 05:06:07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed + " answer " + std::to_string(c.answer));
        DataWindow dw(nullptr, QStringLiteral("dw_rules"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kRules)), 1);
        dw.view()->resize(300, 200);
        // The stored date is in 2015 and would itself fail the rule, so the accepted 2017 shows
        // which of the two the rule has read.
        dw.ImportString(QStringLiteral("5\tabc\t2015-01-01 00:00:00\n"));
        // Hides the fixture's counter of the same name inside the loop. It is needed here because
        // the text of the message is checked, not only the number of boxes.
        pb::ScopedMessageBoxAnswers boxes;
        int errors = 0, changes = 0;
        dw.setEvent("itemerror", [&](const pb::EventArgs &a) {
            ++errors;
            // Holds for both reasons of failure: a value refused by the rule and text that does
            // not fit the type.
            EXPECT_EQ(a[2].toString(), QString::fromUtf8(c.typed));
            return c.answer;
        });
        dw.setEvent("itemchanged", [&](const pb::EventArgs &) {
            ++changes;
            return 0L;
        });
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(c.column)), 1);
        dw.SetText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dw.AcceptText(), c.accepted);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(boxes.count(), c.box ? 1 : 0);
        if (c.box) {
            // Read only when a box was expected, as there is no last one otherwise.
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.box));
        }
        EXPECT_EQ(dw.GetItemString(1, QString::fromUtf8(c.column)), QString::fromUtf8(c.stored));
        // After a refusal the typed text is still there to be corrected; after answer 3 the edit
        // shows the stored value again.
        EXPECT_EQ(dw.editor()->text(), QString::fromUtf8(c.shown));
    }

    // Leaving the item asks the rule too: a refused value keeps the focus.
    DataWindow dw(nullptr, QStringLiteral("dw_rules"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kRules)), 1);
    dw.ImportString(QStringLiteral("5\tabc\n"));
    dw.setEvent("itemerror", [](const pb::EventArgs &) { return 1L; });
    ASSERT_EQ(dw.SetColumn(QStringLiteral("qty")), 1);
    dw.SetText(QStringLiteral("-3"));
    // -3 is a number and fails on qty > 0. Tab would go on to code, but the refusal keeps the
    // column and the stored 5.
    key(dw.editor(), Qt::Key_Tab);
    EXPECT_EQ(dw.GetColumnName(), "qty");
    EXPECT_EQ(dw.GetItemNumber(1, QStringLiteral("qty")), 5);
}

// Orders with their lines nested: the report sits 25 px down the 100 px row,
// 100 px from the left, 60 px high (four lines of 15 px), boxed.
const char *kOrders = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=400 color="16777215" )
table(column=(type=long name=id dbname="orders.id" )
 column=(type=char(20) name=title dbname="orders.title" )
 retrieve="SELECT id, title FROM orders ORDER BY id" )
column(band=detail id=2 x="9" y="0" height="80" width="400" name=title font.face="Tahoma" background.mode="1" )
report(band=detail dataobject="d_lines_test" x="457" y="100" height="240" width="1143" border="2" nest_arguments=(("id")) name=dw_lines visible="1" )
)SRD";

// The middle of nested line `line` of parent row `row`, at 300 px across.
QPoint nestedLine(int row, int line)
{
    return QPoint(300, (row - 1) * 100 + 25 + (line - 1) * 15 + 7);
}

// Without a transaction nothing is read for the single parent rows, so the rows put into the child
// by hand appear in both of them.
TEST_F(DwControl, NestedReportWithoutRetrieveShowsItsChildInEveryRow)
{
    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    dw.view()->resize(400, 300);
    dw.ImportString(QString::fromUtf8("1\t甲\n2\t乙\n"));
    pb::DataWindowChild *child = nullptr;
    // The report's child is fetched by the name of the report object, in the way a drop-down's
    // child is fetched by its column.
    ASSERT_EQ(dw.GetChild(QStringLiteral("dw_lines"), &child), 1);
    child->ImportString(QStringLiteral("a\nb\n"));
    const QImage img = shot(dw);
    for (int row : {1, 2}) {
        EXPECT_TRUE(isGreen(img.pixel(nestedLine(row, 1)))) << row;
        // Item b is red by the colour expression in kLines, item a green, and there is no third
        // line, so the white of the parent shows.
        EXPECT_EQ(QColor(img.pixel(nestedLine(row, 2))), QColor(255, 0, 0)) << row;
        EXPECT_EQ(QColor(img.pixel(nestedLine(row, 3))), QColor(255, 255, 255)) << row;
        // Pixel 50 lies left of the report, which starts at 100: the child must not paint outside
        // its rectangle.
        EXPECT_EQ(QColor(img.pixel(50, nestedLine(row, 1).y())), QColor(255, 255, 255)) << row;
    }
}

TEST_F(DwControl, NestedReportDrawsTheRowsOfEachParentRowInItsRectangle)
{
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    ASSERT_EQ(t.Execute("CREATE TABLE orders (id INTEGER, title VARCHAR(20))"), 0);
    ASSERT_EQ(t.Execute("CREATE TABLE line (pid INTEGER, item VARCHAR(20))"), 0);
    QStringList inserts = {"INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                           "INSERT INTO orders VALUES (3, 'z')", "INSERT INTO line VALUES (1, 'a')",
                           "INSERT INTO line VALUES (1, 'b')",   "INSERT INTO line VALUES (2, 'c')"};
    // Nine lines of 15 pixels need 135, more than the 60 pixels of the report.
    for (int k = 1; k <= 9; ++k)
        inserts << QStringLiteral("INSERT INTO line VALUES (3, 'k%1')").arg(k);
    for (const QString &sql : inserts)
        ASSERT_EQ(t.Execute(sql), 0) << sql.toStdString();

    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    dw.view()->resize(400, 400);
    // Given to the parent alone; the nested reports read their lines through it too. Their :pid is
    // filled from the id of the parent row, as nest_arguments says.
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    // Counts the orders. The lines read for the nested reports are not part of the answer.
    ASSERT_EQ(dw.Retrieve(), 3) << dw.lastDbErrText().toStdString();
    QImage img = shot(dw);
    const QColor red(255, 0, 0), white(255, 255, 255);
    // Order 1 has a and b, order 2 only c.
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(1, 1))));
    EXPECT_EQ(QColor(img.pixel(nestedLine(1, 2))), red);
    EXPECT_EQ(QColor(img.pixel(nestedLine(1, 3))), white);
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(2, 1))));
    EXPECT_EQ(QColor(img.pixel(nestedLine(2, 2))), white);
    // Order 3's nine lines are cut at the box: four show, and under the box's
    // bottom edge the parent's band goes on.
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(3, 4))));
    // Row 3 starts at 200 and the box at 225. It is 60 pixels high, so 284 is its last pixel row,
    // where the black border runs.
    EXPECT_EQ(QColor(img.pixel(300, 200 + 25 + 59)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(img.pixel(nestedLine(3, 5))), white);

    // Sized to its rows, the report grows with its parent row.
    ASSERT_EQ(dw.Modify(QStringLiteral("dw_lines.height.autosize=yes datawindow.detail.height.autosize=yes")),
              "");
    // Two lines would need 100 + 120 = 220 units, less than the designed 400, so the row keeps
    // 400. Nine lines need 100 + 540 = 640, and row 3 grows to that.
    EXPECT_EQ(dw.rowHeightUnits(1), 400);
    EXPECT_EQ(dw.rowHeightUnits(3), 100 + 9 * 60);
    img = shot(dw);
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(3, 9))));
    t.Disconnect();
}

TEST_F(DwControl, RowHeightInEngineExpressionsIsTheDrawnHeight)
{
    // Created through Modify once the definition is loaded. The field is 80 units high, as the
    // band is, so it does not make the row taller by itself.
    const QString withCompute = QStringLiteral(
        "create compute(band=detail expression=\"rowheight()\" x=\"700\" y=\"0\" height=\"80\" "
        "width=\"300\" name=c_h )");
    const QString rows = QString::fromUtf8("短\n") + QString::fromUtf8("很长的备注文字").repeated(12) + "\n";
    DataWindow dw(nullptr, QStringLiteral("dw_measure"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kAutosize)), 1);
    ASSERT_EQ(dw.Modify(withCompute), "");
    dw.ImportString(rows);
    // The same definition and rows in a DataStore, which has no view and so nothing to measure
    // text with.
    pb::DataStore alone;
    ASSERT_EQ(alone.Create(QString::fromUtf8(kAutosize)), 1);
    alone.Modify(withCompute);
    alone.ImportString(rows);

    // Asks through the base class. The engine's own evaluation must then use the height the
    // control has measured, for a Describe as well as for a computed field.
    pb::DwEngine &engine = dw;
    EXPECT_EQ(dw.rowHeightUnits(1), 80);
    EXPECT_GT(dw.rowHeightUnits(2), 160);
    for (long row : {1L, 2L}) {
        const QString measured = QString::number(dw.rowHeightUnits(row));
        EXPECT_EQ(engine.Describe(QStringLiteral("evaluate('rowheight()', %1)").arg(row)), measured) << row;
        EXPECT_EQ(engine.displayText(QStringLiteral("c_h"), row), measured) << row;
        // Without a control the engine knows only the design.
        EXPECT_EQ(alone.displayText(QStringLiteral("c_h"), row), "80") << row;
    }
}

// The control adds events, an editor and a layout to what the engine does. A caller that holds
// only a reference to the base class must get them too.
TEST_F(DwControl, CallsThroughTheEngineReachTheControl)
{
    DataWindow dw(nullptr, QStringLiteral("dw_engine"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGrid)), 1);
    dw.view()->resize(700, 300);
    Recorder rec;
    rec.watch(dw, {"rowfocuschanging", "rowfocuschanged"});
    pb::DwEngine &engine = dw;
    ASSERT_EQ(engine.ImportString(QStringLiteral("a\t1\t0\t2024-03-01 10:00:00\t7\n"
                                                 "b\t2\t0\t2024-03-01 10:00:00\t7\n"
                                                 "c\t3\t0\t2024-03-01 10:00:00\t7\n")),
              3);
    EXPECT_EQ(engine.SetRow(2), 1);
    // The import made row 1 current and raised rowfocuschanged alone, with no rowfocuschanging
    // before it. SetRow then raised both.
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanged(1)", "rowfocuschanging(1,2)", "rowfocuschanged(2)"}));
    // The edit shows an item set through the engine.
    ASSERT_TRUE(dw.editing());
    EXPECT_EQ(engine.SetItem(2, QStringLiteral("name"), Value("zz")), 1);
    EXPECT_EQ(dw.editor()->text(), "zz");
    // A taller detail band moves the rows at once.
    EXPECT_EQ(engine.Modify(QStringLiteral("datawindow.detail.height=160")), "");
    // Under the header of 20 pixels, row 1 now takes 40, so pixel 70 lies in row 2. At the old
    // height it would have been in row 3.
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, pb::yUnitsToPixels(80 + 160) + 10)), 2);
}

// Objects that write few or none of their drawn properties, on a blue band:
// what they show comes from the property schema's defaults.
const char *kPlain = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=200 color="16711680" )
table(column=(type=char(20) name=name dbname="t.name" ) )
rectangle(band=detail x="9" y="10" height="80" width="400" name=r_plain )
rectangle(band=detail x="500" y="10" height="80" width="400" name=r_set brush.hatch="7" brush.color="255" pen.style="5" pen.color="255~tif(getrow() = 2, 65280, 255)" )
ellipse(band=detail x="1000" y="10" height="80" width="200" name=e_plain )
text(band=detail x="9" y="100" height="80" width="400" text="t" name=t_plain )
column(band=detail id=1 x="500" y="100" height="80" width="400" name=name )
line(band=detail x1="0" y1="190" x2="900" y2="190" name=l_plain )
compute(band=detail expression="getrow()" x="1000" y="100" height="80" width="200" name=c_plain background.mode="2" background.color="255~tif(getrow() = 2, 65280, 255)" visible="1~tif(getrow() = 3, 0, 1)" )
)SRD";

// What Describe answers for a drawn property, as the drawing resolves it for a row.
QString describedFor(DataWindow &dw, const QString &answer, long row)
{
    // A question mark means that the property exists but has no value, for which the drawing holds
    // an empty string.
    if (answer == QLatin1String("?"))
        return QString();
    // A property with an expression is answered in quotes as the plain value, a tab and the
    // expression. Without a tab the answer is already the value.
    const int tab = answer.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return answer;
    // For "1, tab, if(getrow() = 1, 2, 6)" in quotes, the part after the tab is taken and the
    // closing quote dropped. Evaluated for row 1 it gives 2, for row 2 it gives 6.
    QString expr = answer.mid(tab + 1);
    expr.chop(1); // the closing quote
    // Quotes inside the expression arrive as a tilde and a quote, and must be plain again before
    // it can be evaluated.
    expr.replace(QStringLiteral("~\""), QStringLiteral("\""));
    return dw.EvaluateText(expr, row);
}

TEST_F(DwControl, DescribeAndTheDrawingAnswerTheSameDefaults)
{
    DataWindow dw(nullptr, QStringLiteral("dw_plain"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kPlain)), 1);
    dw.ImportString(QStringLiteral("a\nb\nc\n"));
    // One object of each kind found in kPlain, and a second rectangle with its own brush and an
    // expression for its pen.
    const QStringList objects = {"r_plain", "r_set", "e_plain", "t_plain", "name", "l_plain", "c_plain"};
    int compared = 0;
    for (const QString &object : objects) {
        // Goes through the properties the drawing knows, by their own table of names, so a
        // property added there is compared without a change here.
        for (int slot = 0; slot < pb::DwLook::SlotCount; ++slot) {
            const QString property = QString::fromLatin1(pb::DwLook::propertyName(slot));
            const QString answer = dw.Describe(object + QLatin1Char('.') + property);
            if (answer == QLatin1String("!"))
                continue; // not a property of this kind
            // Three rows, because the expressions in kPlain change at row 2 for the colours and at
            // row 3 for the visibility of c_plain.
            for (long row : {1L, 2L, 3L}) {
                EXPECT_EQ(dw.lookValue(object, property, row), describedFor(dw, answer, row))
                    << object.toStdString() << "." << property.toStdString() << " row " << row;
                ++compared;
            }
        }
    }
    // If the names stopped matching, the loop would skip everything and pass; a minimum of
    // comparisons rules that out.
    EXPECT_GT(compared, 100);
    // The defaults decided for shapes and backgrounds: a shape fills solid white,
    // an object paints nothing behind itself unless told.
    struct Case {
        const char *key;
        const char *answer;
    };
    // An exclamation mark says that the kind of object has no such property, as with a brush on a
    // line or a text. A question mark says it could have one but none is set.
    const Case cases[] = {{"r_plain.brush.hatch", "6"},
                          {"r_plain.brush.color", "16777215"},
                          {"e_plain.brush.hatch", "6"},
                          {"r_plain.pen.width", "1"},
                          {"t_plain.background.mode", "1"},
                          {"t_plain.background.color", "536870912"},
                          {"r_plain.background.color", "536870912"},
                          {"t_plain.format", "?"},
                          {"l_plain.brush.hatch", "!"},
                          {"t_plain.brush.color", "!"}};
    for (const Case &c : cases)
        EXPECT_EQ(dw.Describe(QString::fromUtf8(c.key)), QString::fromUtf8(c.answer)) << c.key;
}

TEST_F(DwControl, RectangleWithoutBrushPaintsAsDescribed)
{
    DataWindow dw(nullptr, QStringLiteral("dw_plain"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kPlain)), 1);
    dw.view()->resize(400, 200);
    dw.ImportString(QStringLiteral("a\n"));
    const QColor blue(0, 0, 255);
    // Hatch 7 leaves the inside unpainted, so the blue of the band would be expected; with any
    // other value the colour of the brush is. The default of 6 with 16777215 gives white.
    const int hatch = dw.Describe(QStringLiteral("r_plain.brush.hatch")).toInt();
    const QColor fill =
        hatch == 7 ? blue : pb::toQColor(dw.Describe(QStringLiteral("r_plain.brush.color")).toLongLong());
    const QImage before = shot(dw);
    // 200 and 50 units lie in the middle of r_plain, which reaches from 9 to 409 across and from
    // 10 to 90 down.
    const QPoint inside(pb::xUnitsToPixels(200), pb::yUnitsToPixels(50));
    EXPECT_EQ(QColor(before.pixel(inside)), fill);
    // Nothing behind a text that asks for no background: the band shows.
    EXPECT_EQ(QColor(before.pixel(pb::xUnitsToPixels(380), pb::yUnitsToPixels(170))), blue);
    // Written out as Describe answers them, the properties paint the very same picture.
    QStringList mods;
    for (const char *key :
         {"r_plain.brush.hatch", "r_plain.brush.color", "r_plain.pen.width", "r_plain.pen.style",
          "r_plain.pen.color", "r_plain.background.mode", "r_plain.background.color",
          "t_plain.background.mode", "t_plain.background.color"})
        mods << QString::fromUtf8(key) + QLatin1Char('=') + dw.Describe(QString::fromUtf8(key));
    // The answers of Describe go back in as they are, so this also shows that Modify understands
    // them.
    ASSERT_EQ(dw.Modify(mods.join(QLatin1Char(' '))), "");
    EXPECT_EQ(dw.Describe(QStringLiteral("r_plain.brush.hatch")), QString::number(hatch));
    // The pictures are compared pixel by pixel. Any default that differed between Describe and the
    // drawing could show up here.
    EXPECT_TRUE(shot(dw) == before);
}

TEST_F(DwControl, ModifyChecksTheTypeOfSchemaProperties)
{
    DataWindow dw(nullptr, QStringLiteral("dw_plain"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kPlain)), 1);
    struct Case {
        const char *modification;
        bool accepted;
    };
    // The changes are applied one after the other to the same control. A number property takes a
    // number or a value with an expression, a yes-or-no property takes no but not maybe, and text
    // properties such as text and tag take anything, 12px included.
    const Case cases[] = {{"r_plain.brush.hatch=2", true},
                          {"r_plain.brush.hatch='1~tif(getrow() = 1, 2, 6)'", true},
                          {"r_plain.brush.hatch=solid", false},
                          {"t_plain.visible=no", true},
                          {"t_plain.visible=maybe", false},
                          {"t_plain.text='any text at all'", true},
                          {"t_plain.x=12px", false},
                          {"t_plain.tag=12px", true}};
    for (const Case &c : cases)
        EXPECT_EQ(dw.Modify(QString::fromUtf8(c.modification)).isEmpty(), c.accepted) << c.modification;
    // The second case replaced the 2 of the first, and the refused word after it changed nothing.
    EXPECT_EQ(dw.Describe(QStringLiteral("r_plain.brush.hatch")), "\"1\tif(getrow() = 1, 2, 6)\"");
    // The accepted no is held as 0, and the refused maybe has not replaced it.
    EXPECT_EQ(dw.lookValue(QStringLiteral("t_plain"), QStringLiteral("visible"), 1), "0");
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    // Answering false passes the event on, so the widget still paints itself and is merely
    // watched.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The plain list used for both source and target. Their columns have to match for rows to be
// copied, moved or shared between them.
const char *kNames = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" ) )
column(band=detail id=1 tabsequence=10 x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" )
)SRD";

// Covers the four ways in which rows reach a control through another object or a saved state, with
// no call on the control that would lay it out again.
TEST_F(DwControl, RowsPutInFromOutsideAreShownAtOnce)
{
    using Op = std::function<int(pb::DataStore &, DataWindow &)>;
    // run answers 1 for success, and rows is the number the control must hold afterwards.
    struct Case {
        const char *name;
        Op run;
        long rows;
    };
    const Case cases[] = {
        {"RowsCopy",
         [](pb::DataStore &ds, DataWindow &dw) {
             return ds.RowsCopy(1, 30, pb::DwBuffer::Primary, dw, 1, pb::DwBuffer::Primary);
         },
         30},
        {"RowsMove",
         [](pb::DataStore &ds, DataWindow &dw) {
             return ds.RowsMove(1, 20, pb::DwBuffer::Primary, dw, 1, pb::DwBuffer::Primary);
         },
         20},
        {"ShareData", [](pb::DataStore &ds, DataWindow &dw) { return ds.ShareData(dw); }, 30},
        {"SetFullState",
         [](pb::DataStore &ds, DataWindow &dw) {
             QByteArray blob;
             ds.GetFullState(blob);
             // SetFullState answers with a positive number on success, which is brought to the 1
             // the other operations give.
             return dw.SetFullState(blob) > 0 ? 1 : -1;
         },
         30},
    };
    QString data;
    for (int i = 1; i <= 30; ++i)
        data += QStringLiteral("n%1\n").arg(i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the control, so when rows are shared their owner is destroyed after the
        // one that borrows them.
        pb::DataStore ds;
        ASSERT_EQ(ds.Create(QString::fromUtf8(kNames)), 1);
        ds.ImportString(data);
        DataWindow dw(nullptr, QStringLiteral("dw_names"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kNames)), 1);
        dw.view()->resize(200, 100);
        // Paint events reach only a visible widget, so the view is shown, and its first paint is
        // worked off before the counting starts.
        dw.view()->show();
        QApplication::processEvents();
        // Without rows there is nothing to scroll. The range checked later can therefore come only
        // from the rows put in.
        ASSERT_EQ(dw.view()->verticalScrollBar()->maximum(), 0);
        PaintCounter counter;
        dw.view()->viewport()->installEventFilter(&counter);
        // Nothing else is done to the control between this and the checks, apart from letting the
        // events run.
        ASSERT_EQ(c.run(ds, dw), 1);
        QApplication::processEvents();
        EXPECT_EQ(dw.RowCount(), c.rows);
        EXPECT_GT(counter.paints, 0);
        // The scroll range follows the rows at once, with the first row current and in its edit.
        EXPECT_EQ(dw.view()->verticalScrollBar()->maximum(),
                  int(c.rows) * pb::yUnitsToPixels(80) - dw.view()->viewport()->height());
        EXPECT_EQ(dw.GetRow(), 1);
        ASSERT_TRUE(dw.editing());
        EXPECT_EQ(dw.editor()->text(), "n1");
        dw.view()->viewport()->removeEventFilter(&counter);
        // Ends the sharing while both objects still exist. For the other operations there is
        // nothing to end.
        ds.ShareDataOff();
    }
}

// Two rows a line and a group by kind: a line never runs across the start of a
// group, and each group has its header (red) and trailer (green, with a count).
const char *kNupGroups = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 rows_per_detail=2 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=char(1) name=kind dbname="t.kind" ) )
group(level=1 header.height=40 trailer.height=40 by=("kind" ) header.color="255" trailer.color="65280" )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=1 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="1009" y="0" height="80" width="400" name=name_2 font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=2 )
compute(band=trailer.1 expression="count(name for group 1)" x="1500" y="0" height="40" width="200" name=c_count font.face="Tahoma" font.height="-6" )
)SRD";

// Combines two rows a line with groups. Five rows that would fill three lines without a break are
// split 3 and 2, so the second line is left half empty and row 4 starts a new one.
TEST_F(DwControl, RowsPerDetailWithGroups)
{
    DataWindow dw(nullptr, QStringLiteral("dw_nupg"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kNupGroups)), 1);
    dw.view()->resize(500, 300);
    dw.ImportString(QStringLiteral("a\tA\nb\tA\nc\tA\nd\tB\ne\tB\n"));
    QApplication::processEvents();
    using pb::yUnitsToPixels;
    const int gh = yUnitsToPixels(40), lh = yUnitsToPixels(80);
    // header A, [a b], [c], trailer A, header B, [d e], trailer B
    const int lineA1 = gh, lineA2 = gh + lh, trailerA = gh + 2 * lh, headerB = trailerA + gh,
              lineB = headerB + gh, trailerB = lineB + lh;
    struct Case {
        int xUnits;
        int y;
        long row;
    };
    // On the detail lines the place across decides the row; on the group bands it does not matter
    // and the answer is 0.
    const Case cases[] = {{200, gh / 2, 0},      {200, lineA1 + 10, 1},  {1200, lineA1 + 10, 2},
                          {200, lineA2 + 10, 3}, {200, trailerA + 5, 0}, {200, headerB + 5, 0},
                          {200, lineB + 10, 4},  {1200, lineB + 10, 5},  {200, trailerB + 5, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(dw.GetRowAtPoint(QPoint(pb::xUnitsToPixels(c.xUnits), c.y)), c.row)
            << c.xUnits << "," << c.y;
    QImage img = shot(dw);
    const QColor red(255, 0, 0), green(0, 255, 0);
    EXPECT_EQ(QColor(img.pixel(5, gh / 2)), red);
    EXPECT_EQ(QColor(img.pixel(5, trailerA + 5)), green);
    EXPECT_EQ(QColor(img.pixel(5, headerB + 5)), red);
    EXPECT_EQ(QColor(img.pixel(5, trailerB + 5)), green);
    // c ends group A alone: the second place of its line is empty.
    auto inkBetween = [&](int fromUnits, int toUnits, int top) {
        int n = 0;
        for (int x = pb::xUnitsToPixels(fromUnits); x < pb::xUnitsToPixels(toUnits); ++x)
            for (int y = top; y < top + lh; ++y)
                n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(inkBetween(9, 409, lineA2), 0);
    EXPECT_EQ(inkBetween(1009, 1409, lineA2), 0);
    // e stands in the second place of its line, which shows that the empty place above comes from
    // the end of the group and not from the column.
    EXPECT_GT(inkBetween(1009, 1409, lineB), 0);
    // The trailers count their own group's rows.
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("count(name for group 1)"), 3), "3");
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("count(name for group 1)"), 5), "2");

    // A click on e's copy makes row 5 current and opens the edit on that copy.
    click(dw.view()->viewport(), QPoint(pb::xUnitsToPixels(1200), lineB + 10));
    EXPECT_EQ(dw.GetRow(), 5);
    ASSERT_TRUE(dw.editing());
    EXPECT_EQ(dw.editor()->text(), "e");
    EXPECT_NEAR(dw.editor()->x(), pb::xUnitsToPixels(1009), 2);
    EXPECT_NEAR(dw.editor()->y(), lineB, 2);
    // Up goes to d (first place of the same line), then to c across the group bands.
    key(dw.view(), Qt::Key_Up);
    EXPECT_EQ(dw.GetRow(), 4);
    EXPECT_NEAR(dw.editor()->x(), pb::xUnitsToPixels(9), 2);
    key(dw.view(), Qt::Key_Up);
    EXPECT_EQ(dw.GetRow(), 3);
    // c is alone in the second line of group A. The trailer and the header between it and d are
    // passed over.
    EXPECT_NEAR(dw.editor()->y(), lineA2, 2);
    // A selected row is marked over its own place only.
    dw.SelectRow(4, true);
    img = shot(dw);
    const QColor highlight = pb::toQColor(pb::PBCOLOR_SYSTEM + pb::COLOR_HIGHLIGHT);
    // 300 units lie in the first place, right of the letter d, and 1300 in the second, beside e,
    // which is not selected.
    EXPECT_EQ(QColor(img.pixel(pb::xUnitsToPixels(300), lineB + 10)), highlight);
    EXPECT_NE(QColor(img.pixel(pb::xUnitsToPixels(1300), lineB + 10)), highlight);
}

// Two levels of nested reports: orders hold their lines, each line its parts
// (blue). A line is 30 px: its item (green, 15 px), then its parts (15 px).
const char *kLinesWithParts = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=120 color="536870912" )
table(column=(type=char(20) name=item dbname="line.item" )
 retrieve="SELECT item FROM line WHERE pid = :pid ORDER BY item" arguments=(("pid", number)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=item color="0" background.mode="2" background.color="65280" font.face="Tahoma" font.height="-8" )
report(band=detail dataobject="d_parts_test" x="0" y="60" height="60" width="1000" border="0" nest_arguments=(("item")) name=dw_parts visible="1" )
)SRD";

// The innermost level. Its :item is filled with the item of the line it is nested in; the parts
// are white on blue, one to a 60-unit row.
const char *kParts = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=60 color="536870912" )
table(column=(type=char(20) name=pname dbname="part.pname" )
 retrieve="SELECT pname FROM part WHERE item = :item ORDER BY pname" arguments=(("item", string)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=pname color="16777215" background.mode="2" background.color="16711680" font.face="Tahoma" font.height="-8" )
)SRD";

// The outermost level, like kOrders but without a border and with the lines that carry parts. The
// report again starts 100 pixels across and 25 down in a row of 100.
const char *kOrdersDeep = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=400 color="16777215" )
table(column=(type=long name=id dbname="orders.id" )
 column=(type=char(20) name=title dbname="orders.title" )
 retrieve="SELECT id, title FROM orders ORDER BY id" )
column(band=detail id=2 x="9" y="0" height="80" width="400" name=title font.face="Tahoma" background.mode="1" )
report(band=detail dataobject="d_lines_parts_test" x="457" y="100" height="240" width="1143" border="0" nest_arguments=(("id")) name=dw_lines visible="1" )
)SRD";

TEST_F(DwControl, NestedReportsTwoLevelsDeepShowBothLevels)
{
    // Replaces the suite's loader, since the two objects needed here are not in it. While this one
    // is set, the suite's own names are unknown.
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
        const QHash<QString, const char *> objects = {{"d_lines_parts_test", kLinesWithParts},
                                                      {"d_parts_test", kParts}};
        return QString::fromUtf8(objects.value(name.toLower()));
    });
    // Runs however the test ends, also when an ASSERT leaves it early, so later tests find the
    // usual loader.
    const auto restoreLoader = qScopeGuard([] { SetUpTestSuite(); });
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    // Only item a has a part. Both orders have a line b, one after a line with a part and one
    // alone, and neither may show the part of a.
    for (const char *sql : {"CREATE TABLE orders (id INTEGER, title VARCHAR(20))",
                            "CREATE TABLE line (pid INTEGER, item VARCHAR(20))",
                            "CREATE TABLE part (item VARCHAR(20), pname VARCHAR(20))",
                            "INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                            "INSERT INTO line VALUES (1, 'a')", "INSERT INTO line VALUES (1, 'b')",
                            "INSERT INTO line VALUES (2, 'b')", "INSERT INTO part VALUES ('a', 'p1')"})
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql;

    DataWindow dw(nullptr, QStringLiteral("dw_deep"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrdersDeep)), 1);
    dw.view()->resize(400, 250);
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    // Again counts the orders alone, although two further levels have been read.
    ASSERT_EQ(dw.Retrieve(), 2) << dw.lastDbErrText().toStdString();
    const QImage img = shot(dw);
    const QColor blue(0, 0, 255), white(255, 255, 255);
    // Order 1: line a (green) with its part p1 (blue), then line b without parts.
    EXPECT_TRUE(isGreen(img.pixel(150, 25 + 7)));
    // The report begins at 25. Line a has its item at 25 to 40 and its part at 40 to 55; line b
    // follows with its item at 55 to 70 and an empty space below.
    EXPECT_EQ(QColor(img.pixel(150, 25 + 15 + 7)), blue);
    EXPECT_TRUE(isGreen(img.pixel(150, 25 + 30 + 7)));
    EXPECT_EQ(QColor(img.pixel(150, 25 + 45 + 7)), white);
    // Order 2: line b alone, no part.
    EXPECT_TRUE(isGreen(img.pixel(150, 125 + 7)));
    // A part drawn here would have been left over from another line, as b has none of its own.
    EXPECT_EQ(QColor(img.pixel(150, 125 + 15 + 7)), white);
    t.Disconnect();
}

// Heights of nested reports depend on rows read from the ledger. They must outlast an edit in the
// parent, but not a second Retrieve.
TEST_F(DwControl, AutosizedReportHeightsFollowEditsAndANewRetrieve)
{
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    for (const char *sql : {"CREATE TABLE orders (id INTEGER, title VARCHAR(20))",
                            "CREATE TABLE line (pid INTEGER, item VARCHAR(20))",
                            "INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                            "INSERT INTO line VALUES (1, 'a')", "INSERT INTO line VALUES (2, 'b')",
                            "INSERT INTO line VALUES (2, 'c')", "INSERT INTO line VALUES (2, 'd')",
                            "INSERT INTO line VALUES (2, 'e')", "INSERT INTO line VALUES (2, 'f')"})
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql;
    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    ASSERT_EQ(dw.Modify(QStringLiteral("dw_lines.height.autosize=yes datawindow.detail.height.autosize=yes")),
              "");
    dw.view()->resize(400, 400);
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    ASSERT_EQ(dw.Retrieve(), 2);
    // One line needs 100 + 60 units and so leaves row 1 at its designed 400. Row 2 has five lines,
    // and 100 + 300 just fills the 400; a sixth would make it grow.
    EXPECT_EQ(dw.rowHeightUnits(1), 400);
    EXPECT_EQ(dw.rowHeightUnits(2), 100 + 5 * 60);
    // An edit lays the rows out again; the reports keep their heights.
    ASSERT_EQ(dw.SetItem(1, QStringLiteral("title"), Value("z")), 1);
    EXPECT_EQ(dw.rowHeightUnits(2), 100 + 5 * 60);
    // After the rows are read again, the heights are those of the new rows.
    for (int k = 0; k < 7; ++k)
        ASSERT_EQ(t.Execute(QStringLiteral("INSERT INTO line VALUES (1, 'n%1')").arg(k)), 0);
    ASSERT_EQ(t.Execute(QStringLiteral("DELETE FROM line WHERE pid = 2 AND item <> 'b'")), 0);
    ASSERT_EQ(dw.Retrieve(), 2);
    // 100 + 8 * 60 = 580. A height kept from the first Retrieve would still be 400 here.
    EXPECT_EQ(dw.rowHeightUnits(1), 100 + 8 * 60);
    EXPECT_EQ(dw.rowHeightUnits(2), 400);
    t.Disconnect();
}

// Sales by month in two regions, grouped by region; the graph's Rows option
// (range) decides which rows it takes.
QString rangedGraph(int range)
{
    // The group has bands of no height. It is there solely to give the graph a group to take its
    // rows from.
    return QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(10) name=region dbname="t.region" )
 column=(type=char(20) name=stime dbname="t.stime" )
 column=(type=number name=samount dbname="t.samount" ) )
group(level=1 header.height=0 trailer.height=0 by=("region" ) )
graph(band=foreground height="1200" width="2400" graphtype="7" category="stime" values="sum(samount for graph)" series="" range=%1 x="0" y="0" name=gr_1 visible="1" )
)SRD")
        .arg(range);
}

// Each case sets the current row and reads both the categories and the sum the graph works with,
// so the data and the expression must follow the same range.
TEST_F(DwControl, GraphTakesTheRowsOfItsRange)
{
    struct Case {
        int range;
        long currentRow;
        QStringList categories;
        QList<double> values;
        const char *objectSum; // sum(samount for graph) as the graph sees it from the current row
    };
    // The rows are north jan 10, north feb 20 and south jan 5. Range 0 takes them all, and jan
    // becomes 10 + 5 = 15. Range 1 takes the group of the current row: north for row 1, south for
    // row 3. The last case has row 2 current and gets that row alone.
    const Case cases[] = {
        {0, 1, {"jan", "feb"}, {15, 20}, "35"},
        {1, 1, {"jan", "feb"}, {10, 20}, "30"},
        {1, 3, {"jan"}, {5}, "5"},
        {-2, 2, {"feb"}, {20}, "20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        DataWindow dw(nullptr, QStringLiteral("dw_graph"));
        ASSERT_EQ(dw.Create(rangedGraph(c.range)), 1);
        dw.ImportString(QStringLiteral("north\tjan\t10\nnorth\tfeb\t20\nsouth\tjan\t5\n"));
        // The current row has to be set before the graph is read, since two of the ranges depend
        // on it.
        ASSERT_EQ(dw.SetRow(c.currentRow), 1);
        const pb::DwGraphData d = dw.graphData(QStringLiteral("gr_1"));
        EXPECT_EQ(d.categories, c.categories);
        // With series empty there is one series, whose values stand in the order of the
        // categories.
        ASSERT_EQ(d.values.size(), 1);
        EXPECT_EQ(d.values[0], c.values);
        EXPECT_EQ(
            dw.EvaluateFor(QStringLiteral("sum(samount for graph)"), c.currentRow, QStringLiteral("gr_1"))
                .value.toString(),
            QString::fromUtf8(c.objectSum));
        // Outside an object `for graph` covers every row.
        EXPECT_EQ(dw.EvaluateText(QStringLiteral("sum(samount for graph)"), c.currentRow), "35");
    }
}

} // namespace
