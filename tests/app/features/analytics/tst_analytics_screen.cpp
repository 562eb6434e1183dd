// The analytics page against the loopback server: the range it asks for, the boards per clinic
// currency, failures, and the two date chips with their cross bounds.

#include "dashboard_harness.h"

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "features/analytics/analytics_screen.h"
#include "features/common/dashboard_tile.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

// A canned analytics reply: counts for the two tiles and per-currency sums. EUR is present though
// the default clinic does not use it, and net profit is negative, so the sign must survive
// formatting.
QJsonObject reply()
{
    return QJsonObject{
        {u"treatments"_s, QJsonObject{{u"total"_s, 31}}},
        {u"patients"_s, QJsonObject{{u"total"_s, 12}}},
        {u"income"_s, QJsonObject{{u"USD"_s, 1200}, {u"EUR"_s, 99}}},
        {u"expenses"_s, QJsonObject{{u"USD"_s, 300.25}}},
        {u"lab_costs"_s, QJsonObject{{u"USD"_s, 1150.25}}},
        {u"debts"_s, QJsonObject{{u"USD"_s, 80}}},
        {u"net_profit"_s, QJsonObject{{u"USD"_s, -250.5}}},
        {u"income_items"_s, QJsonArray{}},
    };
}

// The five values of each board shown, by currency.
QHash<QString, QStringList> boards(QWidget *screen)
{
    // Keyed by each board's "currency" property. Values keep the order findChildren returns the
    // "analyticsMetric" children in. A second board with the same currency would replace the
    // first.
    QHash<QString, QStringList> shown;
    for (QWidget *board : screen->findChildren<QWidget *>(u"currencyBoard"_s)) {
        // Visibility is judged relative to the screen, so a board that exists but is hidden is
        // left out even while the window itself is not on screen.
        if (!board->isVisibleTo(screen))
            continue;
        QStringList values;
        for (QWidget *metric : board->findChildren<QWidget *>(u"analyticsMetric"_s))
            values.append(metric->property("figure").toString());
        shown.insert(board->property("currency").toString(), values);
    }
    return shown;
}

} // namespace

class TestAnalyticsScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLoadShowsTheLastThirtyDaysPerCurrency();
    void singleCurrencyClinicHasOneBoard();
    void failures();
    void dateChipsBoundEachOther();
};

// The default harness session, as the expectations below show, has a clinic with USD and SYP.
void TestAnalyticsScreen::firstLoadShowsTheLastThirtyDaysPerCurrency()
{
    DashboardHarness h;
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, reply()));
    auto *screen = h.open<AnalyticsScreen>(1200, [](QWidget *w) { return new AnalyticsScreen(w); });
    // waitForLoad returns false if loadFinished does not arrive, so every later check runs against
    // a finished first load.
    QVERIFY(waitForLoad(screen));

    const QDate today = QDate::currentDate();
    const RecordedRequest request = h.server.lastRequest();
    QCOMPARE(request.path, u"/analytics"_s);
    // The expected from day is taken from the clock minus thirty days of seconds. Its date part is
    // thirty calendar days before today, and it is compared as an ISO date.
    QCOMPARE(request.queryValue(u"from"_s).value_or(QString()),
             QDateTime::currentDateTime().addSecs(-30LL * 24 * 3600).date().toString(Qt::ISODate));
    QCOMPARE(request.queryValue(u"to"_s).value_or(QString()), today.toString(Qt::ISODate));
    // The chip shows the range the screen holds, and it has to agree with what was sent to the
    // server.
    QCOMPARE(screen->findChild<QAbstractButton *>(u"fromChip"_s)->text(),
             u"From "_s + screen->range().from.toString(Qt::ISODate));

    QCOMPARE(screen->findChild<DashboardTile *>(u"treatmentsTile"_s)->value(), u"31"_s);
    QCOMPARE(screen->findChild<DashboardTile *>(u"patientsTile"_s)->value(), u"12"_s);
    const S s(false);
    // Each figure ends in a space and the currency's label. The expected strings below are built
    // the same way, so they do not depend on the label's wording.
    const QString usd = u' ' + currencyLabel(s, u"USD");
    const QString syp = u' ' + currencyLabel(s, u"SYP");
    const QHash<QString, QStringList> shown = boards(screen);
    QCOMPARE(shown.keys().size(), 2); // EUR is in the reply but not the clinic's
    // The five figures, in order: income, expenses, lab costs, debts and net profit. Fractions are
    // kept as sent, for example 300.25 and -250.5.
    QCOMPARE(shown.value(u"USD"_s),
             (QStringList{u"1200"_s + usd,
                          u"300.25"_s + usd,
                          u"1150.25"_s + usd,
                          u"80"_s + usd,
                          u"-250.5"_s + usd}));
    // SYP is one of the clinic's currencies but is absent from the reply, so its board shows 0 in
    // all five places rather than being dropped.
    QCOMPARE(shown.value(u"SYP"_s), QStringList(5, u"0"_s + syp));
}

// A clinic with a single currency, given in lower case, still gets a board keyed "AED". USD and
// EUR from the reply get none.
void TestAnalyticsScreen::singleCurrencyClinicHasOneBoard()
{
    DashboardHarness h;
    h.session.moneyConfig = MoneyConfig::fromClinicCurrencies({u"aed"_s}, u"AED"_s, true);
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, reply()));
    // A narrow window of 420 pixels, so the check also covers the narrow layout.
    auto *screen = h.open<AnalyticsScreen>(420, [](QWidget *w) { return new AnalyticsScreen(w); });
    QVERIFY(waitForLoad(screen));
    QCOMPARE(boards(screen).keys(), QStringList{u"AED"_s});
}

void TestAnalyticsScreen::failures()
{
    DashboardHarness h;
    // Only the first request is scripted with the bad reply. A JSON array where an object is
    // expected counts as a failure even with status 200.
    h.server.once("GET", u"/analytics"_s, ScriptedReply::json(200, QJsonArray{1, 2}));
    auto *screen = h.open<AnalyticsScreen>(1200, [](QWidget *w) { return new AnalyticsScreen(w); });
    QVERIFY(waitForLoad(screen));
    auto *status = screen->findChild<LoadStatus *>(u"analyticsStatus"_s);
    QVERIFY2(status->shown() == LoadStatus::Shown::Error, "a reply that is not an object fails");
    // After a failed first load the screen holds no data.
    QVERIFY(!screen->data());

    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, reply()));
    // The spy is made before the retry so that a loadFinished emitted quickly is not missed.
    QSignalSpy loaded(screen, &AnalyticsScreen::loadFinished);
    // The retry signal is emitted directly, as the status panel's button would.
    Q_EMIT status->retry();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);

    h.server.on("GET",
                u"/analytics"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"analytics down"_s}}));
    h.refresh.bump(); // a write elsewhere: a silent reload
    QVERIFY(loaded.wait(5000));
    // A failed silent reload leaves the status on Content, and the earlier figures (31 treatments)
    // stay on show. The server's "message" text is shown in a flash on the window instead.
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);
    QCOMPARE(screen->findChild<DashboardTile *>(u"treatmentsTile"_s)->value(), u"31"_s);
    QVERIFY(AppFlash::current(h.window.get()));
    QCOMPARE(AppFlash::current(h.window.get())->message(), u"analytics down"_s);
}

void TestAnalyticsScreen::dateChipsBoundEachOther()
{
    DashboardHarness h;
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, reply()));
    auto *screen = h.open<AnalyticsScreen>(1200, [](QWidget *w) { return new AnalyticsScreen(w); });
    QVERIFY(waitForLoad(screen));
    // The range after the first load, kept so both pickers can be checked against it.
    const AnalyticsRules::DateRange first = screen->range();

    // The from chip: its picker ends at the to day; a day picked reloads at once.
    QSignalSpy loaded(screen, &AnalyticsScreen::loadFinished);
    screen->findChild<QAbstractButton *>(u"fromChip"_s)->click();
    ModalDialog *dialog = waitForTopmostDialog(h.window.get());
    QVERIFY(dialog);
    auto *panel = dialog->findChild<DatePickerPanel *>();
    // The from picker's last allowed day is the current to day, so from can never pass to.
    QCOMPARE(panel->bounds().last, first.to);
    QCOMPARE(panel->selectedDate(), first.from);
    // A day beyond the bound is held at the bound rather than refused.
    panel->setSelectedDate(first.to.addDays(5)); // beyond the last day: held at it
    QCOMPARE(panel->selectedDate(), first.to);
    const QDate newFrom = first.to.addDays(-7);
    panel->setSelectedDate(newFrom);
    // Pressing OK is enough to start a reload; no separate apply step is needed.
    dialog->findChild<QAbstractButton *>(u"dialogOk"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(screen->range().from, newFrom);
    QCOMPARE(h.server.lastRequest().queryValue(u"from"_s).value_or(QString()),
             newFrom.toString(Qt::ISODate));
    // The chip's text follows the new from day once the load has finished.
    QCOMPARE(screen->findChild<QAbstractButton *>(u"fromChip"_s)->text(),
             u"From "_s + newFrom.toString(Qt::ISODate));

    // The to chip: its picker starts at the from day; dismissing it changes nothing.
    const qsizetype requests = h.server.requestCount();
    screen->findChild<QAbstractButton *>(u"toChip"_s)->click();
    dialog = waitForTopmostDialog(h.window.get());
    QVERIFY(dialog);
    panel = dialog->findChild<DatePickerPanel *>();
    // The to picker's first allowed day is the from day just chosen, so the two chips bound each
    // other.
    QCOMPARE(panel->bounds().first, newFrom);
    // The to picker opens on the unchanged to day.
    QCOMPARE(panel->selectedDate(), first.to);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // QTRY_VERIFY polls until the dialog has gone, since closing may be animated.
    QTRY_VERIFY(!ModalDialog::topmost(h.window.get()));
    // A short wait gives any stray reload the chance to reach the server before requests are
    // counted.
    QTest::qWait(50);
    QCOMPARE(h.server.requestCount(), requests);
    QCOMPARE(screen->range().to, first.to);
}

QTEST_MAIN(TestAnalyticsScreen)
#include "tst_analytics_screen.moc"
