/*
 * Checks the desktop layout helpers inside real widget windows. The tests cover the width rule
 * that decides wide or narrow, the scope whose flag overrides that rule for pages inside it, and
 * the watcher that signals each flip. They also cover the clamp and scroll body that cap and pad
 * content, and the sign-in frames that split the screen or add a card only when wide. Most tests
 * build a top-level QWidget, add the widget under test, resize, show and wait for exposure before
 * reading geometry, because layouts only settle once the window is on screen.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/desktop_layout.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for the navigation shell: the scope whose flag the pages inside follow.
class FakeShell final : public DesktopLayoutScope
{
public:
    using DesktopLayoutScope::DesktopLayoutScope;
    using DesktopLayoutScope::setDesktop;
};

// A widget that reports its width preference so the clamp has something to hold.
QWidget *content()
{
    auto *w = new QLabel(u"content"_s);
    // The expanding horizontal policy makes the label take whatever width its parent grants, so a
    // measured width shows the clamp's limit rather than the text's size hint.
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

} // namespace

// Each slot keeps its window on the stack, so every widget parented to it is destroyed when the
// slot returns and no state carries into the next slot.
class TestDesktopLayout final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test slot, so palettes are defined for every slot;
    // formPaneStaysDarkInTheLightTheme applies Light again on its own.
    void initTestCase() { AppTheme::apply(ThemeMode::Light); }

    // The rows straddle the threshold: 960 itself counts as narrow and 961 as wide, so the rule is
    // strictly greater than 960.
    void windowRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("959") << 959 << false;
        QTest::newRow("960 is narrow") << 960 << false;
        QTest::newRow("961 is wide") << 961 << true;
        QTest::newRow("1440") << 1440 << true;
    }
    void windowRule()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QWidget window;
        // The inner widget is never laid out, so its own size stays at the default; the expected
        // result can only hold if the helpers read the top-level window's width.
        auto *inner = new QWidget(&window);
        window.resize(width, 700);
        QCOMPARE(DesktopLayout::isWide(inner), wide);
        // Outside any scope the two helpers must agree on every row.
        QCOMPARE(DesktopLayout::isWindowWide(inner), wide);
    }

    // The side bar takes part of the width: a page narrower than 960 still follows the shell.
    void insideTheShellTheShellsFlagCounts()
    {
        QWidget window;
        window.resize(800, 600);
        // At 800 the window alone is narrow, and the shell's flag starts off, so the page first
        // reads narrow.
        auto *shell = new FakeShell(&window);
        auto *page = new QWidget(shell);
        QVERIFY(!DesktopLayout::isWide(page));
        shell->setDesktop(true);
        QVERIFY(DesktopLayout::isWide(page));
        // The window-only helper still sees the 800-wide window, so it ignores the scope's flag.
        QVERIFY(!DesktopLayout::isWindowWide(page));
    }

    void watcherFollowsWindowAndShell()
    {
        QWidget window;
        // Starting exactly at 960 gives a narrow initial state, so no signal is expected before
        // the first resize.
        window.resize(960, 600);
        auto *target = new QWidget(&window);
        auto *watcher = new DesktopWidthWatcher(target);
        QSignalSpy spy(watcher, &DesktopWidthWatcher::wideChanged);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!watcher->isWide());
        window.resize(961, 600);
        // QTRY_ is needed because the watcher only learns of the resize through events delivered
        // by the event loop.
        QTRY_VERIFY(watcher->isWide());
        window.resize(960, 600);
        QTRY_VERIFY(!watcher->isWide());
        // Exactly one emission per flip, narrow to wide and back, so a repeated or missing
        // emission changes the count.
        QCOMPARE(spy.count(), 2);

        // Moved under a shell, it follows the shell's flag instead of the window.
        auto *shell = new FakeShell(&window);
        // The shell is shown first; setParent hides the target, which is why it is shown again
        // after being moved.
        shell->show();
        target->setParent(shell);
        target->show();
        shell->setDesktop(true);
        // Plain QVERIFY: the test expects the shell's flag to reach the watcher without waiting on
        // the event loop.
        QVERIFY(watcher->isWide());
        shell->setDesktop(false);
        QVERIFY(!watcher->isWide());
    }

    void clampLimitsWidthOnlyWhenWide_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("childWidth");
        QTest::addColumn<int>("childX");
        // For the wide row the child's x is (1200 − 600) / 2 = 300, the centring offset of the
        // 600-wide content; for the narrow row the clamp adds nothing.
        QTest::addColumn<int>("childY");
        // 1200 wide: 600 at most, centred; default padding 28 / 20.
        QTest::newRow("wide") << 1200 << 600 << 300 << 20;
        // Narrow: the full width and no padding.
        QTest::newRow("narrow") << 700 << 700 << 0 << 0;
    }
    void clampLimitsWidthOnlyWhenWide()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, childWidth);
        QFETCH(int, childX);
        QFETCH(int, childY);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Zero margins let the clamp span the whole window, so the expected numbers need no margin
        // offsets.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *child = content();
        auto *clamp = new DesktopClamp(child, 600);
        layout->addWidget(clamp);
        window.resize(windowWidth, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QTRY_ waits for the layout pass after exposure; x and y are then compared once the width
        // has settled.
        QTRY_COMPARE(child->width(), childWidth);
        QCOMPARE(child->x(), childX);
        QCOMPARE(child->y(), childY);
    }

    void scrollBodyPaddingFollowsWidth()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // 720 is the cap on content width; the body is a scroll area, as viewport() shows, and its
        // padding is read from its clamp.
        auto *body = new DesktopScrollBody(720);
        auto *first = content();
        body->addWidget(first);
        layout->addWidget(body);
        window.resize(1300, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(first->width(), 720);
        // 1300 is past the 960 rule, so the wide padding constant applies.
        QCOMPARE(body->clamp()->effectivePadding(), DesktopScrollBody::defaultWidePadding);

        window.resize(600, 600);
        QTRY_COMPARE(body->clamp()->effectivePadding(), DesktopScrollBody::defaultNarrowPadding);
        // Narrow, the content fills the viewport less 32 in total, sixteen on each side, measured
        // against the viewport rather than the window.
        QTRY_COMPARE(first->width(), body->viewport()->width() - 32);
        // Short content stays at the top.
        QCOMPARE(first->mapTo(body->clamp(), QPoint(0, 0)).y(), 12);
    }

    // The sign-in frames test the window, not the shell, and put the brand panel on the side
    // away from the form: right in English, left in Arabic.
    void authSplitSidesAndNarrow_data()
    {
        // The direction is set on the window before the split is built, so the split and its panes
        // inherit it.
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("brandOnTheRight");
        QTest::newRow("English") << Qt::LeftToRight << true;
        QTest::newRow("Arabic") << Qt::RightToLeft << false;
    }
    void authSplitSidesAndNarrow()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, brandOnTheRight);
        QWidget window;
        window.setLayoutDirection(direction);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *form = new QLabel(u"form"_s);
        // 440 is the form's width cap checked below.
        auto *split = new DesktopAuthSplit(form, 440, true);
        layout->addWidget(split);
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 1400 is past the window rule, so the split is wide and its brand panel exists.
        QVERIFY(split->isWide());
        QVERIFY(split->brandPanel());
        QTRY_VERIFY(split->brandPanel()->width() > 0);
        const int brandCentre = split->brandPanel()->geometry().center().x();
        // Comparing the panel's centre with half the window tells the side without depending on
        // exact widths.
        QCOMPARE(brandCentre > window.width() / 2, brandOnTheRight);
        QCOMPARE(split->brandPanel()->formIsOnTheRight(), !brandOnTheRight);
        // 11 : 9 shares.
        QVERIFY(qAbs(split->formPane()->width() - 770) <= 2);
        // Inside the 770-wide pane the form stays within its 440 cap.
        QVERIFY(form->width() <= 440);
        QVERIFY(form->isVisible());
        QVERIFY(split->backButton() && split->backButton()->isVisible());
        QVERIFY(!split->backButton()->toolTip().isEmpty());
        int backs = 0;
        // The callback is set after construction, and one click must reach it exactly once.
        split->setOnBack([&backs] { ++backs; });
        split->backButton()->click();
        QCOMPARE(backs, 1);
        // At the pane's top start corner.
        const QRect back = split->backButton()->geometry();
        QCOMPARE(back.top(), 20);
        // Left to right, the back button's left edge is 20 in; right to left, the gap from its
        // right edge to the pane's last column is 20, so the inset mirrors to the start side.
        QCOMPARE(brandOnTheRight ? back.left() : split->formPane()->width() - 1 - back.right(), 20);

        // Narrow: the form unchanged, filling the frame, and no pane, panel or back button.
        window.resize(960, 900);
        // 960 is narrow under the strict rule; from then on the accessors return null rather than
        // hidden widgets.
        QTRY_VERIFY(!split->isWide());
        QVERIFY(!split->brandPanel());
        QVERIFY(!split->backButton());
        // With zero layout margins, the form alone fills the 960-wide frame.
        QTRY_COMPARE(form->width(), 960);
        QVERIFY(form->isVisible());
    }

    // Whatever the app theme, the form pane stays dark; the profile card follows the theme.
    void formPaneStaysDarkInTheLightTheme()
    {
        AppTheme::apply(ThemeMode::Light);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // This layout keeps its default margins, since only colours are checked here.
        auto *split = new DesktopAuthSplit(new QLabel(u"form"_s), 440, false);
        layout->addWidget(split);
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The pane's Window colour is fixed and does not follow the light theme applied above.
        QCOMPARE(split->formPane()->palette().color(QPalette::Window), QColor(0xFF06251C));
        const QImage shot = split->formPane()->grab().toImage();
        // A grabbed pixel near the top centre shows the colour is actually painted, not only set
        // in the palette.
        QCOMPARE(shot.pixelColor(shot.width() / 2, 4), QColor(0xFF06251C));
        const QImage brand = split->brandPanel()->grab().toImage();
        // Two rows above the brand panel's bottom edge, at its centre, the same colour is painted.
        QCOMPARE(brand.pixelColor(brand.width() / 2, brand.height() - 2), QColor(0xFF06251C));
    }

    void authFrameCardOnlyWhenWide()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *form = new QLabel(u"form"_s);
        auto *frame = new DesktopAuthFrame(form);
        layout->addWidget(frame);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(frame->card());
        QTRY_VERIFY(frame->card()->width() > 0);
        // Even at 1200 the card stays within cardMaxWidth.
        QVERIFY(frame->card()->width() <= DesktopAuthFrame::cardMaxWidth);
        // Wide, the form is reparented into the card.
        QCOMPARE(form->parentWidget(), frame->card());
        window.resize(900, 800);
        QTRY_VERIFY(!frame->card());
        // Narrow, the card is gone and the form belongs to the frame directly, then fills the
        // 900-wide window.
        QCOMPARE(form->parentWidget(), frame);
        QTRY_COMPARE(form->width(), 900);
    }
};

// QTEST_MAIN creates the QApplication that these widget tests need.
QTEST_MAIN(TestDesktopLayout)
#include "tst_desktop_layout.moc"
