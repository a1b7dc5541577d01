/*
 * Builds the store and the controls that the field tests work on. A test calls make() first, puts
 * in the rows it needs, then asks field() for controls that read from that store. The sample
 * source supplies one object for each kind of behaviour the tests look at, so its positions, sizes
 * and expressions are tied to the numbers expected there.
 */
#include "tests/export/field/FieldFixture.h"

namespace tallyra::test
{

// The assertion leaves only this function, so after a source that does not parse the calling test
// still runs on, with a store that was made but not filled.
void FieldTest::make(const QString &syntax)
{
    ds = std::make_unique<pb::DataStore>();
    QString error;
    ASSERT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
}

// Registers before initialising, because of_init reads the description through the registered
// store. EXPECT is used since a fatal assertion cannot stand in a function that returns a value.
std::unique_ptr<n_dwr_field> FieldTest::field(const QString &name, int16_t type, int32_t baseX, int32_t baseY,
                                              int32_t subbandY)
{
    auto f = std::make_unique<n_dwr_field>();
    EXPECT_EQ(f->of_register(ds.get(), nullptr, nullptr, baseX, baseY, subbandY, false), 1);
    EXPECT_EQ(f->of_init(name, type), 1);
    return f;
}

// In this source ~t is a tab between a constant and its expression, and ~" is a quote inside a
// quoted value. The column name is the one that varies by row: row 2 moves it from 10 to 40 both
// ways, the value b widens it from 200 to 250, and row 3 hides it. The column id sits at y 260,
// which lets a sub-band start of 200 leave 60.
QString sampleSyntax()
{
    return QStringLiteral(
        "release 12.5;\n"
        "datawindow(units=0 color=16777215 processing=0 )\n"
        "header(height=80 color=\"536870912\" )\n"
        "summary(height=80 color=\"536870912\" )\n"
        "footer(height=0 color=\"536870912\" )\n"
        "detail(height=300 color=\"536870912\" )\n"
        "table(column=(type=long name=id dbname=\"id\" )\n"
        " column=(type=char(20) name=name dbname=\"name\" )\n"
        " column=(type=decimal(2) name=amount dbname=\"amount\" )\n"
        " column=(type=char(10) name=status dbname=\"status\" values=\"open~t1/closed~t2/\" )\n"
        " column=(type=date name=day dbname=\"day\" ) )\n"
        "text(band=header alignment=\"2\" text=\"Total ~\"all~\"\" border=\"0\" color=\"0\" x=\"10\" y=\"4\" "
        "height=\"64\" width=\"200\" name=t_title visible=\"1\" font.face=\"Arial\" font.height=\"-12\" "
        "font.weight=\"700\" font.italic=\"1\" font.escapement=\"900\" font.charset=\"134\" "
        "font.family=\"2\" "
        "background.mode=\"1\" background.color=\"536870912\" )\n"
        "column(band=detail id=1 alignment=\"1\" border=\"2\" color=\"255\" x=\"100\" y=\"260\" "
        "height=\"60\" "
        "width=\"300\" format=\"[general]\" name=id visible=\"1\" font.face=\"Tahoma\" font.height=\"-10\" "
        "font.weight=\"400\" background.mode=\"0\" background.color=\"16777215\" )\n"
        "column(band=detail id=2 border=\"0\" color=\"0\" x=\"10~tif(getrow()=2,40,10)\" "
        "y=\"10~tif(getrow()=2,40,10)\" height=\"60\" width=\"200~tif(name='b',250,200)\" name=name "
        "visible=\"1~tif(getrow()=3,0,1)\" font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" "
        "background.mode=\"1\" background.color=\"536870912\" )\n"
        "column(band=detail id=3 alignment=\"1\" border=\"0\" color=\"0~tif(amount<0,255,0)\" x=\"500\" "
        "y=\"10\" "
        "height=\"60\" width=\"200\" format=\"#,##0.00\" name=amount visible=\"1\" font.face=\"Arial\" "
        "font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" background.color=\"536870912\" )\n"
        "column(band=detail id=4 border=\"0\" color=\"0\" x=\"800\" y=\"10\" height=\"60\" width=\"200\" "
        "name=status visible=\"1\" edit.codetable=yes font.face=\"Arial\" font.height=\"-10\" "
        "font.weight=\"400\" background.mode=\"1\" background.color=\"536870912\" )\n"
        "column(band=detail id=5 border=\"0\" color=\"0\" x=\"1100\" y=\"10\" height=\"60\" width=\"200\" "
        "name=day visible=\"1\" font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" "
        "background.mode=\"1\" background.color=\"536870912\" )\n"
        "compute(band=summary alignment=\"1\" expression=\"sum(amount for all)\" border=\"0\" color=\"0\" "
        "x=\"500\" y=\"4\" height=\"60\" width=\"200\" format=\"#,##0.00\" name=c_total visible=\"1\" "
        "font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
        "background.color=\"536870912\" )\n"
        "compute(band=detail alignment=\"0\" expression=\"name + '!'\" border=\"0\" color=\"0\" x=\"1400\" "
        "y=\"10\" height=\"60\" width=\"200\" name=c_label visible=\"1\" font.face=\"Arial\" "
        "font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" background.color=\"536870912\" )\n");
}

} // namespace tallyra::test
