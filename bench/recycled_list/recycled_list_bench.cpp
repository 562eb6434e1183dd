// The shared long list (RecycledList) with card rows against the floor: a QListView over a string
// model whose delegate paints the same cards, only the rows in view. For 2,000 rows it times, in
// milliseconds (median of the runs, offscreen): the rows handed over, laid out and painted; one
// full repaint; one scroll step as drawn (the bar moved by a step and the next frame drawn: what
// Qt repaints of the window); and the same step with the whole viewport repainted. The floor's
// delegate is counted: a figure of the floor that painted no row stops the run.
//
//   recycled_list_bench [runs]

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/soft_card.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int rows = 2000;

// A card as the lists of the program show them: avatar, two lines, two buttons.
class Card final : public QWidget
{
public:
    explicit Card(QWidget *parent)
        : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        card = new SoftCard(this);
        card->setPadding(QMargins(14, 12, 8, 12));
        outer->addWidget(card);
        auto *row = new QHBoxLayout;
        avatar = new PatientAvatar(QString(), 44, card);
        row->addWidget(avatar);
        auto *text = new QVBoxLayout;
        name = new QLabel(card);
        info = new QLabel(card);
        text->addWidget(name);
        text->addWidget(info);
        row->addLayout(text, 1);
        for (QToolButton **button : {&call, &more}) {
            *button = new QToolButton(card);
            (*button)->setMinimumSize(44, 44);
            row->addWidget(*button);
        }
        card->contentLayout()->addLayout(row);
    }
    void bind(const QString &text)
    {
        avatar->setName(text);
        name->setText(text);
        info->setText(u"Age: 42"_s);
        card->setAccessibleName(text);
    }
    SoftCard *card = nullptr;
    PatientAvatar *avatar = nullptr;
    QLabel *name = nullptr;
    QLabel *info = nullptr;
    QToolButton *call = nullptr;
    QToolButton *more = nullptr;
};

// The floor's rows: the same card painted by a delegate (surface, avatar, two lines, two icons).
int painted = 0;
class CardDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        ++painted;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(0, 0, 0, -10);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.palette.base());
        painter->drawRoundedRect(card, 18, 18);
        const QRect avatar(card.left() + 14, card.top() + 14, 44, 44);
        painter->setBrush(QColor(0xD4, 0xAF, 0x37));
        painter->drawEllipse(avatar);
        painter->setPen(option.palette.text().color());
        const QString name = index.data().toString();
        painter->drawText(avatar, Qt::AlignCenter, name.left(1));
        const QRect text(avatar.right() + 12, card.top() + 12, card.width() - 200, 24);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->drawText(text.translated(0, 24), Qt::AlignLeft | Qt::AlignVCenter, u"Age: 42"_s);
        for (int i = 1; i <= 2; ++i)
            painter->drawEllipse(QRect(card.right() - 52 * i, card.top() + 14, 44, 44));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(600, 82);
    }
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
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed())
           && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

void settle()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The frame Qt draws next: the pending layouts, then the pending paints of the window.
void drawFrame()
{
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

struct Figures
{
    double laidOut = 0;
    double repaint = 0;
    double scroll = 0;
    double scrollWhole = 0;
};

// Times the steps on a shown scroll area; `empty` takes the rows away (not timed), `fill` hands
// them over. With `count`, each step must have painted rows through it.
Figures measure(QAbstractScrollArea *area,
                const std::function<void()> &empty,
                const std::function<void()> &fill,
                int runs,
                const int *count = nullptr)
{
    std::vector<double> laidOut, repaint, scroll, scrollWhole;
    const auto step = [&](std::vector<double> &into, const std::function<void()> &run) {
        const int before = count ? *count : 0;
        into.push_back(timed(run));
        if (count && *count == before) {
            std::fprintf(stderr, "the floor painted nothing\n");
            std::exit(1);
        }
    };
    QScrollBar *bar = area->verticalScrollBar();
    for (int run = 0; run < runs; ++run) {
        empty();
        drawFrame();
        // What the event loop would have handled by now does not weigh on the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Handed over, laid out and painted once.
        step(laidOut, [&] {
            fill();
            settle();
            area->viewport()->repaint();
        });
        step(repaint, [&] { area->viewport()->repaint(); });
        // Steps one after the other, as a user scrolls: the first after the rows were handed over
        // also makes the row that comes into view, the others reuse the row that left.
        for (int i = 0; i < 20; ++i) {
            step(scroll, [&] {
                bar->setValue(bar->value() + 40);
                drawFrame();
            });
        }
        step(scrollWhole, [&] {
            bar->setValue(bar->value() + 40);
            area->viewport()->repaint();
        });
    }
    return {median(laidOut), median(repaint), median(scroll), median(scrollWhole)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);

    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << u"Patient number "_s + QString::number(i);

    QWidget floorWindow;
    auto *floorLayout = new QVBoxLayout(&floorWindow);
    auto *view = new QListView(&floorWindow);
    floorLayout->addWidget(view);
    QStringListModel model;
    view->setModel(&model);
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setItemDelegate(new CardDelegate(view));
    floorWindow.resize(1280, 820);
    expose(&floorWindow);
    // A list view lays its rows out on a timer after a reset, before it paints: here at once.
    const Figures floor = measure(
        view,
        [&] { model.setStringList({}); },
        [&] {
            model.setStringList(names);
            view->doItemsLayout();
        },
        runs,
        &painted);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new RecycledList([](QWidget *parent) { return new Card(parent); },
                                  [&](QWidget *row, int index) {
                                      static_cast<Card *>(row)->bind(names[index]);
                                  },
                                  [](int) { return 72; },
                                  &window);
    list->setSpacing(10);
    layout->addWidget(list);
    window.resize(1280, 820);
    expose(&window);
    const Figures ours = measure(
        list, [&] { list->setCount(0); }, [&] { list->setCount(rows); }, runs);
    // A list on a plain background that paints it itself: Qt moves what is painted on a step.
    list->viewport()->setBackgroundRole(QPalette::Window);
    list->viewport()->setAutoFillBackground(true);
    const Figures opaque = measure(
        list, [&] { list->setCount(0); }, [&] { list->setCount(rows); }, runs);

    std::printf("%d rows, median of %d runs, ms   %12s %12s %8s\n",
                rows,
                runs,
                "list",
                "list view",
                "ratio");
    const auto line = [](const char *what, double a, double b) {
        std::printf("  %-36s %12.3f %12.3f %8.2f\n", what, a, b, a / b);
    };
    line("rows handed over, laid out, painted", ours.laidOut, floor.laidOut);
    line("one full repaint", ours.repaint, floor.repaint);
    line("one scroll step, as drawn", ours.scroll, floor.scroll);
    line("one scroll step, viewport repainted", ours.scrollWhole, floor.scrollWhole);
    line("one scroll step, as drawn, own background", opaque.scroll, floor.scroll);
    return 0;
}
