#include "core/widgets/recycled_list.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A row with a label and two buttons; the second button only on even rows, as a card shows its
// call button only when there is a phone.
class Row final : public QWidget
{
public:
    explicit Row(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        label = new QLabel(this);
        open = new QPushButton(this);
        open->setObjectName(u"open"_s);
        call = new QPushButton(this);
        call->setObjectName(u"call"_s);
        layout->addWidget(label);
        layout->addWidget(open);
        layout->addWidget(call);
    }
    void bind(int index, const QString &tag)
    {
        shown = index;
        label->setText(tag + QString::number(index));
        open->setAccessibleName(u"open "_s + QString::number(index));
        call->setAccessibleName(u"call "_s + QString::number(index));
        call->setVisible(index % 2 == 0);
    }
    int shown = -1;
    QLabel *label = nullptr;
    QPushButton *open = nullptr;
    QPushButton *call = nullptr;
};

// The list between two line edits in a window, as a page holds it under its toolbar.
struct Page
{
    QWidget window;
    QLineEdit *before = nullptr;
    RecycledList *list = nullptr;
    QLineEdit *after = nullptr;
    QString tag = u"row "_s;
    int made = 0;

    explicit Page(
        int rows, std::function<int(int)> height = [](int) { return 50; })
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        list = new RecycledList(
            [this](QWidget *parent) {
                ++made;
                return new Row(parent);
            },
            [this](QWidget *row, int index) { static_cast<Row *>(row)->bind(index, tag); },
            std::move(height),
            &window);
        list->setSpacing(10);
        layout->addWidget(list, 1);
        after = new QLineEdit(&window);
        layout->addWidget(after);
        window.resize(400, 600);
        list->setCount(rows);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    Row *row(int index) const { return static_cast<Row *>(list->rowWidget(index)); }
};

// Rows of two kinds, as a screen with sections lists them: a heading with no control, and an
// item with a button. Each item has a key and a number of text lines that wrap with the width.
struct Item
{
    bool heading = false;
    QString key;
    int chars = 40; // of text, wrapped at 10 px a character
};

class Heading final : public QLabel
{
public:
    using QLabel::QLabel;
};

class ItemRow final : public QWidget
{
public:
    explicit ItemRow(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        label = new QLabel(this);
        open = new QPushButton(this);
        layout->addWidget(label);
        layout->addWidget(open);
    }
    QLabel *label = nullptr;
    QPushButton *open = nullptr;
};

struct Feed
{
    QWidget window;
    QLineEdit *before = nullptr;
    RecycledList *list = nullptr;
    std::vector<Item> items;
    bool estimated = false;
    int made = 0;
    int bound = 0;
    int measured = 0;

    static int lines(const Item &item, int width)
    {
        return std::max(1, (item.chars * 10 + width - 1) / std::max(1, width));
    }
    static int height(const Item &item, int width)
    {
        return item.heading ? 30 : 20 + 20 * lines(item, width);
    }

    explicit Feed(std::vector<Item> rows, bool estimate = false, bool keyed = true)
        : items(std::move(rows))
        , estimated(estimate)
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        RecycledList::Rows source{
            .make = {[this](QWidget *parent) -> QWidget * {
                         ++made;
                         return new Heading(parent);
                     },
                     [this](QWidget *parent) -> QWidget * {
                         ++made;
                         return new ItemRow(parent);
                     }},
            .kind = [this](int index) { return items[size_t(index)].heading ? 0 : 1; },
            .bind =
                [this](QWidget *row, int index) {
                    ++bound;
                    const Item &item = items[size_t(index)];
                    if (auto *heading = dynamic_cast<Heading *>(row)) {
                        heading->setText(item.key);
                        return;
                    }
                    auto *card = static_cast<ItemRow *>(row);
                    card->label->setText(item.key);
                    card->open->setAccessibleName(u"open "_s + item.key);
                },
            .height =
                [this](int index, int width) {
                    ++measured;
                    return height(items[size_t(index)], width);
                },
        };
        if (estimate)
            source.estimate = [](int, int) { return 50; };
        if (keyed)
            source.key = [this](int index) { return items[size_t(index)].key; };
        list = new RecycledList(std::move(source), &window);
        list->setSpacing(10);
        layout->addWidget(list, 1);
        window.resize(400, 600);
        list->setCount(int(items.size()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    int indexOf(const QString &key) const
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].key == key)
                return int(i);
        }
        return -1;
    }
    QWidget *row(const QString &key) const { return list->rowWidget(indexOf(key)); }
    // Where a row stands in the viewport.
    int shownTop(const QString &key) const
    {
        return list->rowTop(indexOf(key)) - list->verticalScrollBar()->value();
    }
};

// Item "i<n>" of `chars` characters, with a heading "h<n>" before every tenth.
std::vector<Item> sections(int count, int chars = 40)
{
    std::vector<Item> items;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            items.push_back({true, u"h"_s + QString::number(i / 10)});
        items.push_back({false, u"i"_s + QString::number(i), chars + (i % 3) * 20});
    }
    return items;
}

// The visible names and roles under an accessible object, depth first.
void readAloud(QAccessibleInterface *node, QStringList &heard)
{
    if (!node || node->state().invisible)
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        heard << QString::number(int(node->role())) + u':' + name;
    for (int i = 0; i < node->childCount(); ++i)
        readAloud(node->child(i), heard);
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->accessibleName() : QString();
}

} // namespace

class TestRecycledList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }

    void makesOnlyTheRowsInView()
    {
        Page page(2000);
        // About 520 px of list: nine rows of 60 and a part of one, and one spare at each edge.
        QVERIFY(page.made <= 12);
        const QList<QWidget *> rows = page.list->rowWidgets();
        QCOMPARE(rows.first(), page.row(0));
        QCOMPARE(page.row(0)->label->text(), u"row 0"_s);
        QCOMPARE(page.row(1)->geometry().top(), 60);

        // Through the whole list and back: rows are recycled, never made again.
        QScrollBar *bar = page.list->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 37)
            bar->setValue(value);
        bar->setValue(bar->maximum());
        QVERIFY(page.made <= 12);
        Row *last = page.row(1999);
        QVERIFY(last);
        QCOMPARE(last->label->text(), u"row 1999"_s);
        QVERIFY(last->isVisible());
        QVERIFY(page.list->viewport()->rect().contains(last->geometry()));
        QVERIFY(!page.row(0));
        // Every made row shows its own index, and no two show the same one.
        QSet<int> seen;
        for (QWidget *widget : page.list->rowWidgets()) {
            auto *row = static_cast<Row *>(widget);
            QCOMPARE(page.list->rowOf(row->open), row->shown);
            QVERIFY(!seen.contains(row->shown));
            seen.insert(row->shown);
        }
    }

    void newCountsBindTheRowsAgain()
    {
        Page page(30);
        page.list->verticalScrollBar()->setValue(page.list->verticalScrollBar()->maximum());
        QVERIFY(page.row(29));
        page.tag = u"new "_s;
        page.list->setCount(3);
        // The rows let go are deleted; the three shown stay.
        QList<QPointer<QWidget>> kept;
        for (QWidget *row : page.list->rowWidgets())
            kept.append(row);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(kept.size(), 3);
        QVERIFY(
            std::all_of(kept.begin(), kept.end(), [](const auto &row) { return !row.isNull(); }));
        QCOMPARE(page.list->viewport()
                     ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
                 3);
        QCOMPARE(page.row(0)->label->text(), u"new 0"_s);
        QCOMPARE(page.row(2)->geometry().top(), 120);
        for (QWidget *row :
             page.list->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (row->isVisible())
                QVERIFY(static_cast<Row *>(row)->shown < 3);
        }
        page.list->setCount(0);
        QVERIFY(page.list->rowWidgets().isEmpty());
        QCOMPARE(page.list->verticalScrollBar()->maximum(), 0);
    }

    void rowsOfTheirOwnHeight()
    {
        Page page(100, [](int index) { return index % 3 == 0 ? 90 : 40; });
        QCOMPARE(page.row(0)->height(), 90);
        QCOMPARE(page.row(1)->height(), 40);
        QCOMPARE(page.row(3)->geometry().top(), 90 + 10 + 40 + 10 + 40 + 10);
        page.list->scrollToRow(60);
        const QRect shown = page.row(60)->geometry();
        QVERIFY(page.list->viewport()->rect().contains(shown));
        QCOMPARE(shown.height(), 90);
    }

    void tabWalksEveryControlInOrder_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    // Tab from the field above reaches every shown control of every row in order, scrolling
    // each into view, then the field below; Shift+Tab the same way back.
    void tabWalksEveryControlInOrder()
    {
        QFETCH(bool, forward);
        constexpr int rows = 25;
        Page page(rows);
        QStringList expected;
        for (int i = 0; i < rows; ++i) {
            expected << u"open "_s + QString::number(i);
            if (i % 2 == 0)
                expected << u"call "_s + QString::number(i);
        }
        QLineEdit *start = forward ? page.before : page.after;
        QLineEdit *end = forward ? page.after : page.before;
        if (!forward) {
            std::reverse(expected.begin(), expected.end());
            page.list->verticalScrollBar()->setValue(page.list->verticalScrollBar()->maximum());
        }
        start->setFocus();
        QStringList walked;
        const Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
        for (int step = 0; step < expected.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget *focus = QApplication::focusWidget();
            walked << focusName();
            const int row = page.list->rowOf(focus);
            QVERIFY2(row >= 0, qPrintable(walked.last()));
            QVERIFY(page.list->viewport()->rect().contains(page.row(row)->geometry()));
        }
        QCOMPARE(walked, expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(QApplication::focusWidget(), end);
    }

    // A row that makes its buttons as it is bound (one per picture of the record it shows) and
    // says so: Tab reaches those it has now, none of an earlier record.
    void controlsMadeInBindAreReached()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        RecycledList *list = nullptr;
        list = new RecycledList(
            [](QWidget *parent) {
                auto *row = new QWidget(parent);
                new QHBoxLayout(row);
                return row;
            },
            [&list](QWidget *row, int index) {
                qDeleteAll(row->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly));
                for (int picture = 0; picture < index % 3; ++picture) {
                    auto *button = new QPushButton(row);
                    button->setAccessibleName(u"%1.%2"_s.arg(index).arg(picture));
                    row->layout()->addWidget(button);
                }
                list->rowControlsChanged(row);
            },
            [](int) { return 40; },
            &window);
        layout->addWidget(list, 1);
        auto *after = new QLineEdit(&window);
        layout->addWidget(after);
        window.resize(400, 300);
        list->setCount(30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Scrolled to the end and back, each row widget has shown other records.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->verticalScrollBar()->setValue(0);
        QStringList expected;
        for (int i = 0; i < 30; ++i) {
            for (int picture = 0; picture < i % 3; ++picture)
                expected << u"%1.%2"_s.arg(i).arg(picture);
        }
        before->setFocus();
        QStringList walked;
        for (int step = 0; step < expected.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << focusName();
        }
        QCOMPARE(walked, expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    // A focused control whose row scrolls away must not stay focused showing another row.
    void focusLeavesARowThatScrollsAway()
    {
        Page page(200);
        page.row(0)->open->setFocus();
        QCOMPARE(focusName(), u"open 0"_s);
        page.list->verticalScrollBar()->setValue(3000);
        QCOMPARE(QApplication::focusWidget(), page.list);
        // Tab goes on from the first row in view, not from the field above.
        QTest::keyClick(page.list, Qt::Key_Tab);
        const int row = page.list->rowOf(QApplication::focusWidget());
        QVERIFY(row >= 3000 / 60);
        QVERIFY(page.list->viewport()->rect().contains(page.row(row)->geometry()));
    }

    // Each kind has its own pool: through the whole list and back, every made row is of the kind
    // of the row it shows, and no more are made than fit in view.
    void kindsKeepTheirOwnPools()
    {
        Feed feed(sections(1000));
        QScrollBar *bar = feed.list->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 53)
            bar->setValue(value);
        for (int value = bar->maximum(); value >= 0; value -= 211)
            bar->setValue(value);
        QVERIFY2(feed.made <= 2 * 12, qPrintable(QString::number(feed.made)));
        for (QWidget *widget : feed.list->rowWidgets()) {
            const Item &item = feed.items[size_t(feed.list->rowOf(widget))];
            QCOMPARE(dynamic_cast<Heading *>(widget) != nullptr, item.heading);
            if (!item.heading)
                QCOMPARE(static_cast<ItemRow *>(widget)->label->text(), item.key);
        }
    }

    // Tab goes from an item's button to the next item's, over the headings between them.
    void tabPassesOverRowsWithoutControls()
    {
        Feed feed(sections(40));
        feed.before->setFocus();
        QStringList walked;
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << focusName();
        }
        QStringList expected;
        for (int i = 0; i < 40; ++i)
            expected << u"open i"_s + QString::number(i);
        QCOMPARE(walked, expected);
    }

    // What a screen reader finds in the list: each row in view, its text and its named button.
    void aScreenReaderReadsEachRow()
    {
        Feed feed(sections(200));
        feed.list->scrollToRow(feed.indexOf(u"i55"_s));
        QStringList heard;
        readAloud(QAccessible::queryAccessibleInterface(feed.list), heard);
        const QString label = QString::number(int(QAccessible::StaticText));
        const QString button = QString::number(int(QAccessible::Button));
        for (QWidget *widget : feed.list->rowWidgets()) {
            const Item &item = feed.items[size_t(feed.list->rowOf(widget))];
            QVERIFY2(heard.contains(label + u':' + item.key), qPrintable(item.key));
            if (!item.heading)
                QVERIFY(heard.contains(button + u":open "_s + item.key));
        }
        // Nothing of rows that are not made: the reader hears only what is there.
        QVERIFY(!heard.contains(label + u":i0"_s));
    }

    // Heights follow the width: narrower, the rows wrap to more lines, and the row at the top of
    // the view stays there.
    void heightsFollowTheWidth()
    {
        Feed feed(sections(300));
        feed.list->verticalScrollBar()->setValue(feed.list->rowTop(feed.indexOf(u"i120"_s)));
        QCOMPARE(feed.shownTop(u"i120"_s), 0);
        const int wide = feed.row(u"i120"_s)->height();
        feed.window.resize(200, 600);
        QTRY_VERIFY(feed.list->viewport()->width() < 200);
        const int width = feed.list->viewport()->width();
        QCOMPARE(feed.row(u"i120"_s)->height(),
                 Feed::height(feed.items[size_t(feed.indexOf(u"i120"_s))], width));
        QVERIFY(feed.row(u"i120"_s)->height() > wide);
        QCOMPARE(feed.shownTop(u"i120"_s), 0);
    }

    // A reload that brings the scroll bar narrows the rows: their heights are asked again.
    void theScrollBarNarrowsTheRows()
    {
        Feed feed({{false, u"a"_s}});
        QVERIFY(!feed.list->verticalScrollBar()->isVisible());
        const int wide = feed.list->viewport()->width();
        // One line as wide as the rows without the bar: two lines with it.
        feed.items = sections(300, wide / 10);
        for (Item &item : feed.items)
            item.chars = wide / 10;
        feed.list->setCount(int(feed.items.size()));
        QTRY_VERIFY(feed.list->verticalScrollBar()->isVisible());
        const int narrow = feed.list->viewport()->width();
        QVERIFY(narrow < wide);
        QWidget *row = feed.row(u"i1"_s);
        QCOMPARE(row->width(), narrow);
        QCOMPARE(row->height(), Feed::height(feed.items[size_t(feed.indexOf(u"i1"_s))], narrow));
    }

    // With an estimate, only the rows made are measured; their true heights replace the guess
    // without moving what is in view.
    void estimatesGiveWayToTrueHeights()
    {
        Feed feed(sections(20000), true);
        QVERIFY2(feed.measured < 40, qPrintable(QString::number(feed.measured)));
        const QString key = u"i15000"_s;
        feed.list->scrollToRow(feed.indexOf(key));
        QWidget *row = feed.row(key);
        QVERIFY(row);
        QCOMPARE(row->height(),
                 Feed::height(feed.items[size_t(feed.indexOf(key))],
                              feed.list->viewport()->width()));
        QVERIFY(feed.list->viewport()->rect().contains(row->geometry()));
        // Rows laid out edge to edge with their spacing, whatever was guessed above them.
        const QList<QWidget *> rows = feed.list->rowWidgets();
        for (qsizetype i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i]->geometry().top(), rows[i - 1]->geometry().bottom() + 1 + 10);
        // A step further measures only the rows coming into view, and moves the rest by the step.
        const int top = row->geometry().top();
        feed.measured = 0;
        feed.list->verticalScrollBar()->setValue(feed.list->verticalScrollBar()->value() + 40);
        QCOMPARE(row->geometry().top(), top - 40);
        QVERIFY(feed.measured < 5);
    }

    void reloadKeepsRowsInPlace_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<int>("inserted"); // rows added at the top by the reload
        QTest::newRow("same rows") << true << 0;
        QTest::newRow("same rows, no keys") << false << 0;
        QTest::newRow("three new rows above") << true << 3;
    }

    // A reload makes nothing: the rows on screen are bound again, the focused button keeps the
    // focus and its record, and the view does not move under the user.
    void reloadKeepsRowsInPlace()
    {
        QFETCH(bool, keyed);
        QFETCH(int, inserted);
        Feed feed(sections(2000), false, keyed);
        feed.list->verticalScrollBar()->setValue(feed.list->rowTop(feed.indexOf(u"i500"_s)) + 7);
        auto *focused = static_cast<ItemRow *>(feed.row(u"i503"_s));
        focused->open->setFocus();
        QCOMPARE(focusName(), u"open i503"_s);
        const int top = feed.shownTop(u"i503"_s);
        QMap<QString, QWidget *> widgets;
        for (QWidget *row : feed.list->rowWidgets())
            widgets.insert(feed.items[size_t(feed.list->rowOf(row))].key, row);
        const int made = feed.made;
        feed.bound = 0;

        for (int i = 0; i < inserted; ++i)
            feed.items.insert(feed.items.begin(), Item{false, u"new"_s + QString::number(i)});
        feed.list->setCount(int(feed.items.size()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(feed.made, made);
        QCOMPARE(feed.bound, int(widgets.size()));
        QCOMPARE(feed.shownTop(u"i503"_s), top);
        QCOMPARE(QApplication::focusWidget(), focused->open);
        QCOMPARE(focusName(), u"open i503"_s);
        for (auto at = widgets.cbegin(); at != widgets.cend(); ++at)
            QCOMPARE(feed.row(at.key()), at.value());
    }

    void openingAGroupKeepsTheViewAnchored_data()
    {
        QTest::addColumn<bool>("childRows");
        QTest::newRow("children as rows") << true;
        QTest::newRow("the row grows") << false;
    }

    // A group opened in view: what is above it stays, its header keeps the focus, and Tab goes
    // on to the first child.
    void openingAGroupKeepsTheViewAnchored()
    {
        QFETCH(bool, childRows);
        Feed feed(sections(500));
        const QString header = u"i204"_s;
        feed.list->verticalScrollBar()->setValue(feed.list->rowTop(feed.indexOf(u"i202"_s)) + 5);
        auto *row = static_cast<ItemRow *>(feed.row(header));
        row->open->setFocus();
        const int top = feed.shownTop(header);
        const int above = feed.shownTop(u"i203"_s);

        const auto at = feed.items.begin() + feed.indexOf(header) + 1;
        if (childRows) {
            std::vector<Item> children;
            for (int i = 0; i < 300; ++i)
                children.push_back({false, header + u'.' + QString::number(i)});
            feed.items.insert(at, children.begin(), children.end());
        } else {
            feed.items[size_t(feed.indexOf(header))].chars = 400;
        }
        feed.list->setCount(int(feed.items.size()));

        QCOMPARE(feed.shownTop(header), top);
        QCOMPARE(feed.shownTop(u"i203"_s), above);
        QCOMPARE(feed.row(header), row);
        QCOMPARE(QApplication::focusWidget(), row->open);
        QCOMPARE(row->height(),
                 Feed::height(feed.items[size_t(feed.indexOf(header))],
                              feed.list->viewport()->width()));
        QTest::keyClick(row->open, Qt::Key_Tab);
        QCOMPARE(focusName(), childRows ? u"open i204.0"_s : u"open i205"_s);
    }
};

QTEST_MAIN(TestRecycledList)
#include "tst_recycled_list.moc"
