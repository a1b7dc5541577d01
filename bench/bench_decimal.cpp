// The editors' arithmetic one million times over: a typed quantity read from
// its text, times the row's price read back from its stored double, the
// product stored as a double again (amount = qty × price; unpaid = amount -
// paid), once in exact decimals and once in binary doubles as a yardstick.
// Then the sum of 100,000 items of a decimal(2) column beside the same items
// in a real column. Five turns each; medians. The last line is the RESULT line.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/Result.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Value.h"

namespace
{

constexpr int kOps = 1000000;
constexpr int kRuns = 5;
constexpr int kRows = 100000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    const QStringList typed{QStringLiteral("3"), QStringLiteral("7.1"), QStringLiteral("1,000"),
                            QStringLiteral("0.25"), QStringLiteral("12")};
    const double prices[] = {19.9, 0.1, 12.5, 3, 99.99};
    const double paid[] = {0, 10, 0.3, 5.5, 0};
    std::vector<double> decimalNs, doubleNs;
    double sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kOps; ++i) {
            const QString text = QString(typed[i % 5]).remove(u',');
            const pb::OptDecimal qty = pb::Decimal::parse(text);
            const pb::Value price(prices[i % 5]);
            const pb::Value amount(price.toDecimal() * qty);
            const pb::Value unpaid(*amount.toDecimal() - *pb::Value(paid[i % 5]).toDecimal());
            sink += unpaid.toDouble();
        }
        decimalNs.push_back(double(t.nsecsElapsed()) / kOps);
        t.restart();
        for (int i = 0; i < kOps; ++i) {
            const QString text = QString(typed[i % 5]).remove(u',');
            const double qty = text.toDouble();
            const pb::Value price(prices[i % 5]);
            const pb::Value amount(price.toDouble() * qty);
            const pb::Value unpaid(amount.toDouble() - pb::Value(paid[i % 5]).toDouble());
            sink += unpaid.toDouble();
        }
        doubleNs.push_back(double(t.nsecsElapsed()) / kOps);
    }
    std::printf("editor arithmetic, exact decimals: %.1f ns per change (median of %d)\n", median(decimalNs),
                kRuns);
    std::printf("editor arithmetic, binary doubles: %.1f ns per change (median of %d)\n", median(doubleNs),
                kRuns);
    std::printf("(checksum %.3f)\n", sink);

    pb::DataStore ds;
    QString err;
    if (ds.Create(QStringLiteral("release 12.5;\r\ndatawindow(units=0 processing=0 )\r\n"
                                 "detail(height=80 )\r\n"
                                 "table(column=(type=decimal(2) name=price dbname=\"Sale.Price\" )\r\n"
                                 " column=(type=real name=weight dbname=\"Sale.Weight\" )\r\n"
                                 " retrieve=\"SELECT Price, Weight FROM Sale\" )\r\n"),
                  &err) != 1) {
        std::printf("create failed: %s\n", qPrintable(err));
        return 1;
    }
    for (int r = 1; r <= kRows; ++r) {
        const long row = ds.InsertRow(0);
        const double v = double(r % 10000) / 100; // 0.00 .. 99.99
        ds.SetItem(row, "price", v);
        ds.SetItem(row, "weight", v);
    }
    std::vector<double> decimalSumMs, realSumMs;
    QString decimalSum, realSum;
    for (int run = 0; run < kRuns; ++run) {
        // A changed item drops the remembered sums, so each turn adds up again.
        ds.SetItem(1, "price", 0.0);
        ds.SetItem(1, "weight", 0.0);
        QElapsedTimer t;
        t.start();
        decimalSum = ds.Describe(QStringLiteral("evaluate('sum(price for all)', 1)"));
        decimalSumMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        realSum = ds.Describe(QStringLiteral("evaluate('sum(weight for all)', 1)"));
        realSumMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("sum of %d decimal(2) items: %s in %.1f ms; of the same real items: %s in %.1f ms (medians)\n",
                kRows, qPrintable(decimalSum), median(decimalSumMs), qPrintable(realSum), median(realSumMs));
    bench::Result()
        .add("decimal_ns", median(decimalNs), 1)
        .add("double_ns", median(doubleNs), 1)
        .add("decimal_sum_ms", median(decimalSumMs), 1)
        .add("real_sum_ms", median(realSumMs), 1)
        .print();
    return 0;
}
