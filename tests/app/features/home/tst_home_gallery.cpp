// Renders the home dashboard and its news sheet, both languages, both themes, wide and narrow,
// to build/<dir>/screenshots/home for a look by eye. It checks only that each picture was made.

#include "dashboard_harness.h"
#include "test_ui.h"

#include "core/widgets/modal_layer.h"
#include "core/widgets/soft_card.h"
#include "features/common/shell_layout.h"
#include "features/home/home_screen.h"
#include "features/home/news_section.h"

#include <QTest>

namespace {

// Figures for the analytics request: patients with a total and a new count, and a total each for
// treatments and appointments.
QJsonObject demoFigures()
{
    return QJsonObject{{u"patients"_s, QJsonObject{{u"total"_s, 248}, {u"new"_s, 17}}},
                       {u"treatments"_s, QJsonObject{{u"total"_s, 96}}},
                       {u"appointments"_s, QJsonObject{{u"total"_s, 41}}}};
}

// Builds the home feed reply, registering its three pictures on the loopback server first so the
// image_url values it hands out can be fetched. In Arabic rows the visible strings switch to
// Arabic.
QJsonObject demoFeed(DashboardHarness &h, bool arabic, bool someOff)
{
    const QString banner1 = h.servePicture(u"banner1.png"_s,
                                           {1200, 480},
                                           QColor(0x1d6b55),
                                           QColor(0x0b3d2e));
    const QString banner2 = h.servePicture(u"banner2.png"_s,
                                           {1200, 480},
                                           QColor(0x8b6914),
                                           QColor(0x3d2e0b));
    const QString newsPic = h.servePicture(u"news1.png"_s,
                                           {300, 300},
                                           QColor(0xd4af37),
                                           QColor(0x0f5c45));
    // The first ad carries a link_url and the second has none, so both a linked and a plain banner
    // are drawn.
    const QJsonArray ads{QJsonObject{{u"id"_s, 1},
                                     {u"image_url"_s, banner1},
                                     {u"company_name"_s,
                                      arabic ? u"مستلزمات الشام"_s : u"Sham Dental Supply"_s},
                                     {u"title"_s,
                                      arabic ? u"خصم ٢٠٪ على أجهزة التعقيم حتى نهاية الشهر"_s
                                             : u"20% off sterilisers until the end of the month"_s},
                                     {u"link_url"_s, u"https://example.org/offer"_s}},
                         QJsonObject{{u"id"_s, 2},
                                     {u"image_url"_s, banner2},
                                     {u"company_name"_s, u"Orion Labs"_s},
                                     {u"title"_s, u"Zirconia crowns in five working days"_s}}};
    // The change values are rising, falling and zero, and the TRY row lacks name_ar, so a currency
    // without an Arabic name is drawn too.
    const QJsonArray currencies{QJsonObject{{u"name_ar"_s, u"دولار أمريكي"_s},
                                            {u"code"_s, u"USD"_s},
                                            {u"buy"_s, 14750.6},
                                            {u"sell"_s, 14900},
                                            {u"change"_s, 2.5}},
                                QJsonObject{{u"name_ar"_s, u"يورو"_s},
                                            {u"code"_s, u"EUR"_s},
                                            {u"buy"_s, 16020},
                                            {u"sell"_s, 16240},
                                            {u"change"_s, -30}},
                                QJsonObject{{u"code"_s, u"TRY"_s},
                                            {u"buy"_s, 445},
                                            {u"sell"_s, 452},
                                            {u"change"_s, 0}},
                                QJsonObject{{u"name_ar"_s, u"درهم إماراتي"_s},
                                            {u"code"_s, u"AED"_s},
                                            {u"buy"_s, 4015},
                                            {u"sell"_s, 4060},
                                            {u"change"_s, 1.5}}};
    // Only the first item has a picture and a body, and its English body holds an HTML tag. The
    // second item has just a title and an excerpt, and the third just a title and a source.
    const QJsonArray news{
        QJsonObject{
            {u"title"_s, arabic ? u"ورشة عمل في زراعة الأسنان"_s : u"Implantology workshop"_s},
            {u"excerpt"_s,
             arabic
                 ? u"تعقد نقابة أطباء الأسنان ورشة عمل عملية يومي الجمعة والسبت، مع جلسات تطبيقية على النماذج وشرح لأحدث التقنيات."_s
                 : u"The dental association holds a hands-on workshop on Friday and Saturday, with practical sessions on models and the latest techniques."_s},
            {u"source"_s, arabic ? u"نقابة أطباء الأسنان"_s : u"Dental Association"_s},
            {u"image_url"_s, newsPic},
            {u"body"_s,
             arabic
                 ? u"تعقد النقابة ورشة عمل عملية في زراعة الأسنان.\n\nالتسجيل مفتوح حتى يوم الخميس، والمقاعد محدودة."_s
                 : u"The association holds a hands-on implantology workshop.\n\nRegistration is open until Thursday; seats are limited. <b>Bring your loupes.</b>"_s}},
        QJsonObject{{u"title"_s, arabic ? u"تحديث أسعار المواد"_s : u"Material prices updated"_s},
                    {u"excerpt"_s,
                     arabic ? u"قائمة جديدة لأسعار مواد الحشو."_s
                            : u"A new list of filling material prices."_s}},
        QJsonObject{{u"title"_s, arabic ? u"عطلة رسمية"_s : u"Public holiday"_s},
                    {u"source"_s, arabic ? u"وزارة الصحة"_s : u"Ministry of Health"_s}}};
    QJsonObject feed{{u"ads"_s, ads},
                     {u"rates"_s, QJsonObject{{u"currencies"_s, currencies}}},
                     {u"news"_s, news}};
    // The some-off state sets each enabled flag with a different JSON type: a false boolean, the
    // string "1" and the number 1. It also empties the rates and the news, so those sections have
    // nothing to list.
    if (someOff) {
        feed.insert(u"ads_enabled"_s, false);
        feed.insert(u"rates_enabled"_s, u"1"_s);
        feed.insert(u"news_enabled"_s, 1);
        feed.insert(u"rates"_s, QJsonObject{});
        feed.insert(u"news"_s, QJsonArray{});
    }
    return feed;
}

} // namespace

class TestHomeGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestHomeGallery::render_data()
{
    // Each named state becomes gallery rows, which supply the state, arabic, dark and width
    // columns fetched in render.
    TestUi::addGalleryRows(
        {u"all"_s, u"some-off"_s, u"feed-failed"_s, u"failed"_s, u"news-sheet"_s});
}

void TestHomeGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    DashboardHarness h;
    // The theme is set before the page is built. The harness setup applies Light only on its first
    // run in the process, so the reset at the end of this row is what keeps a dark theme from
    // leaking into the next row.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    if (arabic) {
        // The Arabic user name keeps its leading and doubled inner blanks exactly as given.
        h.session.userName = u"  سامر   الخطيب"_s;
        h.session.clinicName = u"عيادة الابتسامة"_s;
    }
    // The failed state breaks only the analytics request, with a 500, and feed-failed breaks only
    // the feed, with a 503. Each failure is therefore shown with the other part loaded.
    if (state == u"failed")
        h.server.on("GET",
                    u"/analytics"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, demoFigures()));
    if (state == u"feed-failed")
        h.server.on("GET",
                    u"/home"_s,
                    ScriptedReply::json(503, QJsonObject{{u"message"_s, u"Feed unavailable"_s}}));
    else
        h.server.on("GET",
                    u"/home"_s,
                    ScriptedReply::json(200, demoFeed(h, arabic, state == u"some-off")));
    // The whole page, news included, in the first state.
    const int height = state == u"all" ? (width > 960 ? 1500 : 2100) : 900;
    auto *screen = h.open<HomeScreen>(
        width, [](QWidget *w) { return new HomeScreen(w); }, height);
    // Waits up to five seconds for the first loadFinished signal and fails the row if none
    // arrives.
    QVERIFY(waitForLoad(screen));
    QTest::qWait(300);
    // The pause lets the picture requests come back, and this wait lets their decoding finish
    // before anything is shot.
    MediaPictures::instance()->waitForDecodes();
    if (state == u"news-sheet") {
        // The news sheet is opened by clicking the card named newsCard. QTRY_VERIFY then polls
        // until a modal dialog sits on the window, and the harness destructor closes it
        // afterwards.
        auto *card = screen->findChild<SoftCard *>(u"newsCard"_s);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(ModalDialog::topmost(h.window.get()));
    }
    QTest::qWait(450); // pictures, the sheet and the flash settle
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"home"_s));
    // Restores the light theme for the rows that follow, since the theme applied above outlives
    // this harness.
    AppTheme::apply(ThemeMode::Light);
}

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestHomeGallery)
#include "tst_home_gallery.moc"
