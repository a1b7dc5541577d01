// The drawn properties of the DataWindow's objects: Describe answers what the
// drawing uses, defaults included, and Modify checks a property's type.
#include <gtest/gtest.h>

#include "platform/win/SysColor.h"

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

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
    // "?" stands for a property without a value, as t_plain.format answers in the cases below.
    // QString() compares equal to an empty string, so lookValue has to come back empty for such a
    // property in every row tested.
    if (answer == QLatin1String("?"))
        return QString();
    // A value with an expression comes back quoted, the default and the expression split by a tab:
    // "255<tab>if(getrow() = 2, 65280, 255)". Cutting after the tab leaves the expression with the
    // closing quote still on it, which the chop below takes off.
    const int tab = answer.indexOf(QLatin1Char('\t'));
    // Without a tab there is no expression, so the same answer holds for each row.
    if (tab < 0)
        return answer;
    QString expr = answer.mid(tab + 1);
    expr.chop(1); // the closing quote
    // Describe writes a quote inside an expression as ~", while EvaluateText is given the plain
    // expression. The expressions in kPlain hold no quotes, so they pass through here unchanged.
    expr.replace(QStringLiteral("~\""), QStringLiteral("\""));
    return dw.EvaluateText(expr, row);
}

// Asks Describe for every DwLook slot of seven objects and compares the answer, resolved for a row
// by describedFor, with what lookValue gives the drawing for that row. A default known to only one
// of the two sides shows up here as a difference.
TEST_F(DwControl, DescribeAndTheDrawingAnswerTheSameDefaults)
{
    DataWindow dw(nullptr, QStringLiteral("dw_plain"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kPlain)), 1);
    // Three rows are needed because the expressions in kPlain switch at row 2 (the pen and
    // background colours) and at row 3 (visible of c_plain).
    dw.ImportString(QStringLiteral("a\nb\nc\n"));
    const QStringList objects = {"r_plain", "r_set", "e_plain", "t_plain", "name", "l_plain", "c_plain"};
    int compared = 0;
    for (const QString &object : objects) {
        for (int slot = 0; slot < pb::DwLook::SlotCount; ++slot) {
            const QString property = QString::fromLatin1(pb::DwLook::propertyName(slot));
            const QString answer = dw.Describe(object + QLatin1Char('.') + property);
            if (answer == QLatin1String("!"))
                continue; // not a property of this kind
            for (long row : {1L, 2L, 3L}) {
                EXPECT_EQ(dw.lookValue(object, property, row), describedFor(dw, answer, row))
                    << object.toStdString() << "." << property.toStdString() << " row " << row;
                ++compared;
            }
        }
    }
    // Keeps the loop from passing without comparing anything, as it would if Describe answered "!"
    // throughout. Each property that applies counts three times, once a row, so at least 34 of
    // them must have been compared (34 * 3 = 102).
    EXPECT_GT(compared, 100);
    // The defaults decided for shapes and backgrounds: a shape fills solid white,
    // an object paints nothing behind itself unless told.
    struct Case {
        const char *key;
        const char *answer;
    };
    // These answers are fixed values, so a default that changed in Describe and in the drawing
    // together, which the loop above would accept, still fails here. The last two show that "!"
    // depends on the kind of object: lines and texts have no brush.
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

// Checks one pixel against the colour worked out from Describe, then writes the described values
// back with Modify and expects an identical picture.
TEST_F(DwControl, RectangleWithoutBrushPaintsAsDescribed)
{
    DataWindow dw(nullptr, QStringLiteral("dw_plain"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kPlain)), 1);
    dw.view()->resize(400, 200);
    dw.ImportString(QStringLiteral("a\n"));
    const QColor blue(0, 0, 255);
    // With hatch 7 the rectangle would leave the blue band showing, so the expected pixel depends
    // on the hatch as well as on the brush colour. With the defaults 6 and 16777215 it is white.
    const int hatch = dw.Describe(QStringLiteral("r_plain.brush.hatch")).toInt();
    const QColor fill =
        hatch == 7 ? blue : pb::toQColor(dw.Describe(QStringLiteral("r_plain.brush.color")).toLongLong());
    const QImage before = shot(dw);
    // In units the rectangle spans x 9 to 409 and y 10 to 90, so (200, 50) lies well clear of its
    // outline.
    const QPoint inside(pb::xUnitsToPixels(200), pb::yUnitsToPixels(50));
    EXPECT_EQ(QColor(before.pixel(inside)), fill);
    // Nothing behind a text that asks for no background: the band shows.
    EXPECT_EQ(QColor(before.pixel(pb::xUnitsToPixels(380), pb::yUnitsToPixels(170))), blue);
    // Written out as Describe answers them, the properties paint the very same picture.
    QStringList mods;
    // Builds one string such as "r_plain.brush.hatch=6 r_plain.brush.color=16777215". A space
    // separates the modifications, which works unquoted because none of these answers contains
    // one.
    for (const char *key :
         {"r_plain.brush.hatch", "r_plain.brush.color", "r_plain.pen.width", "r_plain.pen.style",
          "r_plain.pen.color", "r_plain.background.mode", "r_plain.background.color",
          "t_plain.background.mode", "t_plain.background.color"})
        mods << QString::fromUtf8(key) + QLatin1Char('=') + dw.Describe(QString::fromUtf8(key));
    ASSERT_EQ(dw.Modify(mods.join(QLatin1Char(' '))), "");
    EXPECT_EQ(dw.Describe(QStringLiteral("r_plain.brush.hatch")), QString::number(hatch));
    // QImage compares contents, so a single pixel that differs fails the test.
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
    // The cases run in order on the same objects, and the checks after the loop rely on it: each
    // refused value comes after an accepted one for the same property. "12px" is refused for x, a
    // number, but taken for tag, which is free text.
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
    // The expression of the second case is still there, so it replaced the plain 2 of the first,
    // and the refused "solid" changed nothing.
    EXPECT_EQ(dw.Describe(QStringLiteral("r_plain.brush.hatch")), "\"1\tif(getrow() = 1, 2, 6)\"");
    // "no" is stored for the drawing as "0", and the refused "maybe" left it alone.
    EXPECT_EQ(dw.lookValue(QStringLiteral("t_plain"), QStringLiteral("visible"), 1), "0");
}

} // namespace
