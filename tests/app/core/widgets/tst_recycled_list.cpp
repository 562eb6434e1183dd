#include "core/widgets/recycled_list.h"
#include "ui_fixture.h"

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
};

QTEST_MAIN(TestRecycledList)
#include "tst_recycled_list.moc"
