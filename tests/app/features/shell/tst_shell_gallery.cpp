/*
 * For each data row this sets the theme and direction, then installs a page factory that builds a
 * sample list page in the row's language. It builds the shell harness, scripts the notification
 * endpoints on its server, routes to the patients page and waits for the inbox count. It then
 * opens the drawer or the notifications dialog if the row asks for one, and saves the window. The
 * checks only confirm that each step settles and the picture is written.
 */
#include "shell_harness.h"

#include "core/theme/app_theme.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/soft_card.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

// A list page as the shell will frame it: the toolbar and a few cards.
QWidget *samplePage(const QString &path, QWidget *parent, bool arabic)
{
    // 1100 is the cap on content width, and the page is parented to whatever widget the shell's
    // factory call passes in.
    auto *body = new DesktopScrollBody(1100, std::nullopt, parent);
    // The object name carries the routed path, so each page the router builds is named after its
    // route.
    body->setObjectName(u"page:"_s + path);
    body->setSpacing(12);
    PageToolbar::Parts parts;
    parts.addLabel = arabic ? u"إضافة مريض"_s : u"Add patient"_s;
    parts.onAdd = [] {};
    auto *search = new QLineEdit;
    search->setPlaceholderText(arabic ? u"ابحث بالاسم أو الهاتف"_s : u"Search by name or phone"_s);
    parts.search = search;
    const QStringList sorts = arabic ? QStringList{u"الأحدث"_s, u"الاسم"_s}
                                     : QStringList{u"Newest"_s, u"Name"_s};
    // One sort dropdown that starts on the first option and has no change callback.
    parts.filters = {PageFilterDropdown::create<QString>(
        sorts[0], sorts, [](const QString &v) { return v; }, {}, {}, u"Sort"_s)};
    body->addWidget(new PageToolbar(std::move(parts)));
    const QStringList names = arabic ? QStringList{u"رنا حداد"_s, u"سامر خليل"_s, u"ليلى يوسف"_s}
                                     : QStringList{u"Rana Haddad"_s,
                                                   u"Samer Khalil"_s,
                                                   u"Layla Youssef"_s};
    for (const QString &name : names) {
        auto *card = new SoftCard;
        QVBoxLayout *row = card->contentLayout();
        auto *label = new QLabel(name);
        // Size 15 at weight 700 sets the name apart from the muted line below it.
        label->setFont(AppFont::cairo(15, 700));
        setTextRole(label, TextRole::Body);
        row->addWidget(label);
        auto *phone = new QLabel(u"+963 944 123 456"_s);
        setTextRole(phone, TextRole::Muted);
        row->addWidget(phone);
        body->addWidget(card);
    }
    return body;
}

// Scripts the three notification endpoints: an unread count of 3, an accepted read-all, and a list
// of three notes in the session's language.
void scriptNotifications(ShellHarness &h)
{
    h.server.on("GET",
                u"/notifications/unread-count"_s,
                ScriptedReply::json(200, QJsonObject{{u"count"_s, 3}}));
    h.server.on("POST", u"/notifications/read-all"_s, ScriptedReply::json(200, QJsonObject{}));
    const bool ar = h.session.arabic;
    // The first two notes have a null read_at and the third carries a read stamp, so the dialog
    // shows unread and read rows.
    const QJsonArray notes{
        QJsonObject{{u"id"_s, 1},
                    {u"title"_s, ar ? u"تركيبة جاهزة من المخبر"_s : u"Crown ready at the lab"_s},
                    {u"body"_s,
                     ar ? u"تاج الزيركون للمريضة رنا حداد جاهز للاستلام."_s
                        : u"The zirconia crown for Rana Haddad is ready for pick-up."_s},
                    {u"read_at"_s, QJsonValue()}},
        QJsonObject{{u"id"_s, 2},
                    {u"title"_s, ar ? u"موعد غداً"_s : u"Appointment tomorrow"_s},
                    {u"body"_s, ar ? u"سامر خليل الساعة 10:30"_s : u"Samer Khalil at 10:30"_s},
                    {u"read_at"_s, QJsonValue()}},
        QJsonObject{{u"id"_s, 3},
                    {u"title"_s, ar ? u"تم تسجيل دفعة"_s : u"Payment recorded"_s},
                    {u"body"_s, ar ? u"50 USD على الفاتورة 12"_s : u"50 USD on invoice 12"_s},
                    {u"read_at"_s, u"2026-01-02"_s}}};
    h.server.on("GET",
                u"/notifications"_s,
                ScriptedReply::json(200, QJsonObject{{u"data"_s, notes}}));
}

} // namespace

// Renders the shell wide and narrow, in Arabic and English, light and dark, with the drawer and
// the notifications dialog open in some, to PNG files under the build tree (screenshots/shell).
class TestShellGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellFixture::setUp(); }

    void render_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("extra"); // "", "drawer" or "dialog"
        // The loops give 2 × 2 × 2 = 8 plain rows, tagged by width, language and theme; the tag
        // also names the saved file.
        for (const bool arabic : {true, false}) {
            for (const bool dark : {false, true}) {
                for (const int width : {1280, 720}) {
                    // Widths above 960 are tagged wide, matching the layout rule: 1280 is wide and
                    // 720 narrow.
                    const QString tag = u"shell-%1-%2-%3"_s.arg(width > 960 ? u"wide"_s
                                                                            : u"narrow"_s,
                                                                arabic ? u"ar"_s : u"en"_s,
                                                                dark ? u"dark"_s : u"light"_s);
                    QTest::newRow(qPrintable(tag)) << arabic << dark << width << QString();
                }
            }
        }
        QTest::newRow("shell-wide-en-light-notifications") << false << false << 1280 << u"dialog"_s;
        QTest::newRow("shell-wide-ar-dark-notifications") << true << true << 1280 << u"dialog"_s;
        QTest::newRow("shell-narrow-ar-light-drawer") << true << false << 720 << u"drawer"_s;
        QTest::newRow("shell-narrow-en-dark-drawer") << false << true << 720 << u"drawer"_s;
    }
    void render()
    {
        QFETCH(bool, arabic);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, extra);
        // Theme and direction are application-wide and set before the harness is built, so every
        // widget starts in them.
        AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // pageMaker() returns an assignable factory; it is replaced for each row so the pages
        // follow that row's language.
        pageMaker() = [arabic](const QString &path, QWidget *parent) {
            return samplePage(path, parent, arabic);
        };

        ShellHarness h(width, arabic);
        // The endpoints are scripted before routing and refreshing, so the inbox's requests find
        // replies.
        scriptNotifications(h);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.router->go(u"/patients"_s);
        QTRY_COMPARE(h.router->path(), u"/patients"_s);
        // QCoro::waitFor runs the event loop until the refresh task finishes, so the count has
        // loaded before the shot.
        QCoro::waitFor(h.inbox->refresh());
        QTRY_COMPARE(h.inbox->unreadCount(), 3);

        if (extra == u"drawer") {
            h.child<QToolButton>(u"drawerButton"_s)->click();
        } else if (extra == u"dialog") {
            // The bell opens the notifications dialog, and topmost finds it above the window.
            h.window.findChild<QAbstractButton *>(u"notificationBell"_s)->click();
            ModalDialog *dialog = ModalDialog::topmost(&h.window);
            QVERIFY(dialog);
            // Waiting for the row of note 3, the last in the list, means the list has been filled.
            QTRY_VERIFY(dialog->findChild<QAbstractButton *>(u"notificationRow:3"_s));
        }
        // A short wait lets pending paint events run before the grab.
        QTest::qWait(50);
        // The current data tag names the file, and the result is verified, so a failed save fails
        // the row.
        QVERIFY(ShellFixture::saveShot(&h.window, QString::fromLatin1(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestShellGallery)
#include "tst_shell_gallery.moc"
