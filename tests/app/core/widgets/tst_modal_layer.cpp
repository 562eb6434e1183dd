/*
 * Exercises ModalDialog, its confirmation helper and BlockingProgress on a page inside a window,
 * checking how each dialog may close, where keys and focus go while it is open, and what happens
 * when its page or handle is destroyed. Before each test, init builds a fresh 800 by 600 window
 * with a page holding one line edit, and cleanup deletes it afterwards. Whether a dialog is open
 * is read from a visible direct child of the window named modalBarrier, which barrier finds. A
 * click at (5, 5) on that barrier stands for a click outside the dialog.
 */
#include "core/widgets/app_buttons.h"
#include "core/widgets/modal_layer.h"
#include "ui_fixture.h"

#include "router/router.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestModalLayer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }
    void init();
    void cleanup();

    void outsideClickAndEscFollowTheDialogsRule_data();
    void outsideClickAndEscFollowTheDialogsRule();
    void backKeysGoToTheDialogBeforeTheRouter_data();
    void backKeysGoToTheDialogBeforeTheRouter();
    void noClosingWhileSaving();
    void tabStaysInsideTheDialog();
    void progressCannotBeDismissedAndClosesWithItsPage();
    void progressClosesWhenItsHandleGoes();
    void confirmAnswers_data();
    void confirmAnswers();
    void newHeightIsThereByTheNextPaint();

private:
    QWidget *barrier() const;
    // Owns the window for one test; the page is a QPointer because some tests delete it and others
    // then check that it is still there.
    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_page;
};

void TestModalLayer::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_page = new QWidget(m_window.get());
    m_page->setGeometry(m_window->rect());
    new QLineEdit(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestModalLayer::cleanup()
{
    m_window.reset();
    // Lets events posted while the window was torn down run before the next test starts.
    QApplication::processEvents();
}

QWidget *TestModalLayer::barrier() const
{
    // Keeps the last visible match and returns null when none is shown, so a hidden barrier counts
    // as no dialog open.
    QWidget *found = nullptr;
    for (QWidget *w :
         m_window->findChildren<QWidget *>(u"modalBarrier"_s, Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            found = w;
    }
    return found;
}

void TestModalLayer::outsideClickAndEscFollowTheDialogsRule_data()
{
    QTest::addColumn<OutsideTap>("rule");
    QTest::addColumn<bool>("useEsc");
    QTest::addColumn<bool>("closes");
    QTest::newRow("filter dialog, click outside") << OutsideTap::Cancel << false << true;
    QTest::newRow("filter dialog, Esc") << OutsideTap::Cancel << true << true;
    QTest::newRow("edit dialog, click outside") << OutsideTap::Ignore << false << false;
    QTest::newRow("edit dialog, Esc") << OutsideTap::Ignore << true << false;
}

void TestModalLayer::outsideClickAndEscFollowTheDialogsRule()
{
    QFETCH(OutsideTap, rule);
    QFETCH(bool, useEsc);
    QFETCH(bool, closes);
    auto *dialog = new ModalDialog(m_page, {.outsideTap = rule});
    auto *field = new QLineEdit(dialog);
    dialog->contentLayout()->addWidget(field);
    QSignalSpy finished(dialog, &ModalDialog::finished);
    dialog->open();
    QVERIFY(barrier());
    QTRY_VERIFY(field->hasFocus());

    // A click on the dialog itself never closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() / 2, 10));
    QCOMPARE(finished.count(), 0);

    if (useEsc)
        QTest::keyClick(field, Qt::Key_Escape);
    else
        QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(finished.count(), closes ? 1 : 0);
    if (closes) {
        // The signal's first argument is the result code; a dismissed dialog reports Rejected.
        QCOMPARE(finished.first().first().toInt(), int(ModalDialog::Rejected));
        QVERIFY(!barrier());
    } else {
        QVERIFY(dialog->isVisible());
    }
}

void TestModalLayer::backKeysGoToTheDialogBeforeTheRouter_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Esc") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Alt+Left") << QKeyCombination(Qt::AltModifier, Qt::Key_Left);
}

void TestModalLayer::backKeysGoToTheDialogBeforeTheRouter()
{
    QFETCH(QKeyCombination, keys);
    const PageBuilder plain = [](const RouteState &, QWidget *parent) {
        auto *page = new QWidget(parent);
        new QLineEdit(page);
        return page;
    };
    RouterConfig config;
    config.routes.push_back(RouteNode::page(u"/"_s, plain));
    config.routes.push_back(RouteNode::page(u"/patients/:id"_s, plain));
    QWidget window;
    window.resize(800, 600);
    auto *router = new Router(std::move(config), &window);
    router->setGeometry(window.rect());
    int windowShortcuts = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    connect(shortcut, &QShortcut::activated, &window, [&] { ++windowShortcuts; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    router->push(u"/patients/12"_s);
    QCOMPARE(router->location(), u"/patients/12"_s);
    // The page taken is the parent of the last line edit found under the router, used as the page
    // the push to /patients/12 showed.
    QWidget *page = router->findChildren<QLineEdit *>().constLast()->parentWidget();

    auto *dialog = new ModalDialog(page, {.outsideTap = OutsideTap::Cancel});
    auto *field = new QLineEdit(dialog);
    dialog->contentLayout()->addWidget(field);
    QSignalSpy finished(dialog, &ModalDialog::finished);
    dialog->open();
    QTRY_VERIFY(field->hasFocus());

    // While the dialog is open, Ctrl+K does not reach the window's shortcut, so the count stays at
    // 0.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(windowShortcuts, 0);
    // The back keys close the dialog and leave the route where it was.
    QTest::keyClick(field, keys.key(), keys.keyboardModifiers());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(router->location(), u"/patients/12"_s);

    // With no dialog open the same keys go back, and the window's shortcuts work again.
    QApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(windowShortcuts, 1);
    QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
    QCOMPARE(router->location(), u"/"_s);
}

void TestModalLayer::noClosingWhileSaving()
{
    auto *dialog = new ModalDialog(m_page, {.outsideTap = OutsideTap::Cancel});
    QPushButton *cancel = dialog->addCancelButton(u"Cancel"_s);
    auto *save = dialog->addActionButton(new DialogSaveButton(u"Save"_s));
    QSignalSpy finished(dialog, &ModalDialog::finished);
    dialog->open();

    // With saving on, an outside click, Esc, a direct reject() and the save button all leave the
    // dialog open, and Cancel is disabled.
    dialog->setSaving(true);
    save->setBusy(true);
    QVERIFY(!cancel->isEnabled());
    QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->reject();
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(finished.count(), 0);

    // A failed save gives the user the dialog back.
    dialog->setSaving(false);
    save->setBusy(false);
    QVERIFY(cancel->isEnabled());
    // Saving blocks the user's ways out, but accept() from code still closes the dialog while
    // saving is on.
    dialog->setSaving(true);
    // The owner closes it when the request has succeeded.
    dialog->accept();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(ModalDialog::Accepted));
}

void TestModalLayer::tabStaysInsideTheDialog()
{
    auto *dialog = new ModalDialog(m_page, {});
    auto *first = new QLineEdit(dialog);
    auto *second = new QLineEdit(dialog);
    dialog->contentLayout()->addWidget(first);
    dialog->contentLayout()->addWidget(second);
    dialog->open();
    QTRY_VERIFY(first->hasFocus());
    // Tab from the last field and Backtab from the first wrap around, so focus never leaves the
    // dialog's fields.
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Tab);
    QVERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Backtab);
    QVERIFY(second->hasFocus());
    // Focus moved to the page beneath by code comes back.
    m_page->findChild<QLineEdit *>()->setFocus();
    QTRY_VERIFY(first->hasFocus());
    dialog->done(ModalDialog::Rejected);
}

void TestModalLayer::progressCannotBeDismissedAndClosesWithItsPage()
{
    auto progress = std::make_unique<BlockingProgress>(m_page, u"Deleting..."_s);
    QPointer<ModalDialog> dialog = progress->dialog();
    QVERIFY(dialog && dialog->isVisible());
    QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->reject();
    // None of the four attempts finishes the progress dialog.
    QVERIFY(dialog && !dialog->isFinished());

    // The page goes away while its request is still running.
    delete m_page;
    QVERIFY(!barrier());
    // The dialog's deletion is waited for through its QPointer rather than expected at once.
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!progress->isOpen());
    progress.reset(); // closing a gone dialog is harmless
}

void TestModalLayer::progressClosesWhenItsHandleGoes()
{
    QPointer<ModalDialog> dialog;
    {
        BlockingProgress progress(m_page, u"Deleting..."_s);
        dialog = progress.dialog();
        // Leaving the scope destroys the handle, which alone must take away the barrier and the
        // dialog while the page stays.
        QVERIFY(barrier());
    }
    QVERIFY(!barrier());
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(m_page);
}

void TestModalLayer::confirmAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    QTest::newRow("confirm") << u"confirm"_s << true;
    QTest::newRow("cancel") << u"cancel"_s << false;
    QTest::newRow("click outside") << u"outside"_s << false;
    QTest::newRow("page goes away") << u"destroy"_s << false;
}

void TestModalLayer::confirmAnswers()
{
    QFETCH(QString, action);
    QFETCH(bool, answer);
    // Left empty until the coroutine returns, so has_value tells whether confirmAction has
    // answered.
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await confirmAction(m_page,
                                        {.title = u"Delete patient"_s,
                                         .message = u"Sure?"_s,
                                         .confirmLabel = u"Delete"_s,
                                         .cancelLabel = u"Cancel"_s,
                                         .destructive = true});
    };
    // Calling run starts the coroutine, which runs until it waits on the dialog, so the test
    // expects the dialog open and topmost on the next line.
    auto task = run();
    ModalDialog *dialog = ModalDialog::topmost(m_window.get());
    QVERIFY(dialog);
    if (action == u"confirm")
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"dialogConfirm"_s), Qt::LeftButton);
    else if (action == u"cancel")
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"dialogCancel"_s), Qt::LeftButton);
    else if (action == u"outside")
        QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        delete m_page;
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, answer);
}

void TestModalLayer::newHeightIsThereByTheNextPaint()
{
    auto *dialog = new ModalDialog(m_page, {});
    auto *body = new QWidget(dialog);
    body->setFixedHeight(100);
    dialog->contentLayout()->addWidget(body);
    dialog->open();
    // The dialog's frame makes it taller than its 100 px body; the height is read only after
    // pending events have run.
    QTRY_VERIFY(dialog->height() > 100);
    QApplication::processEvents();
    const int before = dialog->height();

    // Content that grows (a reply that came in) paints the dialog at its new height at once, not
    // one frame at the old height first.
    QList<int> painted;
    // Records the dialog's height at every paint it receives and returns false, so painting goes
    // on unchanged.
    struct PaintLog final : QObject
    {
        QList<int> *heights = nullptr;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                heights->append(static_cast<QWidget *>(watched)->height());
            return false;
        }
    } log;
    log.heights = &painted;
    dialog->installEventFilter(&log);
    // Growing the body from 100 to 300 px should raise the dialog by 200, and every paint logged
    // must already show that height.
    body->setFixedHeight(300);
    body->update();
    QTRY_COMPARE(dialog->height(), before + 200);
    QApplication::processEvents();
    QVERIFY(!painted.isEmpty());
    for (const int h : std::as_const(painted))
        QCOMPARE(h, before + 200);
    // The filter is removed before log goes out of scope at the end of the function.
    dialog->removeEventFilter(&log);
    dialog->done(ModalDialog::Rejected);
}

QTEST_MAIN(TestModalLayer)
#include "tst_modal_layer.moc"
