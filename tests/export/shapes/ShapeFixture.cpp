#include "tests/export/shapes/ShapeFixture.h"

#include <gtest/gtest.h>

namespace tallyra::test
{

std::unique_ptr<pb::DataStore> shapeStore(const QString &objects, int rows, int detailHeight,
                                          const QString &datawindowOptions)
{
    const QString syntax =
        QStringLiteral("release 12.5;\n"
                       "datawindow(color=16777215 %1)\n"
                       "header(height=0 color=\"536870912\" )\n"
                       "summary(height=0 color=\"536870912\" )\n"
                       "footer(height=0 color=\"536870912\" )\n"
                       "detail(height=%2 color=\"536870912\" )\n"
                       "table(column=(type=long name=id dbname=\"id\" ) )\n")
            .arg(datawindowOptions.isEmpty() ? QStringLiteral("units=0 processing=0") : datawindowOptions)
            .arg(detailHeight) +
        objects;
    auto ds = std::make_unique<pb::DataStore>();
    QString error;
    EXPECT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
    for (int r = 1; r <= rows; ++r)
        ds->SetItem(ds->InsertRow(0), 1, pb::Value(r));
    return ds;
}

QString lineSource(const QString &name, const QString &x1, const QString &y1, const QString &x2,
                   const QString &y2, const QString &penWidth, const QString &more)
{
    return QStringLiteral("line(band=detail x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" name=%5 visible=\"1\" "
                          "pen.style=\"0\" pen.width=\"%6\" pen.color=\"0\" background.mode=\"2\" "
                          "background.color=\"16777215\" %7)\n")
        .arg(x1, y1, x2, y2, name, penWidth, more);
}

QString rectSource(const QString &name, int x, int y, int width, int height, const QString &hatch,
                   const QString &penStyle, const QString &penWidth, const QString &more)
{
    return QStringLiteral("rectangle(band=detail x=\"%1\" y=\"%2\" height=\"%3\" width=\"%4\" name=%5 "
                          "visible=\"1\" brush.hatch=\"%6\" brush.color=\"65535\" pen.style=\"%7\" "
                          "pen.width=\"%8\" pen.color=\"255\" background.mode=\"2\" "
                          "background.color=\"0\" %9)\n")
        .arg(QString::number(x), QString::number(y), QString::number(height), QString::number(width), name,
             hatch, penStyle, penWidth, more);
}

} // namespace tallyra::test
