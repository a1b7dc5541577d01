// A drop-down box that takes typing, over 10,000 entries: the time from a
// name typed to the box's value stored when the box is left, for names of
// every reading (exact, with spaces around it, with a mark, in full width,
// one that looks like an entry's, a new one), the first look-up after the
// entries were read (which reads their names once) apart. Runs offscreen.
// The last line is the RESULT line.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Window.h"

namespace
{

constexpr int kEntries = 10000;
constexpr int kRounds = 20;
constexpr double kGoalLookupMs = 1.0;

const char *kEntriesObject = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
detail(height=80 color="536870912" )
table(column=(type=long name=id dbname="t.id" )
 column=(type=char(60) name=dname dbname="t.dname" ) )
column(band=detail id=2 alignment="0" tabsequence=0 border="0" color="0" x="9" y="0" height="80" width="600" name=dname font.face="Tahoma" font.height="-10" background.mode="1" )
)SRD";

const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=15780518 processing=0 )
detail(height=400 color="536870912" )
table(column=(type=char(100) name=buyer dbname="t.buyer" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="5" color="0" x="40" y="20" height="88" width="741" name=buyer dddw.name=d_bench_entries dddw.displaycolumn=dname dddw.datacolumn=id dddw.percentwidth=100 dddw.lines=10 dddw.limit=0 dddw.allowedit=yes dddw.useasborder=yes dddw.case=any background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
)SRD";

// Names typed into the box, each read another way, beside the entries
// VIP会员n (n even) and 会员n (n odd).
QStringList typedNames()
{
    QStringList names;
    for (int k = 1; k <= 10; ++k) {
        const int n = (k * 997 % (kEntries / 2) + 1) * 2;
        names << QStringLiteral("VIP会员%1").arg(n)        // exactly
              << QStringLiteral(" VIP会员%1\u3000").arg(n) // with spaces around it
              << QStringLiteral("VIP会员%1\u200B").arg(n)  // with a mark
              << QStringLiteral("ｖｉｐ会员%1").arg(n)     // in full width, another case
              << QStringLiteral("VI\u0420会员%1").arg(n)   // a look-alike (a Cyrillic Р)
              << QStringLiteral("新会员%1").arg(n);        // a new name
    }
    return names;
}

int run()
{
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
        return name.compare(u"d_bench_entries", Qt::CaseInsensitive) ? QString()
                                                                     : QString::fromUtf8(kEntriesObject);
    });
    pb::Window window;
    window.setWindowType(pb::Window::WindowType::Popup);
    window.Resize(1800, 800);
    auto *dw = new pb::DataWindow(&window, QStringLiteral("dw_1"));
    dw->setGeometry(40, 20, 1000, 500);
    if (dw->Create(QString::fromUtf8(kForm)) != 1)
        return bench::fail("bench_names", QStringLiteral("the form does not build"));
    pb::DataWindowChild *child = nullptr;
    if (dw->GetChild(QStringLiteral("buyer"), &child) != 1 || !child)
        return bench::fail("bench_names", QStringLiteral("the box has no drop-down"));
    QString rows;
    for (int k = 1; k <= kEntries; ++k)
        rows += QStringLiteral("%1\t%2\n")
                    .arg(k)
                    .arg(k % 2 ? QStringLiteral("会员%1").arg(k) : QStringLiteral("VIP会员%1").arg(k));
    child->ImportString(rows);
    // The box holds an entry, whose value the look-up reads too.
    dw->InsertRow(0);
    dw->SetItem(1, QStringLiteral("buyer"), pb::Value(QStringLiteral("2")));
    pb::Open(&window);
    QApplication::processEvents();
    if (dw->SetColumn(QStringLiteral("buyer")) != 1 || !dw->editing())
        return bench::fail("bench_names", QStringLiteral("the box takes no typing"));

    // Types `name` over the box and leaves it; the milliseconds it took and
    // whether the box took an entry.
    const auto lookUp = [&](const QString &name, bool *entry) {
        QElapsedTimer t;
        t.start();
        dw->SetText(name);
        const int accepted = dw->AcceptText();
        const double ms = bench::msSince(t);
        *entry = accepted == 1 && dw->GetItemString(1, QStringLiteral("buyer")) != name;
        return ms;
    };
    bool entry = false;
    const double first = lookUp(QStringLiteral("会员1"), &entry);
    if (!entry)
        return bench::fail("bench_names", QStringLiteral("the box did not take 会员1 for its entry"));

    const QStringList names = typedNames();
    std::vector<double> times;
    int entries = 0;
    for (int round = 0; round < kRounds; ++round)
        for (const QString &name : names) {
            times.push_back(lookUp(name, &entry));
            entries += entry ? 1 : 0;
        }
    const double lookup = bench::median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf(
        "%d entries: first look-up (names read) %.2f ms; %zu look-ups of %lld names (%d took an entry): "
        "median %.3f ms (goal < %.0f ms: %s), slowest %.3f ms\n",
        kEntries, first, times.size(), qint64(names.size()), entries / kRounds, lookup, kGoalLookupMs,
        lookup < kGoalLookupMs ? "met" : "missed", worst);
    bench::Result().add("box_first_lookup_ms", first, 2).add("box_lookup_ms", lookup, 3).print();
    pb::Close(&window);
    pb::DwEngine::setObjectLoader(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    if (!home.isValid())
        return bench::fail("bench_names", QStringLiteral("no temporary folder"));
    bench::usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run();
}
