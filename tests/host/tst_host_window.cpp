/*
 * Tests HostWindow through ProbeWindow, a subclass that counts calls to its onOpened and
 * onTeardown hooks and records whether the window was visible when opened. open() creates the
 * window hidden and runs onOpened, whose answer decides whether opening succeeds. reveal() then
 * shows the window. setContentView() puts a widget inside that fills the window and follows its
 * size. close() runs the teardown hook and drops the content.
 */
#include "host_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
class ProbeWindow final : public HostWindow
{
public:
    // What onOpened returns; false makes open fail.
    bool agree = true;
    int opened = 0;
    int tornDown = 0;
    bool visibleWhenOpened = true;

protected:
    bool onOpened() override
    {
        ++opened;
        // Recorded so the test can prove the hook runs before the window is shown.
        visibleWhenOpened = isVisible();
        return agree;
    }
    void onTeardown() override { ++tornDown; }
};
} // namespace

class TstHostWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensHiddenAtItsPlace();
    void refusalFailsTheOpening();
    void contentFillsAndFollowsTheWindow();
    void activationKeepsTheFocusInsideTheContent();
    void closingTearsDown();
};

void TstHostWindow::opensHiddenAtItsPlace()
{
    ProbeWindow window;
    QVERIFY(window.open(u"Quillara"_s, QPoint(10, 10), QSize(1440, 900)));
    QCOMPARE(window.opened, 1);
    QVERIFY(!window.visibleWhenOpened);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), u"Quillara"_s);
    QCOMPARE(window.clientArea().size(), QSize(1440, 900));
    QCOMPARE(window.geometry().topLeft(), QPoint(10, 10));

    // reveal returns false the first time, when it showed the hidden window, and true when called
    // again on the already visible window.
    QVERIFY(!window.reveal());
    QVERIFY(window.isVisible());
    QVERIFY(window.reveal());
}

void TstHostWindow::refusalFailsTheOpening()
{
    ProbeWindow window;
    window.agree = false;
    // A refusal from onOpened makes open return false, and the window stays hidden.
    QVERIFY(!window.open(u"Quillara"_s, QPoint(10, 10), QSize(400, 300)));
    QVERIFY(!window.isVisible());
}

void TstHostWindow::contentFillsAndFollowsTheWindow()
{
    ProbeWindow window;
    QVERIFY(window.open(u"Quillara"_s, QPoint(10, 10), QSize(800, 600)));
    auto *content = new QWidget;
    content->setFocusPolicy(Qt::StrongFocus);
    window.setContentView(content);
    QCOMPARE(content->parentWidget(), &window);
    // Right after setContentView, the content is a child of the window and covers its whole rect.
    QCOMPARE(content->geometry(), window.rect());
    window.reveal();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1000, 700);
    // QTRY waits for the resize to reach the content through the event loop.
    QTRY_COMPARE(content->geometry(), QRect(0, 0, 1000, 700));
    QApplication::setActiveWindow(&window);
    // Activating the window passes focus on to the content, which takes it through StrongFocus.
    QTRY_VERIFY(content->hasFocus());
}

// The content gives its first field the focus while the window is still hidden (as the sign-in
// page does); showing and activating the window keeps it there, and so does activating it again.
void TstHostWindow::activationKeepsTheFocusInsideTheContent()
{
    ProbeWindow window;
    QVERIFY(window.open(u"Quillara"_s, QPoint(10, 10), QSize(800, 600)));
    auto *content = new QWidget;
    content->setFocusPolicy(Qt::StrongFocus);
    window.setContentView(content);
    auto *field = new QLineEdit(content);
    field->setFocus();
    window.reveal();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), field);

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!window.isActiveWindow());
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    // Returning to the window restores the focus to the field it had, not to the content widget
    // itself.
    QCOMPARE(QApplication::focusWidget(), field);
}

void TstHostWindow::closingTearsDown()
{
    // Quitting the loop on close is seen end to end in tst_host: the program exits with 0.
    ProbeWindow window;
    QVERIFY(window.open(u"Quillara"_s, QPoint(10, 10), QSize(400, 300)));
    auto *content = new QWidget;
    window.setContentView(content);
    window.reveal();
    const int before = window.tornDown;
    QVERIFY(window.close());
    QCOMPARE(window.tornDown, before + 1);
    // Closing also drops the content view.
    QCOMPARE(window.contentView(), nullptr);
}

QTEST_MAIN(TstHostWindow)
#include "tst_host_window.moc"
