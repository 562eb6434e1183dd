/*
 * Drives the record menu opened by openRecordMenu from the keyboard, in English and in Arabic, and
 * follows it through the accessibility tree. The data slot makes three key sequences for each
 * language. The test opens the menu from a tool button on a card window and checks its placement
 * with MenuChecks. It then sends the first key and checks the screen reader's focus, sends the
 * remaining keys, and compares which callback ran.
 */
#include "core/l10n/app_strings.h"
#include "core/widgets/app_menu.h"
#include "menu_checks.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// A record card's menu as a keyboard and a screen reader meet it.
class TestAppMenu final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }
    void recordMenuFromTheKeyboard_data();
    void recordMenuFromTheKeyboard();
};

void TestAppMenu::recordMenuFromTheKeyboard_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("taken"); // "edit", "delete" or "" (closed without a choice)
    // The first key of each list highlights the first entry, and the remaining keys choose it,
    // choose the next one or close the menu.
    const QList<int> downEnter{Qt::Key_Down, Qt::Key_Return};
    const QList<int> downDownSpace{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space};
    const QList<int> downEsc{Qt::Key_Down, Qt::Key_Escape};
    for (const bool arabic : {false, true}) {
        const char *lang = arabic ? "ar" : "en";
        QTest::addRow("%s: down, enter takes edit", lang) << arabic << downEnter << u"edit"_s;
        QTest::addRow("%s: down twice, space takes delete", lang)
            << arabic << downDownSpace << u"delete"_s;
        QTest::addRow("%s: esc closes", lang) << arabic << downEsc << QString();
    }
}

void TestAppMenu::recordMenuFromTheKeyboard()
{
    QFETCH(bool, arabic);
    QFETCH(QList<int>, keys);
    QFETCH(QString, taken);
    UiFixture::setLanguage(arabic);
    const S s(arabic);

    QWidget card;
    // The card's direction follows the language, so the placement check runs in both directions.
    card.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    auto *row = new QHBoxLayout(&card);
    auto *more = new QToolButton(&card);
    more->setToolTip(s(u"more"));
    more->setAccessibleName(s(u"more"));
    row->addWidget(more);
    card.resize(400, 120);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    QString chosen;
    // The first name is the menu's object name, which findChild uses below. The two callbacks
    // record which action ran.
    openRecordMenu(
        more,
        s,
        {u"testMenu"_s, u"editTestAction"_s, u"deleteTestAction"_s},
        [&chosen] { chosen = u"edit"_s; },
        [&chosen] { chosen = u"delete"_s; });
    QMenu *menu = more->findChild<QMenu *>(u"testMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    // An empty fault means the menu's placement passed the check at the button's End edge;
    // otherwise the text becomes the failure message.
    const QString fault = MenuChecks::faultOf(more, MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    QTest::keyClick(menu, Qt::Key(keys.first()));
    // The screen reader's focus follows the highlighted entry.
    QAccessibleInterface *focus = app->focusChild();
    QVERIFY(focus);
    QCOMPARE(focus->role(), QAccessible::MenuItem);
    QCOMPARE(focus->text(QAccessible::Name), s(u"edit"));

    // The menu may be deleted once it closes, so a QPointer guards the check that follows.
    QPointer<QMenu> guard(menu);
    for (qsizetype i = 1; i < keys.size(); ++i)
        QTest::keyClick(menu, Qt::Key(keys[i]));
    // The menu must be closed or gone before the choice is compared; Escape runs neither callback,
    // which leaves chosen empty.
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(chosen, taken);
    // Closed, it leaves the tree again.
    for (int i = 0; i < app->childCount(); ++i)
        QVERIFY(!qobject_cast<QMenu *>(app->child(i)->object()));
}

QTEST_MAIN(TestAppMenu)
#include "tst_app_menu.moc"
