// The appointments page's cost for one busy month: the bytes of a reply of 600 appointments to the
// page laid out, listing one day (as a visit starts) and the whole month, next to parsing the same
// bytes into records alone. The server is a client that answers at once from the bytes (parsing
// them as the real client does), so the figures hold no network time.
//
//   appointments_month_bench [runs]      (offscreen; median of the runs, in milliseconds)

#include "core/network/http_client.h"
#include "core/state/data_refresh.h"
#include "core/theme/app_theme.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/page_toolbar.h"
#include "features/appointments/appointments_screen.h"
#include "features/appointments/appointments_state.h"

#include "lookup/lookup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int appointmentCount = 600;

// 600 bookings over the current month (about 20 a day), as the server writes them.
QByteArray busyMonth()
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
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    QJsonArray rows;
    for (int i = 0; i < appointmentCount; ++i) {
        const QDate day = first.addDays(i % first.daysInMonth());
        const QString time = WireFormat::time(QTime(8 + (i / 31) % 10, (i * 7) % 60)) + u":00"_s;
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

// Answers every read at once from the bytes it holds, unwrapping the envelope as the server
// client does.
class BytesClient final : public HttpClient
{
public:
    QByteArray bytes;

    QCoro::Task<QJsonValue> get(QString, GetOptions) override
    {
        co_return QJsonDocument::fromJson(bytes).object().value(u"data");
    }
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonValue>) override { co_return {}; }
    QCoro::Task<QJsonValue> put(QString, QJsonValue) override { co_return {}; }
    QCoro::Task<QJsonValue> deleteResource(QString) override { co_return {}; }
    QCoro::Task<QJsonValue> upload(QString, QString) override { co_return {}; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void settleLayouts()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents();
    }
}

void chooseRange(AppointmentsScreen *screen, const QString &label)
{
    auto *box = screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s);
    QMenu *menu = box->openMenu();
    for (QAction *action : menu->actions()) {
        if (action->text() == label)
            action->trigger();
    }
    settleLayouts();
}

// One load of the page from the bytes to the list laid out; the old rows go outside the
// measurement.
double timedReload(DataRefresh &refresh)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer timer;
    timer.start();
    refresh.bump(); // the client answers at once: the whole load runs inside
    settleLayouts();
    return timer.nsecsElapsed() / 1e6;
}

// Scrolls the list to its end until every row is made; the time it took and the rows made.
std::pair<double, qsizetype> timedScrollToEnd(AppointmentsScreen *screen)
{
    auto *scroll = screen->findChild<QScrollArea *>(u"listScroll"_s);
    QScrollBar *bar = scroll->verticalScrollBar();
    QElapsedTimer timer;
    timer.start();
    qsizetype made = -1;
    for (qsizetype now = 0; now != made;) {
        made = now;
        bar->setValue(bar->maximum());
        settleLayouts();
        now = screen->findChildren<QWidget *>(u"appointmentCard"_s).size();
    }
    return {timer.nsecsElapsed() / 1e6, made};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);

    const QByteArray bytes = busyMonth();
    std::vector<double> parse;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<Appointment> read = AppointmentsReply::read(
            QJsonDocument::fromJson(bytes).object().value(u"data"));
        parse.push_back(timer.nsecsElapsed() / 1e6);
        if (read.size() != appointmentCount)
            return 1;
    }

    BytesClient client;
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
    QElapsedTimer first;
    first.start();
    auto *screen = new AppointmentsScreen(&window);
    layout->addWidget(screen);
    window.show();
    settleLayouts();
    const double opened = first.nsecsElapsed() / 1e6;

    std::vector<double> day;
    for (int run = 0; run < runs; ++run)
        day.push_back(timedReload(refresh));
    chooseRange(screen, u"شهر"_s);
    std::vector<double> month;
    std::vector<double> scrolled;
    qsizetype rows = 0;
    for (int run = 0; run < runs; ++run) {
        month.push_back(timedReload(refresh));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto [time, made] = timedScrollToEnd(screen);
        scrolled.push_back(time);
        rows = made;
    }
    if (screen->state().appointments.size() != appointmentCount || rows < appointmentCount) {
        std::fprintf(stderr, "only %lld rows made\n", qlonglong(rows));
        return 1;
    }

    const double p = median(parse);
    std::printf("reply: %d appointments, %lld bytes\n", appointmentCount, qlonglong(bytes.size()));
    std::printf("%-34s %10.2f ms\n", "parse alone", p);
    std::printf("%-34s %10.2f ms\n", "page opened (day, first load)", opened);
    std::printf("%-34s %10.2f ms  ratio %6.1f\n",
                "reload, day listed",
                median(day),
                median(day) / p);
    std::printf("%-34s %10.2f ms  ratio %6.1f\n",
                "reload, month listed (first rows)",
                median(month),
                median(month) / p);
    std::printf("%-34s %10.2f ms  (%lld cards)\n",
                "then scrolled to the end",
                median(scrolled),
                qlonglong(rows));
    return 0;
}
