// The invoices tab's cost per reply: the bytes of a patient's invoices (and lab bills, for the
// account board) to the tab shown, next to parsing the same bytes into records alone, for 200,
// 2,000 and 20,000 invoices of 3 payments, and for 5,000 invoices of 20 payments. The client
// answers at once from the bytes, so the figures hold no network time.
//
//   invoices_tab_bench [runs] [limit seconds]      (offscreen; medians, in milliseconds)
//
// For each size: the first frame (the tab laid out and painted), a reload that brings the same
// invoices, one scroll step, the longest the event loop was blocked (the window answers input
// within that), and peak memory; then the growth exponent of each cost over the sizes. Each size
// runs in a process of its own; one that has not finished within the limit is reported with
// what it reached by then.

#include "list_bench.h"

#include "core/models/invoice.h"
#include "core/models/json_read.h"
#include "core/models/lab_bill.h"
#include "core/state/data_refresh.h"
#include "core/widgets/session_view.h"
#include "features/billing/invoice_section.h"

#include "lookup/lookup.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace ListBench;

namespace {

constexpr qint64 patientId = 5;

QByteArray invoicesOf(int count, int payments)
{
    static const QStringList currencies = {u"USD"_s, u"USD"_s, u"SYP"_s};
    const QDate start(2018, 1, 1);
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const QString currency = currencies[i % currencies.size()];
        const double each = currency == u"USD" ? 12.5 : 25000;
        QJsonArray paid;
        const int made = i % 4 == 3 ? 0 : payments;
        for (int p = 0; p < made; ++p)
            paid.append(QJsonObject{{u"id"_s, i * payments + p + 1},
                                    {u"amount"_s, each},
                                    {u"date"_s, start.addDays((i + p) % 3000).toString(Qt::ISODate)},
                                    {u"notes"_s, QJsonValue()}});
        const double total = each * (payments + i % 3);
        rows.append(QJsonObject{{u"id"_s, i + 1},
                                {u"total_amount"_s, total},
                                {u"currency"_s, currency},
                                {u"paid_amount"_s, each * made},
                                {u"remaining_amount"_s, total - each * made},
                                {u"notes"_s, QJsonValue()},
                                {u"payments"_s, paid}});
    }
    return QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson(QJsonDocument::Compact);
}

QByteArray labBills()
{
    QJsonArray rows;
    for (int i = 0; i < 12; ++i)
        rows.append(QJsonObject{{u"id"_s, i + 1},
                                {u"lab_name"_s, u"Golden Lab"_s},
                                {u"amount"_s, 45},
                                {u"currency"_s, i % 3 == 2 ? u"SYP"_s : u"USD"_s},
                                {u"date"_s, u"2026-01-02"_s}});
    return QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson(QJsonDocument::Compact);
}

struct SizeFigures
{
    double parse = 0;
    double parseMemory = 0;
    double firstFrame = 0;
    double reload = 0;
    double scroll = 0;
    double blocked = 0;
    double memory = 0;
};

// What a run has reached, for the report of a run cut short.
struct Progress
{
    int invoices = 0;
    int payments = 0;
    std::atomic<double> parse{0};
    std::atomic<double> base{0};
};
Progress progress;

double timedParse(const QByteArray &invoices, const QByteArray &bills, int count)
{
    QElapsedTimer timer;
    timer.start();
    const QList<Invoice> read = JsonRead::recordList<Invoice>(RoutedBytesClient::parse(invoices),
                                                              QLatin1StringView("invoices"));
    const QList<LabBill> labs = JsonRead::recordList<LabBill>(RoutedBytesClient::parse(bills),
                                                              QLatin1StringView("lab bills"));
    const double ms = msSince(timer);
    if (read.size() != count || labs.isEmpty())
        std::exit(1);
    return ms;
}

SizeFigures measure(int count, int payments, int runs)
{
    const QByteArray invoices = invoicesOf(count, payments);
    const QByteArray bills = labBills();
    SizeFigures f;
    std::vector<double> parse;
    resetPeakMemory();
    const double before = memoryNowMiB();
    for (int run = 0; run < runs; ++run)
        parse.push_back(timedParse(invoices, bills, count));
    f.parse = median(parse);
    f.parseMemory = peakMemoryMiB() - before;
    progress.parse = f.parse;

    RoutedBytesClient client;
    client.replies.insert(u"/patients/5/invoices"_s, invoices);
    client.replies.insert(u"/patients/5/lab-bills"_s, bills);
    DataRefresh refresh;
    SessionView session;
    Lookup lookup;
    lookup.publish<HttpClient>(&client);
    lookup.publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
    lookup.publish<SessionView>(&session, &SessionView::changed);
    QWidget window;
    lookup.installOn(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 820);
    window.show();
    spinUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); });

    EventLoopWatch watch;
    std::vector<double> first, reload, scroll;
    double blocked = 0;
    double memory = 0;
    for (int run = 0; run < runs; ++run) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetPeakMemory();
        const double base = memoryNowMiB();
        progress.base = base;
        watch.reset();
        QElapsedTimer timer;
        timer.start();
        auto *tab = new InvoiceSection(patientId, &window);
        layout->addWidget(tab);
        spinUntil([tab, count] { return !tab->isLoading() && tab->invoices().size() == count; });
        paintFrame(window);
        first.push_back(msSince(timer));

        int loaded = 0;
        QObject::connect(tab, &InvoiceSection::loadFinished, tab, [&loaded] { ++loaded; });
        timer.restart();
        refresh.bump();
        spinUntil([&loaded] { return loaded > 0; });
        paintFrame(window);
        reload.push_back(msSince(timer));

        if (auto *list = tab->findChild<QAbstractScrollArea *>(u"invoicesBody"_s)) {
            QScrollBar *bar = list->verticalScrollBar();
            timer.restart();
            bar->setValue(bar->value() + bar->singleStep());
            // What the step left to paint, as the window paints it at its next update: a
            // repaint() of the whole view would paint what a step only moves.
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            scroll.push_back(msSince(timer));
        }
        // Input on the shown tab: a few events through the loop while it stands.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        blocked = std::max(blocked, watch.longestMs());
        memory = std::max(memory, peakMemoryMiB() - base);
        delete tab;
    }
    f.firstFrame = median(first);
    f.reload = median(reload);
    f.scroll = median(scroll);
    f.blocked = blocked;
    f.memory = memory;
    return f;
}

void print(int count, int payments, qsizetype bytes, const SizeFigures &f)
{
    std::printf("%5d x %-3d %10lld %9.2f %11.2f %8.1f %9.2f %8.1f %10.2f %9.1f %6.0f (%3.0f)\n",
                count,
                payments,
                qlonglong(bytes),
                f.parse,
                f.firstFrame,
                f.firstFrame / f.parse,
                f.reload,
                f.reload / f.parse,
                f.scroll,
                f.blocked,
                f.memory,
                f.parseMemory);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    setUp();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--one") {
        // --one <invoices> <payments> <runs> <limit seconds>
        progress.invoices = args.value(1).toInt();
        progress.payments = args.value(2).toInt();
        const int limit = args.value(4).toInt();
        watchdog(limit, [limit] {
            std::printf("%5d x %-3d  not shown within %d s: parse %.2f ms, peak memory so far "
                        "%.0f MiB, the event loop blocked for over %d s\n",
                        progress.invoices,
                        progress.payments,
                        limit,
                        progress.parse.load(),
                        peakMemoryMiB() - progress.base.load(),
                        limit);
        });
        setUpLook(QUILLARA_SOURCE_DIR);
        const SizeFigures f = measure(progress.invoices, progress.payments, args.value(3).toInt());
        print(progress.invoices,
              progress.payments,
              invoicesOf(progress.invoices, progress.payments).size(),
              f);
        std::printf("@ %f %f %f\n", f.firstFrame, f.reload, f.parse);
        std::fflush(stdout);
        std::_Exit(0);
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int limit = argc > 2 ? std::max(1, atoi(argv[2])) : 300;

    std::printf("%-11s %10s %9s %11s %8s %9s %8s %10s %9s %12s\n",
                "invoices",
                "bytes",
                "parse ms",
                "1st frame",
                "x parse",
                "reload",
                "x parse",
                "scroll ms",
                "blocked",
                "MiB (parse)");
    std::fflush(stdout);
    std::vector<double> rows, first, reload, parse;
    for (const int count : {200, 2000, 20000}) {
        const int sized = count >= 2000 ? std::min(runs, 3) : runs;
        const std::vector<double> costs = runChild({QString::number(count),
                                                    u"3"_s,
                                                    QString::number(sized),
                                                    QString::number(limit)},
                                                   limit);
        if (costs.size() < 3)
            break;
        rows.push_back(count);
        first.push_back(costs[0]);
        reload.push_back(costs[1]);
        parse.push_back(costs[2]);
    }
    std::printf("growth exponent k over %zu sizes (1 is linear): first frame %.2f, reload %.2f "
                "(parse %.2f)\n",
                rows.size(),
                growthExponent(rows, first),
                growthExponent(rows, reload),
                growthExponent(rows, parse));
    runChild({u"5000"_s, u"20"_s, u"1"_s, QString::number(limit)}, limit);
    return 0;
}
