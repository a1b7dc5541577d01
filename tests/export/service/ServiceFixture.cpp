/*
 * Runs exports for the tests without a modal progress window and turns the written workbook back
 * into comparable text. While a ProgressRecorder lives, the service opens its progress window
 * through open(), which does the whole work before it returns. The syntax builders at the end
 * supply source text that store() can parse.
 */
#include "tests/export/service/ServiceFixture.h"

#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_progress.h"
#include "export/writer/n_dwr_workbook.h"

#include "tests/support/XlsReader.h"

#include <QJsonArray>

namespace tallyra::test
{

// One recorder at a time: the static open() finds its recorder here, and the destructor sets null,
// not an earlier recorder.
ProgressRecorder *ProgressRecorder::current_ = nullptr;

ProgressRecorder::ProgressRecorder() : previous_(n_dwr_service::progressWindowOpener())
{
    current_ = this;
    n_dwr_service::setProgressWindowOpener(&ProgressRecorder::open);
}

ProgressRecorder::~ProgressRecorder()
{
    n_dwr_service::setProgressWindowOpener(previous_);
    current_ = nullptr;
}

void ProgressRecorder::open(n_dwr_service &service, n_dwr_progress &progress)
{
    ProgressRecorder *self = current_;
    pb::Window window;
    window.setWindowType(pb::Window::WindowType::Popup);
    window.setVisible(false);
    window.setEvent(QStringLiteral("ue_show_progress"), [self, &service](const pb::EventArgs &args) {
        self->reports << int(args.value(0).toDouble());
        // The report is already appended, and equality makes the cancel fire once: with
        // cancelAfter 3, the third report triggers it and a fourth does not.
        if (self->cancelAfter > 0 && self->reports.size() == self->cancelAfter)
            service.TriggerEvent(QStringLiteral("ue_cancel"));
        return 1L;
    });
    pb::Open(&window);
    // Points at a local, so it is good only until open() returns; the work has to run before that.
    progress.iw_progress = &window;
    // What the window's posted event does, without a modal loop.
    service.TriggerEvent(QStringLiteral("ue_process_work"));
    if (window.isOpen())
        pb::Close(&window);
}

std::unique_ptr<pb::DataStore> ServiceTest::store(const QString &syntax)
{
    auto ds = std::make_unique<pb::DataStore>();
    QString error;
    // A failed parse is recorded but does not stop the test: the caller still gets a non-null
    // store.
    EXPECT_EQ(ds->Create(syntax, &error), 1) << error.toStdString();
    return ds;
}

int ServiceTest::exportTo(pb::PowerObject *requestor, const QString &file, n_dwr_service_parm *parm)
{
    n_dwr_service_parm defaults;
    n_dwr_workbook book;
    n_dwr_service service;
    int rc = service.of_create(requestor, &book, file, parm ? parm : &defaults, nullptr);
    if (rc != 1)
        return rc;
    rc = service.of_process();
    if (rc != 1) {
        // Reached only after of_create succeeded; a refused create returns above with neither
        // of_dispose nor of_close called.
        service.of_dispose();
        return rc;
    }
    return service.of_close();
}

QJsonObject ServiceTest::readSheet(const QString &file)
{
    QString error;
    const QJsonObject book = dumpWorkbook(file, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    EXPECT_EQ(sheets.size(), 1);
    return sheets.isEmpty() ? QJsonObject() : sheets.first().toObject();
}

QString ServiceTest::text(const QJsonObject &sheet, int row, int col)
{
    const QJsonObject cell = cellAt(sheet, row, col);
    const QJsonValue v = cell.value(QStringLiteral("value"));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as "0.3". A missing value
    // falls through to the empty string.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString syntaxWith(const QString &bandsAndObjects, int processing, const QString &dwExtra)
{
    // The bands are appended after the substitution, so a percent sign in them stays as written.
    return QStringLiteral("release 12.5;\n"
                          "datawindow(units=0 color=16777215 processing=%1 %2)\n"
                          "table(column=(type=long name=id dbname=\"id\" )\n"
                          " column=(type=char(20) name=name dbname=\"name\" )\n"
                          " column=(type=decimal(2) name=amount dbname=\"amount\" ) )\n")
               .arg(processing)
               .arg(dwExtra) +
           bandsAndObjects;
}

QString textObject(const QString &name, const QString &band, int x, int y, int width, int height,
                   const QString &text)
{
    // Band and text go in together, but the numbers follow in later passes: a "%1" inside text
    // would be replaced by x. Height is filled before width, unlike the parameter order.
    return QStringLiteral("text(band=%1 alignment=\"0\" text=\"%2\" border=\"0\" color=\"0\" x=\"%3\" y=\"%4\" "
                          "height=\"%5\" width=\"%6\" name=%7 visible=\"1\" font.face=\"Arial\" "
                          "font.height=\"-10\" font.weight=\"400\" background.mode=\"1\" "
                          "background.color=\"536870912\" )\n")
        .arg(band, text)
        .arg(x)
        .arg(y)
        .arg(height)
        .arg(width)
        .arg(name);
}

} // namespace tallyra::test
