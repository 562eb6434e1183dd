// Renders the clinic accounts page (each period, a custom range, one currency, the laboratory
// groups open) and its three dialogs, both languages, both themes, wide and narrow, to
// build/<dir>/screenshots/accounts for a look by eye. It checks only that each picture was made.

#include "accounts_fixture.h"
#include "test_ui.h"

#include "core/widgets/app_field.h"
#include "core/widgets/page_toolbar.h"

#include <QAbstractButton>
#include <QScrollBar>

namespace {

// The widget must be a QAbstractButton, otherwise the cast yields null.
void click(QWidget *widget)
{
    qobject_cast<QAbstractButton *>(widget)->click();
}

} // namespace

class TestAccountsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

// The gallery rows built here carry the state, language, theme and width columns that render()
// fetches.
void TestAccountsGallery::render_data()
{
    TestUi::addGalleryRows({u"month"_s,
                            u"today"_s,
                            u"week"_s,
                            u"custom"_s,
                            u"usd"_s,
                            u"groups-open"_s,
                            u"settle"_s,
                            u"delete"_s,
                            u"expense-errors"_s});
}

void TestAccountsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    AccountsFixture f;
    // The theme is applied before the page opens so it is built in that theme. It is reset to
    // Light at the end so the next row starts the same way.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    f.h.session.arabic = arabic;
    // Only "expense-errors" gets the short window, since it shows just a dialog. Every other state
    // gets a window tall enough for each row of the page to be made.
    const bool page = !state.contains(u'-') || state == u"groups-open";
    QVERIFY(f.open(width, page ? 2300 : 900));
    AccountsScreen *screen = f.screen;
    // Changing the period or the currency filter reloads the page, so the load is waited for
    // again.
    if (state == u"today" || state == u"week" || state == u"custom") {
        screen->applyPeriod(state == u"today"  ? AccountsScreen::Period::today
                            : state == u"week" ? AccountsScreen::Period::week
                                               : AccountsScreen::Period::custom);
        QVERIFY(waitForLoad(screen));
    } else if (state == u"usd") {
        screen->setCurrencyFilter(u"USD"_s);
        QVERIFY(waitForLoad(screen));
    } else if (state == u"groups-open") {
        // Opening both groups of lab 7 shows one lab in two currencies side by side.
        click(f.labGroup(u"7-USD"_s)->findChild<QWidget *>(u"labGroupHeader"_s));
        click(f.labGroup(u"7-SYP"_s)->findChild<QWidget *>(u"labGroupHeader"_s));
    } else if (state == u"settle") {
        click(f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"settleButton"_s));
        QVERIFY(f.dialog());
        f.list()->verticalScrollBar()->setValue(0); // the page as it opened, under the dialog
    } else if (state == u"delete") {
        // The first shown delete button is the topmost expense row.
        click(f.shown(u"deleteExpenseButton"_s).first());
        QVERIFY(f.dialog());
    } else if (state == u"expense-errors") {
        // A negative amount is saved so the dialog shows its amount error.
        screen->findChild<PageToolbar *>()->addButton()->click();
        ModalDialog *dialog = f.dialog();
        QVERIFY(dialog);
        dialog->findChild<AppField *>(u"expenseAmountField"_s)->setText(u"-5"_s);
        click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    }
    // qWait keeps processing events, so queued painting runs before the picture is taken.
    QTest::qWait(450);
    // Only checks that the picture file was written; the look is judged by eye.
    QVERIFY(TestUi::saveRowShot(f.h.window.get(), u"accounts"_s));
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestAccountsGallery)
#include "tst_accounts_gallery.moc"
