// The appointments page's cost for one busy month: the bytes of a reply of N appointments (600 in
// a busy month; also 200, 2,000 and 20,000) to the page listing the whole month, next to parsing
// the same bytes into records alone. The server is a client that answers from the bytes, so the
// figures hold no network time. Per size, in milliseconds (median of the runs, offscreen): the
// first frame (the reply let go on a page shown listing the month without data: parsed, applied,
// laid out and painted), a reload that brings the same reply (laid out
// and painted), one scroll step of 40 pixels from the middle of the list (moved and painted),
// the list scrolled to its end, and the peak memory beside that of a process that only parses.
//
//   appointments_month_bench [runs]

#include "support/list_bench.h"

#include "core/state/data_refresh.h"
#include "core/utils/wire_format.h"
#include "core/widgets/page_toolbar.h"
#include "features/appointments/appointments_screen.h"
#include "features/appointments/appointments_state.h"

#include "lookup/lookup.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int scrollStep = 40;
constexpr int scrollSteps = 15;

QDate thisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// `count` bookings over the first 28 days of the current month, as the server writes them.
QByteArray monthOf(int count)
{
    static const QStringList names = {u"Rana Haddad"_s,
                                      u"سامر الخطيب"_s,
                                      u"Lina Aboud"_s,
                                      u"أحمد نور الدين"_s,
                                      u"Youssef Karam"_s};
    static const QStringList statuses = {u"scheduled"_s,
                                         u"scheduled"_s,
                                         u"rescheduled"_s,
                                         u"cancelled"_s};
    const QDate first = thisMonth();
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(i % 28);
        const QString time = WireFormat::time(QTime(8 + (i / 28) % 10, (i * 7) % 60)) + u":00"_s;
        rows.append(QJsonObject{
            {u"id"_s, i + 1},
            {u"date"_s, WireFormat::date(day)},
            {u"time"_s, time},
            {u"status"_s, statuses[i % statuses.size()]},
            {u"notes"_s, QJsonValue::Null},
            {u"patient_id"_s, 1000 + i % 150},
            {u"treatment_type_id"_s, 1 + i % 3},
            {u"patient"_s,
             QJsonObject{{u"id"_s, 1000 + i % 150},
                         {u"name"_s,
                          QString(names[i % names.size()] + u' ' + QString::number(i % 150))},
                         {u"phone"_s, u"+963944000001"_s},
                         {u"age"_s, 8 + i % 60}}},
            {u"treatment_type"_s,
             QJsonObject{{u"id"_s, 1 + i % 3},
                         {u"name_ar"_s, u"حشوة"_s},
                         {u"name_en"_s, u"Filling"_s},
                         {u"audience"_s, u"adult"_s}}},
        });
    }
    return QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson(QJsonDocument::Compact);
}

int parseAlone(const QByteArray &bytes, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<Appointment> read = AppointmentsReply::read(
            QJsonDocument::fromJson(bytes).object().value(u"data"));
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (read.isEmpty())
            return 1;
    }
    ListBench::put("parse", ListBench::median(times));
    ListBench::put("peak", ListBench::peakMiB());
    return 0;
}

void chooseRange(AppointmentsScreen *screen, const QString &label)
{
    auto *box = screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s);
    QMenu *menu = box->openMenu();
    for (QAction *action : menu->actions()) {
        if (action->text() == label)
            action->trigger();
    }
    menu->close();
    ListBench::settleLayouts();
}

double timed(QWidget &window, const std::function<void()> &step)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer timer;
    timer.start();
    step(); // the client answers at once: a whole load runs inside
    ListBench::settleLayouts();
    ListBench::paintFrame(window);
    return timer.nsecsElapsed() / 1e6;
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
    AppointmentsScreen *screen = nullptr;
    for (int run = 0; run < runs; ++run) {
        // The page of the run before goes outside the measurement; the new one lists the month
        // and waits for its reply with the spinner.
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client.holding = true;
        screen = new AppointmentsScreen(&window);
        layout->addWidget(screen);
        ListBench::settleLayouts();
        chooseRange(screen, u"شهر"_s);
        window.repaint();
        first.push_back(timed(window, [&client] { client.release(); }));
        if (screen->isLoading() || screen->state().appointments.isEmpty())
            return 1;
    }
    std::vector<double> reload;
    for (int run = 0; run < runs; ++run)
        reload.push_back(timed(window, [&refresh] { refresh.bump(); }));

    auto *list = screen->findChild<QAbstractScrollArea *>(u"listScroll"_s);
    if (!list)
        return 1;
    QScrollBar *bar = list->verticalScrollBar();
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
    // To the end of the month, until the list grows no more.
    const double end = timed(window, [bar] {
        for (int last = -1; last != bar->maximum();) {
            last = bar->maximum();
            bar->setValue(last);
            ListBench::settleLayouts();
        }
    });
    ListBench::put("first", ListBench::median(first));
    ListBench::put("reload", ListBench::median(reload));
    ListBench::put("scroll", ListBench::median(scroll));
    ListBench::put("end", end);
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
    std::printf("appointments page, month listed: N appointments in the month\n");
    std::vector<ListBench::Size> sizes;
    for (const int count : {200, 600, 2000, 20000}) {
        QTemporaryFile file;
        const QByteArray bytes = monthOf(count);
        const QString path = ListBench::writeReply(file, bytes);
        sizes.push_back({count,
                         bytes.size(),
                         ListBench::runChild(u"floor"_s, path, runs),
                         ListBench::runChild(u"page"_s, path, runs)});
        if (sizes.back().page.isEmpty())
            return 1;
    }
    ListBench::printTable(sizes);
    std::printf("scrolled to the end of the month (ms):");
    for (const ListBench::Size &size : sizes)
        std::printf("  %d: %.1f", size.rows, size.page.value(u"end"_s));
    std::printf("\n");
    return 0;
}
