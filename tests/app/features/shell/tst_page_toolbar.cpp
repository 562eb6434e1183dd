/*
 * Checks the page toolbar, which lays out an optional add button, search box, filter dropdowns and
 * trailing widget taken from a Parts bundle, and also checks the filter dropdown's menu. Most
 * tests build the toolbar in the Window helper at a chosen width, wait for exposure, then compare
 * child geometry at wide and narrow widths and in right-to-left. The dark theme is applied once
 * before the tests.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/page_toolbar.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Holds the window and the toolbar built into it; the stretch below the toolbar keeps it at its
// own height instead of filling the 600-high window.
struct Window
{
    QWidget window;
    PageToolbar *toolbar = nullptr;

    Window(PageToolbar::Parts parts, int width)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Parts is moved in, and the widgets it names end up as the toolbar's children, which the
        // findChild calls below rely on.
        toolbar = new PageToolbar(std::move(parts));
        layout->addWidget(toolbar);
        layout->addStretch(1);
        window.resize(width, 600);
        // Shown but not waited on; each test waits for exposure itself.
        window.show();
    }
};

// A string dropdown whose single option is its name and is also selected, with no change callback
// and the name as tooltip; the object name lets tests find it with findChild.
QWidget *filter(const QString &name)
{
    auto *f = PageFilterDropdown::create<QString>(
        name, {name}, [](const QString &v) { return v; }, {}, {}, name);
    f->setObjectName(name);
    return f;
}

} // namespace

class TestPageToolbar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(ThemeMode::Dark); }

    // The button should exist only when both a label and a callback are given; each failing row
    // drops one of them.
    void addButtonNeedsLabelAndAction_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("shown");
        QTest::newRow("both") << u"Add patient"_s << true << true;
        QTest::newRow("label without onAdd") << u"Add patient"_s << false << false;
        QTest::newRow("onAdd without label") << QString() << true << false;
    }
    void addButtonNeedsLabelAndAction()
    {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, shown);
        int presses = 0;
        PageToolbar::Parts parts;
        parts.addLabel = label;
        if (withAction)
            parts.onAdd = [&presses] { ++presses; };
        // Built without a window, since whether the button exists does not depend on layout.
        PageToolbar toolbar(std::move(parts));
        QCOMPARE(toolbar.addButton() != nullptr, shown);
        if (shown) {
            toolbar.addButton()->click();
            QCOMPARE(presses, 1);
            // The button's accessible name is its label.
            QCOMPARE(toolbar.addButton()->accessibleName(), label);
        }
    }

    // Wide: one line (add at the start, filters and the trailing row at the end), the search box
    // below it at most 420 wide. Narrow: a full-width column, filters wrapped.
    void wideIsOneLineNarrowIsStacked()
    {
        auto *search = new QLineEdit;
        auto *trailing = new QWidget;
        // A fixed 60 × 44 trailing widget gives the end of the line a known size.
        trailing->setFixedSize(60, 44);
        PageToolbar::Parts parts;
        parts.addLabel = u"Add"_s;
        parts.onAdd = [] {};
        parts.search = search;
        parts.filters = {filter(u"first"_s), filter(u"second"_s)};
        parts.trailing = trailing;
        Window w(std::move(parts), 1200);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        PageToolbar *t = w.toolbar;
        auto *first = t->findChild<QWidget *>(u"first"_s);
        auto *second = t->findChild<QWidget *>(u"second"_s);
        QVERIFY(t->isWide());
        QTRY_VERIFY(first->isVisible() && second->isVisible());
        // The add button, the first filter and the trailing widget share one y, so they sit on one
        // line.
        QCOMPARE(t->addButton()->y(), first->y());
        QCOMPARE(first->y(), trailing->y());
        QVERIFY(t->addButton()->x() < first->x());
        // Eight pixels separate the filters from each other and from the trailing widget.
        QCOMPARE(second->x() - (first->x() + first->width()), 8);
        QCOMPARE(trailing->x() - (second->x() + second->width()), 8);
        // The trailing widget ends on the toolbar's last column, so the group is pushed to the
        // end.
        QCOMPARE(trailing->geometry().right(), t->width() - 1);
        QVERIFY(search->y() > t->addButton()->geometry().bottom());
        // On its own line below, the search box is capped at 420 and starts at x 0.
        QCOMPARE(search->width(), 420);
        QCOMPARE(search->x(), 0);

        w.window.resize(500, 600);
        QTRY_VERIFY(!t->isWide());
        // 500 − 32 = 468: the narrow column is inset 16 on each side, as the add button's x of 16
        // confirms.
        QTRY_COMPARE(t->addButton()->width(), 500 - 32);
        QCOMPARE(t->addButton()->x(), 16);
        QCOMPARE(search->width(), 500 - 32);
        // Stacked rows are 10 apart: the search starts one past the add button's bottom, plus 10.
        QCOMPARE(search->y(), t->addButton()->geometry().bottom() + 1 + 10);
        QCOMPARE(first->y(), search->geometry().bottom() + 1 + 10);
        // The trailing widget wraps below the filters in the narrow column.
        QVERIFY(trailing->y() > first->geometry().bottom());
        QVERIFY(first->isVisible() && trailing->isVisible());
    }

    void wideWithoutFiltersShowsOnlyAddAndSearch()
    {
        auto *search = new QLineEdit;
        PageToolbar::Parts parts;
        parts.addLabel = u"Add"_s;
        parts.onAdd = [] {};
        parts.search = search;
        Window w(std::move(parts), 1200);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(search->isVisible());
        QCOMPARE(w.toolbar->addButton()->x(), 0);
        QVERIFY(search->y() > w.toolbar->addButton()->geometry().bottom());
        // The height is the search box's bottom + 1 plus a 16-pixel bottom margin, since nothing
        // follows the search without filters.
        QCOMPARE(w.toolbar->height(), search->geometry().bottom() + 1 + 16);
    }

    void arabicPutsTheAddButtonOnTheRight()
    {
        PageToolbar::Parts parts;
        parts.addLabel = u"إضافة"_s;
        parts.onAdd = [] {};
        parts.filters = {filter(u"f"_s)};
        Window w(std::move(parts), 1200);
        // The direction is changed after show(); the toolbar still mirrors, putting add at the
        // right edge and the filter at x 0.
        w.window.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto *f = w.toolbar->findChild<QWidget *>(u"f"_s);
        QTRY_COMPARE(w.toolbar->addButton()->geometry().right(), w.toolbar->width() - 1);
        QCOMPARE(f->x(), 0);
    }

    void dropdownMenuMarksAndChooses_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("checkedRow"); // -1: no row carries the mark
        // 2 is the second option, row 1; 9 matches no option, so no row is marked.
        QTest::newRow("selected among options") << 2 << 1;
        QTest::newRow("selected not among options") << 9 << -1;
    }
    void dropdownMenuMarksAndChooses()
    {
        QFETCH(int, selected);
        QFETCH(int, checkedRow);
        QList<int> changes;
        auto *dropdown = PageFilterDropdown::create<int>(
            selected,
            {1, 2, 3},
            [](const int &v) { return u"value %1"_s.arg(v); },
            [&changes](const int &v) { changes.append(v); },
            {},
            u"Status"_s);
        QWidget window;
        dropdown->setParent(&window);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Even a selected value that is not among the options is shown through the text function.
        QCOMPARE(dropdown->text(), u"value %1"_s.arg(selected));
        QCOMPARE(dropdown->toolTip(), u"Status"_s);
        QCOMPARE(dropdown->height(), 44);

        // openMenu returns the menu it shows, so the test can inspect the actions directly.
        QMenu *menu = dropdown->openMenu();
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        for (int row = 0; row < actions.size(); ++row) {
            // The mark is the ExtraBold weight of the action's font, not a checked state.
            const bool marked = actions[row]->font().weight() == QFont::ExtraBold;
            QCOMPARE(marked, row == checkedRow);
        }

        // Dismissing changes nothing; choosing calls back with the option.
        menu->close();
        QVERIFY(changes.isEmpty());
        // openMenu is called again after the close; triggering its third action chooses 3.
        dropdown->openMenu()->actions().at(2)->trigger();
        QCOMPARE(changes, QList<int>{3});
        // selectedAs<int> reads the stored choice back in the type the dropdown was created with.
        QCOMPARE(dropdown->selectedAs<int>(), 3);
        QCOMPARE(dropdown->text(), u"value 3"_s);
    }
};

QTEST_MAIN(TestPageToolbar)
#include "tst_page_toolbar.moc"
