// The notifications page's cost per reply, beside its floor measured in the same run: parsing the
// same bytes into notes. The server is a client that answers from the bytes (parsing them as the
// real client does), at once or when it is let go, so the figures hold no network time. For 200,
// 2,000 and 20,000 notifications, medians in milliseconds, offscreen:
//
// - first frame: a reply let go to the page that waits for it with its spinner (after showing
//   that it had none), laid out and the window painted;
// - same-data reload: the same reply loaded again, laid out and painted;
// - scroll step: the bar moved one step and the frame that follows drawn, twenty steps one after
//   the other in each run, beside a list view painting the same cards with a delegate (only the
//   rows in view, as the list does);
// - peak memory: a process that shows the page, scrolled to the end, beside one that holds the
//   parsed reply under an empty window;
// - the growth exponent of each figure from 200 to 20,000 (1 is linear);
// - the bell's dialog with the twelve notes the server sends it: the reply let go to the dialog
//   that waits for it with its spinner, laid out and the window painted, and a row tapped (marked
//   read, the list read again and painted), beside parsing the same reply.
//
//   notifications_list_bench [runs]

#include "support/list_bench.h"

#include "core/api/start_task.h"
#include "core/models/app_note.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/recycled_list.h"
#include "features/notifications/notification_bell.h"
#include "features/notifications/notification_list.h"
#include "features/notifications/notifications_screen.h"
#include "lookup/lookup.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const std::vector<int> sizes{200, 2000, 20000};
constexpr int steps = 20; // scroll steps timed in each run

QByteArray replyOf(int count)
{
    static const QStringList titles = {u"Crown ready at the lab"_s,
                                       u"موعد جديد"_s,
                                       u"Payment received"_s,
                                       u"تم تحديث الفاتورة"_s};
    static const QStringList bodies
        = {u"The crown for Rana Haddad is ready to be fitted; call the patient for a visit."_s,
           u"حجز سامر الخطيب موعداً يوم الخميس الساعة العاشرة صباحاً لمراجعة المعالجة."_s,
           u"A payment of 150 was added to invoice 42."_s,
           u"تمت إضافة دفعة جديدة إلى فاتورة المريض أحمد نور الدين، والمبلغ المتبقي 200."_s};
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        rows.append(QJsonObject{{u"id"_s, i + 1},
                                {u"title"_s, titles[i % titles.size()]},
                                {u"body"_s, bodies[(i / 2) % bodies.size()]},
                                {u"read_at"_s,
                                 i % 3 ? QJsonValue(u"2026-01-02 10:00:00"_s) : QJsonValue()}});
    }
    return QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson(QJsonDocument::Compact);
}

QList<AppNote> parse(const QByteArray &bytes)
{
    return NotificationList::read(QJsonDocument::fromJson(bytes).object().value(u"data"));
}

// The floor of a scroll step: the same cards painted by a delegate of a list view.
class NotesModel final : public QAbstractListModel
{
public:
    QList<AppNote> notes;
    int rowCount(const QModelIndex &) const override { return int(notes.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

int painted = 0;
class NoteDelegate final : public QStyledItemDelegate
{
public:
    explicit NoteDelegate(const NotesModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {}
    void paint(QPainter *p,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        ++painted;
        const AppNote &note = m_model->notes.at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(16, 0, -16, -8);
        p->setPen(Qt::NoPen);
        p->setBrush(option.palette.base());
        p->drawRoundedRect(card, 18, 18);
        const QRectF glyph(card.left() + 16, card.top() + 16, 24, 24);
        paintGlyph(*p,
                   {note.isRead() ? 0xF2B6u : 0xF0F3u, GlyphFont::Solid},
                   glyph,
                   20,
                   QColor::fromRgba(AppPalette::gold));
        const QRectF text(glyph.right() + 12, card.top() + 16, card.width() - 84, card.height());
        const qreal title = ParagraphLabel::paint(p,
                                                  note.title,
                                                  AppFont::cairo(15, 700),
                                                  text,
                                                  1.4,
                                                  0,
                                                  Qt::AlignLeading,
                                                  option.direction,
                                                  option.palette.text().color());
        ParagraphLabel::paint(p,
                              note.body,
                              AppFont::cairo(13, 400),
                              text.adjusted(0, title + 4, 0, 0),
                              1.45,
                              0,
                              Qt::AlignLeading,
                              option.direction,
                              option.palette.placeholderText().color());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {1280, 98};
    }

private:
    const NotesModel *m_model;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()> &run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return clock.nsecsElapsed() / 1e6;
}

void expose(QWidget *window)
{
    window->resize(1280, 820);
    window->show();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

void settle()
{
    for (int round = 0; round < 4; ++round) {
        ListBench::finishReads();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// The frame Qt draws next: the pending layouts, then the pending paints of the window.
void drawFrame()
{
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Between two measured steps the program's event loop runs: what it would have handled by then
// (deferred deletions, queued calls, paints) does not weigh on the next step.
void idle()
{
    drawFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The slope of log(time) against log(rows), least squares.
double exponent(const std::vector<double> &times)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        const double x = std::log(double(sizes[i]));
        const double y = std::log(times[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

struct Page
{
    ListBench::BytesClient client;
    Lookup lookup;
    QWidget window;
    NotificationsScreen *screen = nullptr;

    Page()
    {
        client.bytes = replyOf(0);
        lookup.publish<HttpClient>(&client);
        lookup.installOn(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new NotificationsScreen(&window);
        layout->addWidget(screen);
        expose(&window);
        settle();
    }
    void load(const QByteArray &bytes)
    {
        client.bytes = bytes;
        // The client answers at once: the whole load runs inside.
        startTask(screen->load(), "notifications bench load");
    }
    // A load whose reply is held: the page shows its spinner, as it does while the server
    // answers.
    void loadHeld(const QByteArray &bytes)
    {
        client.holding = true;
        load(bytes);
    }
};

// Peak memory of a process that shows the page with `count` notes scrolled to the end, or that
// only holds them parsed under an empty window.
int peakChild(bool floor, int count)
{
    const QByteArray bytes = replyOf(count);
    if (floor) {
        QWidget window;
        expose(&window);
        const QList<AppNote> notes = parse(bytes);
        window.repaint();
        std::printf("%.1f %lld\n", ListBench::peakMiB(), qlonglong(notes.size()));
        return 0;
    }
    Page page;
    page.load(bytes);
    RecycledList *list = page.screen->list();
    drawFrame();
    QScrollBar *bar = list->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        drawFrame();
    }
    bar->setValue(bar->maximum());
    drawFrame();
    std::printf("%.1f %lld\n", ListBench::peakMiB(), qlonglong(page.screen->notes().size()));
    return 0;
}

double measurePeak(const QString &program, bool floor, int count)
{
    QProcess child;
    child.start(program, {floor ? u"--peak-floor"_s : u"--peak-page"_s, QString::number(count)});
    child.waitForFinished(600000);
    return child.readAllStandardOutput().split(' ').first().toDouble();
}

struct Figures
{
    double parse = 0;
    double first = 0;
    double reload = 0;
    double scroll = 0;
    double scrollFloor = 0;
    double peak = 0;
    double peakFloor = 0;
};

Figures measure(int count, int runs, const QString &program)
{
    Figures figures;
    const QByteArray bytes = replyOf(count);
    std::vector<double> parsed, first, reload, scroll, scrollFloor;
    for (int run = 0; run < runs; ++run) {
        parsed.push_back(timed([&] {
            if (parse(bytes).size() != count)
                std::abort();
        }));
    }

    Page page;
    const QByteArray empty = replyOf(0);
    RecycledList *list = page.screen->list();
    for (int run = 0; run < runs; ++run) {
        page.load(empty);
        idle();
        // From the reply: the page has shown its spinner while it waited.
        page.loadHeld(bytes);
        idle();
        first.push_back(timed([&] {
            page.client.release();
            settle();
            page.window.repaint();
        }));
        if (list->count() != count || !list->isVisible())
            std::abort();
        idle();
        reload.push_back(timed([&] {
            page.load(bytes);
            settle();
            page.window.repaint();
        }));
        // Steps one after the other, as a user scrolls; the first after a reload also makes the
        // row that comes into view, the others reuse the row that left.
        QScrollBar *bar = list->verticalScrollBar();
        for (int step = 0; step < steps; ++step) {
            idle();
            scroll.push_back(timed([&] {
                bar->setValue(bar->value() + bar->singleStep());
                drawFrame();
            }));
        }
    }

    QWidget floorWindow;
    auto *floorLayout = new QVBoxLayout(&floorWindow);
    floorLayout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QListView(&floorWindow);
    floorLayout->addWidget(view);
    NotesModel model;
    model.notes = parse(bytes);
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setModel(&model);
    view->setItemDelegate(new NoteDelegate(&model, view));
    expose(&floorWindow);
    drawFrame();
    for (int run = 0; run < runs * steps; ++run) {
        QScrollBar *bar = view->verticalScrollBar();
        idle();
        const int before = painted;
        scrollFloor.push_back(timed([&] {
            bar->setValue(bar->value() + 40);
            drawFrame();
        }));
        if (painted == before)
            std::abort(); // the floor must paint what a list view would
    }

    figures.parse = median(parsed);
    figures.first = median(first);
    figures.reload = median(reload);
    figures.scroll = median(scroll);
    figures.scrollFloor = median(scrollFloor);
    figures.peak = measurePeak(program, false, count);
    figures.peakFloor = measurePeak(program, true, count);
    return figures;
}

constexpr int dialogNotes = 12; // the most recent ones, as the dialog asks the server

struct DialogFigures
{
    double parse = 0;
    double first = 0;
    double reload = 0;
};

DialogFigures measureDialog(int runs)
{
    const QByteArray bytes = replyOf(dialogNotes);
    std::vector<double> parsed, first, reload;
    for (int run = 0; run < runs; ++run) {
        parsed.push_back(timed([&] {
            if (parse(bytes).size() != dialogNotes)
                std::abort();
        }));
    }
    ListBench::BytesClient client;
    client.bytes = bytes;
    Lookup lookup;
    lookup.publish<HttpClient>(&client);
    QWidget window;
    lookup.installOn(&window);
    expose(&window);
    for (int run = 0; run < runs; ++run) {
        client.holding = true;
        ModalDialog *dialog = showNotificationsDialog(&window);
        idle();
        first.push_back(timed([&] {
            client.release();
            settle();
            window.repaint();
        }));
        auto *row = dialog->findChild<QAbstractButton *>(u"notificationRow:1"_s);
        if (!row)
            std::abort();
        idle();
        reload.push_back(timed([&] {
            row->click();
            settle();
            window.repaint();
        }));
        dialog->done(ModalDialog::Rejected);
        idle();
    }
    return {median(parsed), median(first), median(reload)};
}

} // namespace

int main(int argc, char **argv)
{
    ListBench::useOneHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);
    if (argc > 2 && (qstrcmp(argv[1], "--peak-floor") == 0 || qstrcmp(argv[1], "--peak-page") == 0))
        return peakChild(qstrcmp(argv[1], "--peak-floor") == 0, atoi(argv[2]));

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<Figures> all;
    std::printf("notifications page, median of %d runs; each figure beside its floor\n", runs);
    std::printf("%7s %8s | %9s %6s | %9s %6s | %8s %8s | %8s %8s\n",
                "rows",
                "parse ms",
                "first ms",
                "x",
                "reload ms",
                "x",
                "step ms",
                "view ms",
                "peak MiB",
                "held MiB");
    for (const int count : sizes) {
        const Figures f = measure(count, runs, program);
        all.push_back(f);
        std::printf("%7d %8.2f | %9.2f %6.2f | %9.2f %6.2f | %8.3f %8.3f | %8.1f %8.1f\n",
                    count,
                    f.parse,
                    f.first,
                    f.first / f.parse,
                    f.reload,
                    f.reload / f.parse,
                    f.scroll,
                    f.scrollFloor,
                    f.peak,
                    f.peakFloor);
    }
    const auto series = [&](double Figures::*member) {
        std::vector<double> values;
        for (const Figures &f : all)
            values.push_back(f.*member);
        return exponent(values);
    };
    std::printf("growth exponent 200 -> 20,000: first frame %.3f, reload %.3f (parse %.3f); "
                "scroll step %.3f (list view %.3f)\n",
                series(&Figures::first),
                series(&Figures::reload),
                series(&Figures::parse),
                series(&Figures::scroll),
                series(&Figures::scrollFloor));

    const DialogFigures dialog = measureDialog(runs);
    std::printf("notifications dialog, %d notes, median of %d runs\n", dialogNotes, runs);
    std::printf("%8s | %9s %6s | %9s %6s\n", "parse ms", "first ms", "x", "reload ms", "x");
    std::printf("%8.3f | %9.2f %6.1f | %9.2f %6.1f\n",
                dialog.parse,
                dialog.first,
                dialog.first / dialog.parse,
                dialog.reload,
                dialog.reload / dialog.parse);
    return 0;
}
