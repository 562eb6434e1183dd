// The patient file's cost per reply: the bytes of one patient's record (its treatments and
// appointments) to the file shown, next to parsing the same bytes into records alone, for a
// patient with 200 treatments and 50 appointments, with 2,000 and 500, and with 20,000 and 5,000.
// The client answers at once from the bytes, so the figures hold no network time.
//
//   patient_file_bench [runs] [limit seconds per size]      (offscreen; medians, in milliseconds)
//
// For each size: the first frame (the file laid out with its treatments tab, and painted), a
// reload that brings the same record, one scroll step of the treatments, the appointments tab
// opened, the longest the event loop was blocked, and peak memory; then the growth exponent of
// each cost over the sizes.

#include "list_bench.h"

#include "core/models/lookup_item.h"
#include "core/state/data_refresh.h"
#include "core/widgets/session_view.h"
#include "features/patients/patient_appointments_rules.h"
#include "features/patients/patient_file_screen.h"
#include "features/treatments/treatments_tab_rules.h"

#include "lookup/lookup.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace ListBench;

namespace {

constexpr qint64 patientId = 5;

QJsonObject typeJson(int id)
{
    // The four names in each language are picked by (id - 1) modulo four, so ids 1 to 4 get
    // distinct names and id 5 would wrap to the first; the record and BenchSession both build
    // types from this, so their ids and names agree.
    static const QStringList ar = {u"حشوة"_s, u"سحب عصب"_s, u"تاج"_s, u"قلع"_s};
    static const QStringList en = {u"Filling"_s, u"Root canal"_s, u"Crown"_s, u"Extraction"_s};
    return {{u"id"_s, id},
            {u"name_ar"_s, ar[(id - 1) % ar.size()]},
            {u"name_en"_s, en[(id - 1) % en.size()]},
            {u"audience"_s, u"adult"_s}};
}

// One patient's record as the server writes it: `treatments` and `appointments` spread over the
// years, a few teeth each, some with canal lengths and notes.
QByteArray recordOf(int treatments, int appointments)
{
    // Treatment statuses alternate with i: even rows completed, odd rows in progress.
    static const QStringList statuses = {u"completed"_s, u"in_progress"_s};
    // Picked by i modulo four, so half the appointments are scheduled and a quarter each
    // rescheduled and cancelled.
    static const QStringList visits = {u"scheduled"_s,
                                       u"scheduled"_s,
                                       u"rescheduled"_s,
                                       u"cancelled"_s};
    static const QList<int> teeth = {11, 12, 14, 16, 21, 24, 26, 31, 36, 37, 41, 46, 47};
    const QDate start(2016, 1, 4);
    QJsonArray treatmentRows;
    for (int i = 0; i < treatments; ++i) {
        QJsonArray touched;
        // Each treatment touches 1 + i % 3 teeth (one, two, three, repeating); the tooth index (i
        // * 5 + t * 3) modulo 13 gives, for i = 1 and t = 1, index 8, tooth 31.
        for (int t = 0; t < 1 + i % 3; ++t) {
            const int tooth = teeth[(i * 5 + t * 3) % teeth.size()];
            touched.append(
                QJsonObject{{u"tooth_number"_s, QString::number(tooth)},
                            {u"canal_length"_s, i % 4 == 1 ? QJsonValue(u"21"_s) : QJsonValue()}});
        }
        treatmentRows.append(QJsonObject{
            {u"id"_s, i + 1},
            {u"status"_s, statuses[i % statuses.size()]},
            {u"date"_s, start.addDays(i % 3650).toString(Qt::ISODate)},
            {u"notes"_s,
             i % 3 == 0 ? QJsonValue(u"Sensitive to cold, review in two weeks"_s) : QJsonValue()},
            {u"type"_s, typeJson(1 + i % 4)},
            {u"teeth"_s, touched},
            {u"images"_s, QJsonArray{}},
        });
    }
    QJsonArray appointmentRows;
    for (int i = 0; i < appointments; ++i) {
        // Appointments fall every three days (wrapping at 3650), at hours 8 to 17 with minutes (i
        // * 15) % 60: i = 1 gives 09:15:00.
        appointmentRows.append(QJsonObject{
            {u"id"_s, i + 1},
            {u"date"_s, start.addDays((i * 3) % 3650).toString(Qt::ISODate)},
            {u"time"_s, QTime(8 + i % 10, (i * 15) % 60).toString(u"HH:mm:ss"_s)},
            {u"status"_s, visits[i % visits.size()]},
            {u"notes"_s, QJsonValue()},
            {u"patient_id"_s, patientId},
            {u"treatment_type_id"_s, 1 + i % 4},
            {u"treatment_type"_s, typeJson(1 + i % 4)},
        });
    }
    const QJsonObject record{{u"id"_s, patientId},
                             {u"name"_s, u"Rana Haddad"_s},
                             {u"phone"_s, u"+963944123456"_s},
                             {u"age"_s, 34},
                             {u"gender"_s, u"female"_s},
                             {u"treatments"_s, treatmentRows},
                             {u"appointments"_s, appointmentRows}};
    // Wrapped in the same "data" envelope that RoutedBytesClient::parse unwraps.
    return QJsonDocument(QJsonObject{{u"data"_s, record}}).toJson(QJsonDocument::Compact);
}

// An English session whose treatment types are ids 1 to 4 built from typeJson, the same types the
// record refers to.
class BenchSession final : public SessionView
{
public:
    bool isAr() const override { return false; }
    QList<LookupItem> treatmentTypes() const override
    {
        QList<LookupItem> types;
        for (int id = 1; id <= 4; ++id)
            types.append(LookupItem::fromJson(typeJson(id)));
        return types;
    }
};

// Timings are medians in milliseconds; blocked and memory are the largest over the runs, and
// parseMemory is the parsing phase's peak minus the resident memory before it.
struct SizeFigures
{
    double parse = 0;
    double parseMemory = 0;
    double firstFrame = 0;
    double reload = 0;
    double scroll = 0;
    double appointments = 0;
    double blocked = 0;
    double memory = 0;
};

// Times unwrapping the envelope and turning the record into treatments and appointments; a count
// that differs from the request ends the process with 1, so a child prints no "@" line and the
// parent gets no costs for that size.
double timedParse(const QByteArray &bytes, int treatments, int appointments)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonObject record = RoutedBytesClient::parse(bytes).toObject();
    const QList<Treatment> t = TreatmentsTabRules::fromRecord(record);
    const QList<Appointment> a = PatientAppointments::fromRecord(record);
    const double ms = msSince(timer);
    if (t.size() != treatments || a.size() != appointments)
        std::exit(1);
    return ms;
}

SizeFigures measure(int treatments, int appointments, int runs)
{
    const QByteArray bytes = recordOf(treatments, appointments);
    SizeFigures f;
    std::vector<double> parse;
    // The peak is reset before parsing so parseMemory reflects only the parse runs, measured above
    // the resident memory at this point.
    resetPeakMemory();
    const double before = memoryNowMiB();
    for (int run = 0; run < runs; ++run)
        parse.push_back(timedParse(bytes, treatments, appointments));
    f.parse = median(parse);
    f.parseMemory = peakMemoryMiB() - before;

    RoutedBytesClient client;
    // Only this path answers with the record; any other read gets the empty list.
    client.replies.insert(u"/patients/"_s + QString::number(patientId), bytes);
    DataRefresh refresh;
    BenchSession session;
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
    // Timing starts only once the window is exposed, so showing it stays out of the first run.
    spinUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); });

    EventLoopWatch watch;
    std::vector<double> first, reload, scroll, opened;
    double blocked = 0;
    double memory = 0;
    for (int run = 0; run < runs; ++run) {
        // Objects queued for deferred deletion by the previous run are destroyed here, before the
        // timer starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetPeakMemory();
        const double base = memoryNowMiB();
        watch.reset();
        QElapsedTimer timer;
        timer.start();
        auto *file = new PatientFileScreen(patientId, &window);
        layout->addWidget(file);
        // The first frame ends once the screen holds the patient and has stopped loading, plus one
        // paint.
        spinUntil([file] { return file->patient() && !file->isLoading(); });
        paintFrame(window);
        first.push_back(msSince(timer));

        int loaded = 0;
        // The connection is made on each new screen with that screen as context, so it goes away
        // with the delete at the end of the run.
        QObject::connect(file, &PatientFileScreen::loadFinished, file, [&loaded] { ++loaded; });
        timer.restart();
        // The reload measured is whatever loadFinished follows the bump; paintFrame then adds the
        // painted frame.
        refresh.bump();
        spinUntil([&loaded] { return loaded > 0; });
        paintFrame(window);
        reload.push_back(msSince(timer));

        // The scroll step is measured only when the treatments tab holds a scroll area, so that
        // vector may hold fewer entries than runs.
        if (auto *list = file->tabPage(PatientFileScreen::Treatments)
                             ->findChild<QAbstractScrollArea *>()) {
            QScrollBar *bar = list->verticalScrollBar();
            timer.restart();
            bar->setValue(bar->value() + bar->singleStep());
            // What the step left to paint, as the window paints it at its next update: a
            // repaint() of the whole view would paint what a step only moves.
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            scroll.push_back(msSince(timer));
        }

        timer.restart();
        file->setCurrentTab(PatientFileScreen::Appointments);
        settleLayouts();
        paintFrame(window);
        opened.push_back(msSince(timer));
        // Blocked and memory keep the worst run rather than a median.
        blocked = std::max(blocked, watch.longestMs());
        memory = std::max(memory, peakMemoryMiB() - base);
        delete file;
    }
    f.firstFrame = median(first);
    f.reload = median(reload);
    f.scroll = median(scroll);
    f.appointments = median(opened);
    f.blocked = blocked;
    f.memory = memory;
    return f;
}

} // namespace

// Without --one this is the parent, which runs each size in a child and sums up; with --one it
// measures one size and ends.
int main(int argc, char **argv)
{
    setUp();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--one") {
        // --one <treatments> <appointments> <runs> <limit seconds>
        const int treatments = args.value(1).toInt();
        const int appointments = args.value(2).toInt();
        const int limit = args.value(4).toInt();
        // The report captures only plain integers, as watchdog requires of code run on its thread.
        watchdog(limit, [treatments, appointments, limit] {
            std::printf("%5d+%-6d not shown within %d s\n", treatments, appointments, limit);
        });
        setUpLook(QUILLARA_SOURCE_DIR);
        const SizeFigures f = measure(treatments, appointments, args.value(3).toInt());
        // The two ratio columns divide the first frame and the reload by the parse time; the
        // figure in parentheses is the parse phase's memory.
        std::printf("%5d+%-6d %9lld %9.2f %11.2f %9.1f %9.2f %9.1f %11.2f %9.2f %9.1f %5.0f "
                    "(%3.0f)\n",
                    treatments,
                    appointments,
                    qlonglong(recordOf(treatments, appointments).size()),
                    f.parse,
                    f.firstFrame,
                    f.firstFrame / f.parse,
                    f.reload,
                    f.reload / f.parse,
                    f.scroll,
                    f.appointments,
                    f.blocked,
                    f.memory,
                    f.parseMemory);
        // The order first frame, reload, appointments tab, parse is the order the parent reads as
        // costs[0] to costs[3].
        std::printf("@ %f %f %f %f\n", f.firstFrame, f.reload, f.appointments, f.parse);
        std::fflush(stdout);
        // Ends the child at once, without atexit handlers or static destructors; the watchdog
        // thread still sleeping ends with it.
        std::_Exit(0);
    }
    // Runs default to 5 and never go below 1; an unreadable argument reads as 0 and becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int limit = argc > 2 ? std::max(1, atoi(argv[2])) : 300;

    std::printf("%-12s %9s %9s %11s %9s %9s %9s %11s %9s %9s %11s\n",
                "treatments",
                "bytes",
                "parse ms",
                "1st frame",
                "x parse",
                "reload",
                "x parse",
                "scroll ms",
                "appts tab",
                "blocked",
                "MiB (parse)");
    std::fflush(stdout);
    std::vector<double> rows, first, reload, appointments, parse;
    for (const int treatments : {200, 2000, 20000}) {
        // The two larger sizes run at most three times: with 5 runs they get 3, with 2 they keep
        // 2.
        const int sized = treatments >= 2000 ? std::min(runs, 3) : runs;
        const std::vector<double> costs = runChild({QString::number(treatments),
                                                    QString::number(treatments / 4),
                                                    QString::number(sized),
                                                    QString::number(limit)},
                                                   limit);
        // A child that failed or was cut short leaves fewer than four costs; larger sizes are then
        // not tried and the exponents cover the sizes before it.
        if (costs.size() < 4)
            break;
        rows.push_back(treatments);
        first.push_back(costs[0]);
        reload.push_back(costs[1]);
        appointments.push_back(costs[2]);
        parse.push_back(costs[3]);
    }
    // With fewer than two sizes growthExponent returns NAN, which prints as nan.
    std::printf("growth exponent k over %zu sizes (1 is linear): first frame %.2f, reload %.2f, "
                "appointments tab %.2f (parse %.2f)\n",
                rows.size(),
                growthExponent(rows, first),
                growthExponent(rows, reload),
                growthExponent(rows, appointments),
                growthExponent(rows, parse));
    return 0;
}
