// The clinic accounts page's cost for the reply of a period: the bytes of "/analytics" with N
// payments (and N/4 expenses, N/4 debts, N/20 lab groups of three patients) to the page on
// screen, next to parsing the same bytes alone (the JSON and the four lists read out), at 200,
// 2,000 and 20,000 payments. The server is a client that answers at once from the bytes, so the
// figures hold no network time. Per size, in milliseconds (median of the runs, offscreen):
// the first frame (the reply let go on a page shown without data: parsed, applied, laid out and
// painted), a reload that brings
// the same reply (laid out and painted), one scroll step of 40 pixels from the middle (moved and
// painted), and the peak memory beside that of a process that only parses the reply.
//
//   accounts_screen_bench [runs]

#include "support/list_bench.h"

#include "core/state/data_refresh.h"
#include "core/utils/wire_format.h"
#include "features/accounts/accounts_rules.h"
#include "features/accounts/accounts_screen.h"

#include "lookup/lookup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int scrollStep = 40;
constexpr int scrollSteps = 15;

const QStringList names = {u"Rana Haddad"_s,
                           u"سامر الخطيب"_s,
                           u"Lina Aboud"_s,
                           u"أحمد نور الدين"_s,
                           u"Youssef Karam"_s};

QString currencyOf(int i)
{
    return i % 3 == 2 ? u"SYP"_s : u"USD"_s;
}

QJsonObject perCurrency(double usd, double syp)
{
    return QJsonObject{{u"USD"_s, usd}, {u"SYP"_s, syp}};
}

// A period with `payments` payments, as the server writes it.
QByteArray replyOf(int payments)
{
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    const auto day = [&first](int i) { return WireFormat::date(first.addDays(i % 28)); };
    const auto name = [](int i) {
        return QString(names[i % names.size()] + u' ' + QString::number(i));
    };
    QJsonArray income;
    for (int i = 0; i < payments; ++i) {
        QJsonObject row{{u"date"_s, day(i)},
                        {u"amount"_s, i % 5 ? 50.0 * (1 + i % 9) : 12.5 * (i % 7 + 1)},
                        {u"currency"_s, currencyOf(i)}};
        if (i % 11)
            row.insert(u"patient_name"_s, name(i));
        if (i % 3 == 0)
            row.insert(u"notes"_s, u"Crown, second visit"_s);
        income.append(row);
    }
    QJsonArray expenses;
    for (int i = 0; i < payments / 4; ++i) {
        expenses.append(QJsonObject{{u"id"_s, 1 + i},
                                    {u"name"_s, QString(u"Supplies "_s + QString::number(i))},
                                    {u"type"_s, i % 4 ? u"supplies"_s : u"lab"_s},
                                    {u"date"_s, day(i)},
                                    {u"amount"_s, 20.0 + i % 40},
                                    {u"currency"_s, currencyOf(i)}});
    }
    QJsonArray debts;
    for (int i = 0; i < payments / 4; ++i) {
        debts.append(QJsonObject{{u"patient_name"_s, name(i)},
                                 {u"remaining_amount"_s, 75.0 + i % 30},
                                 {u"currency"_s, currencyOf(i)},
                                 {u"date"_s, day(i)}});
    }
    QJsonArray labs;
    for (int i = 0; i < payments / 20; ++i) {
        QJsonArray patients;
        for (int p = 0; p < 3; ++p) {
            patients.append(QJsonObject{{u"patient_name"_s, name(i * 3 + p)},
                                        {u"total"_s, 100},
                                        {u"paid"_s, p == 0 ? 100 : 40},
                                        {u"remaining"_s, p == 0 ? 0 : 60}});
        }
        labs.append(
            QJsonObject{{u"lab_id"_s, 1 + i / 2},
                        {u"lab_name"_s, QString(u"Orion Dental Lab "_s + QString::number(i / 2))},
                        {u"currency"_s, i % 2 ? u"SYP"_s : u"USD"_s},
                        {u"total"_s, 300},
                        {u"paid"_s, i % 5 ? 180 : 300},
                        {u"remaining"_s, i % 5 ? 120 : 0},
                        {u"patients"_s, patients}});
    }
    const QJsonObject data{{u"income"_s, perCurrency(52000.5, 9250000)},
                           {u"expenses"_s, perCurrency(4200, 750000)},
                           {u"lab_costs"_s, perCurrency(3120.125, 90000)},
                           {u"debts"_s, perCurrency(3200, 0)},
                           {u"net_profit"_s, perCurrency(-581.625, 8500000)},
                           {u"income_items"_s, income},
                           {u"expense_items"_s, expenses},
                           {u"lab_groups"_s, labs},
                           {u"debt_items"_s, debts}};
    return QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson(QJsonDocument::Compact);
}

// The floor: the bytes parsed and the page's four lists read out of them.
int parseAlone(const QByteArray &bytes, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QJsonObject data = QJsonDocument::fromJson(bytes).object().value(u"data").toObject();
        qsizetype rows = 0;
        for (const char *member : {"income_items", "expense_items", "lab_groups", "debt_items"})
            rows += AccountsRules::maps(data.value(QLatin1StringView(member))).size();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (rows == 0)
            return 1;
    }
    ListBench::put("parse", ListBench::median(times));
    ListBench::put("peak", ListBench::peakMiB());
    return 0;
}

int pageRuns(const QByteArray &bytes, int runs)
{
    ListBench::BytesClient client;
    client.bytes = bytes;
    DataRefresh refresh;
    Lookup lookup;
    lookup.publish<HttpClient>(&client);
    lookup.publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
    QWidget window;
    lookup.installOn(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 820);
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::vector<double> first;
    AccountsScreen *screen = nullptr;
    for (int run = 0; run < runs; ++run) {
        // The page of the run before goes outside the measurement; the new one waits for its
        // reply with the spinner.
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client.holding = true;
        screen = new AccountsScreen(&window);
        layout->addWidget(screen);
        ListBench::settleLayouts();
        window.repaint();
        QElapsedTimer timer;
        timer.start();
        client.release();
        ListBench::settleLayouts();
        ListBench::paintFrame(window);
        first.push_back(timer.nsecsElapsed() / 1e6);
        if (!screen->data() || screen->isLoading())
            return 1;
    }

    std::vector<double> reload;
    for (int run = 0; run < runs; ++run) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer timer;
        timer.start();
        refresh.bump(); // a silent reload of the same reply
        ListBench::settleLayouts();
        ListBench::paintFrame(window);
        reload.push_back(timer.nsecsElapsed() / 1e6);
    }

    auto *body = screen->findChild<QAbstractScrollArea *>(u"accountsBody"_s);
    if (!body)
        return 1;
    QScrollBar *bar = body->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    ListBench::settleLayouts();
    window.repaint();
    std::vector<double> scroll;
    for (int step = 0; step < scrollSteps; ++step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + scrollStep);
        // What the step left to paint, as the window paints it at its next update: a repaint()
        // of the whole view would paint what a step only moves.
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        scroll.push_back(timer.nsecsElapsed() / 1e6);
    }
    ListBench::put("first", ListBench::median(first));
    ListBench::put("reload", ListBench::median(reload));
    ListBench::put("scroll", ListBench::median(scroll));
    ListBench::put("widgets", double(screen->findChildren<QWidget *>().size()));
    ListBench::put("peak", ListBench::peakMiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ListBench::useOneHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ListBench::setUpLook(QUILLARA_SOURCE_DIR);
    if (const std::optional<ListBench::Child> child = ListBench::childMode(argc, argv)) {
        const QByteArray bytes = ListBench::readAll(child->file);
        return child->mode == u"floor" ? parseAlone(bytes, child->runs)
                                       : pageRuns(bytes, child->runs);
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("clinic accounts page: N payments, N/4 expenses, N/4 debts, N/20 lab groups\n");
    std::vector<ListBench::Size> sizes;
    for (const int payments : {200, 2000, 20000}) {
        QTemporaryFile file;
        const QByteArray bytes = replyOf(payments);
        const QString path = ListBench::writeReply(file, bytes);
        sizes.push_back({payments,
                         bytes.size(),
                         ListBench::runChild(u"floor"_s, path, runs),
                         ListBench::runChild(u"page"_s, path, runs)});
        if (sizes.back().page.isEmpty())
            return 1;
    }
    ListBench::printTable(sizes);
    return 0;
}
