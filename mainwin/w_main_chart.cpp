// The main window's sales chart: the amount tip over the column under the
// pointer, and the pie of the month clicked.
#include "mainwin/w_main.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QEvent>
#include <QRegularExpression>

#include "app/day_range.h"
#include "mainwin/gf_getmonthlastday.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Units.h"

namespace
{

const QString kPieSelect = QStringLiteral("SELECT DictDetail.Referred AS SName, SUM(Amount) AS SAmount "
                                          "FROM Sale,DictDetail  WHERE Sale.PName = DictDetail.ID");
const QString kPieGroup = QStringLiteral(" GROUP BY DictDetail.Referred");

} // namespace

void w_main::dw_report_mousemove(int xpos, int ypos)
{
    int series = 0, dataPoint = 0;
    dw_report->ObjectAtPointer(QStringLiteral("gr_1"), series, dataPoint);
    const QString category =
        dataPoint > 0 ? dw_report->CategoryName(QStringLiteral("gr_1"), dataPoint) : QString();
    if (category.isEmpty() || dataPoint == 0 || series == 0) {
        st_help->setVisible(false);
        ii_datapoint = 0;
        return;
    }
    // While the pointer stays on one column the text neither changes nor moves.
    if (dataPoint == ii_datapoint && series == ii_aseries)
        return;
    ii_datapoint = int16_t(dataPoint);
    ii_aseries = int16_t(series);
    is_catevalue = category;
    const double value = pb::Round(dw_report->GetData(QStringLiteral("gr_1"), series, dataPoint), 2);
    st_help->setText(pb::String(pb::Value(value)) + QStringLiteral("元"));
    const int width = 50 * int(st_help->Text().size());
    // The pointer in the window's units, from where it is over the chart.
    const QPoint pointer = dw_report->view()->viewport()->mapTo(
        clientWidget(), QPoint(pb::xUnitsToPixels(xpos), pb::yUnitsToPixels(ypos)));
    st_help->setGeometry(pb::xPixelsToUnits(pointer.x()) - width / 2,
                         pb::yPixelsToUnits(pointer.y()) - st_help->Height() - 40, width, st_help->Height());
    st_help->setVisible(true);
    st_help->BringToTop();
}

void w_main::dw_report_clicked()
{
    static const QRegularExpression monthText(QStringLiteral("^(\\d{4})年(\\d{2})月$"));
    const QRegularExpressionMatch match = monthText.match(is_catevalue);
    const QDate first =
        match.hasMatch() ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), 1) : QDate();
    // Only a column that stands for a real month narrows the pie: the month
    // reaches the statement as a date, never as the chart's text.
    if (st_help->Visible() && first.isValid()) {
        // The month's whole days, as the lists count them, so that the pie
        // holds the sales its column sums.
        showPie(kPieSelect +
                    QStringLiteral(" AND PayTime >= #%1# AND PAYTIME <= #%2#")
                        .arg(dayRangeStart(first), dayRangeEnd(gf_getmonthlastday(first))) +
                    kPieGroup,
                is_catevalue + QStringLiteral(" 销售金额占比"));
        return;
    }
    showPie(kPieSelect + kPieGroup, QStringLiteral("销售金额占比"));
}

void w_main::showPie(const QString &statement, const QString &title)
{
    dw_pie->SetObjectProperty(QStringLiteral("DataWindow.Table.Select"), statement);
    dw_pie->Retrieve();
    dw_pie->SetObjectProperty(QStringLiteral("gr_1.Title"), title);
}

void w_main::hideChartTip()
{
    if (!st_help)
        return;
    st_help->setVisible(false);
    // Back on the same column, the tip is placed afresh.
    ii_datapoint = 0;
    ii_aseries = 0;
}

bool w_main::eventFilter(QObject *watched, QEvent *event)
{
    const bool chart = dw_report && watched == dw_report->view()->viewport();
    if ((chart && event->type() == QEvent::Leave) ||
        (watched == widget() && event->type() == QEvent::WindowDeactivate))
        hideChartTip();
    return pb::Window::eventFilter(watched, event);
}
