// Renders the analytics page, both languages, both themes, wide and narrow, to
// build/<dir>/screenshots/analytics for a look by eye. It checks only that each picture was made.

#include "dashboard_harness.h"
#include "test_ui.h"

#include "core/widgets/modal_layer.h"
#include "features/analytics/analytics_screen.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// Renders the analytics screen once for each gallery row and saves a picture of the window under
// analytics. Each row sets the theme and language, scripts GET /analytics by state, and opens the
// screen at the row's width. The "failed" state scripts a 500 reply, while the others get the demo
// figures below. "picker" also clicks the to chip and waits for its dialog before the shot. The
// demo figures include a negative SYP net profit and debts in USD only.
QJsonObject demoReply()
{
    return QJsonObject{
        {u"treatments"_s, QJsonObject{{u"total"_s, 96}}},
        {u"patients"_s, QJsonObject{{u"total"_s, 248}}},
        {u"income"_s, QJsonObject{{u"USD"_s, 12850}, {u"SYP"_s, 4750000}}},
        {u"expenses"_s, QJsonObject{{u"USD"_s, 3120.5}, {u"SYP"_s, 1250000}}},
        {u"lab_costs"_s, QJsonObject{{u"USD"_s, 2400}, {u"SYP"_s, 900000}}},
        {u"debts"_s, QJsonObject{{u"USD"_s, 1730.25}}},
        {u"net_profit"_s, QJsonObject{{u"USD"_s, 7329.5}, {u"SYP"_s, -250.5}}},
    };
}

} // namespace

class TestAnalyticsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestAnalyticsGallery::render_data()
{
    // Supplies the state, arabic, dark and width columns that render fetches, for these three
    // states.
    TestUi::addGalleryRows({u"data"_s, u"failed"_s, u"picker"_s});
}

void TestAnalyticsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    DashboardHarness h;
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    if (state == u"failed")
        h.server.on("GET",
                    u"/analytics"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, demoReply()));
    auto *screen = h.open<AnalyticsScreen>(width, [](QWidget *w) { return new AnalyticsScreen(w); });
    QVERIFY(waitForLoad(screen));
    if (state == u"picker") {
        screen->findChild<QAbstractButton *>(u"toChip"_s)->click();
        QTRY_VERIFY(ModalDialog::topmost(h.window.get()));
    }
    QTest::qWait(350);
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"analytics"_s));
    // AppTheme::apply is a static call, so the light theme is put back before the next row.
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestAnalyticsGallery)
#include "tst_analytics_gallery.moc"
