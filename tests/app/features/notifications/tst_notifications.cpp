// The notifications dialog and page over the one reader of the list, and marking everything read
// through the inbox, against the loopback server.

#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/state/notification_inbox.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/state_blocks.h"
#include "data/server_reads.h"
#include "engine/app_lifecycle.h"
#include "features/notifications/notification_bell.h"
#include "features/notifications/notification_list.h"
#include "features/notifications/notifications_screen.h"
#include "page_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString listPath = u"/notifications"_s;
const QString readAllPath = u"/notifications/read-all"_s;
const QString unreadPath = u"/notifications/unread-count"_s;

struct NotificationsHarness : PageHost<>
{
    NotificationInbox inbox{api.get(), static_cast<AppLifecycle *>(nullptr)};

    NotificationsHarness()
    {
        lookup.publish<NotificationInbox>(&inbox, &NotificationInbox::changed);
    }
    ~NotificationsHarness() { window.reset(); } // the page tells the inbox as it goes
    Q_DISABLE_COPY_MOVE(NotificationsHarness)

    // The page in a window, or the bell's dialog over an empty one.
    QWidget *open(bool dialog)
    {
        QWidget *frame = newWindow(1200, 800);
        if (!dialog)
            return showInWindow(new NotificationsScreen(frame));
        frame->show();
        return showNotificationsDialog(frame);
    }

    qsizetype requests(const QByteArray &method, const QString &path) const
    {
        const auto &log = server.requests();
        return std::count_if(log.cbegin(), log.cend(), [&](const RecordedRequest &request) {
            return request.method == method && request.path == path;
        });
    }
};

QJsonObject note(qint64 id, const QJsonValue &readAt)
{
    return {{u"id"_s, id},
            {u"title"_s, u"Lab"_s},
            {u"body"_s, u"Crown ready"_s},
            {u"read_at"_s, readAt}};
}

// What a view shows, written alike for both: its notes ("5 6r": id, and r when read), "empty", or
// the error panel's text.
QString shownBy(QWidget *view)
{
    auto *status = view->findChild<LoadStatus *>();
    if (status->shown() == LoadStatus::Shown::Empty)
        return u"empty"_s;
    if (status->shown() == LoadStatus::Shown::Error)
        return u"error: "_s + status->errorState()->message();
    QStringList notes;
    for (const QWidget *row : view->findChildren<QWidget *>()) {
        if (!row->property("noteId").isValid() || row->isHidden())
            continue;
        notes.append(QString::number(row->property("noteId").toLongLong())
                     + (row->property("read").toBool() ? u"r"_s : QString()));
    }
    return notes.join(u' ');
}

QAbstractButton *markAllOf(QWidget *view, bool dialog)
{
    return view->findChild<QAbstractButton *>(dialog ? u"markAllRead"_s : u"markAllReadButton"_s);
}

// The rows a view shows, in list order: the page's cards or the dialog's rows.
QList<QWidget *> rowsOf(QWidget *view)
{
    QList<QWidget *> rows;
    for (QWidget *row : view->findChildren<QWidget *>()) {
        if (row->property("noteId").isValid() && row->isVisible())
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return rows;
}

} // namespace

class TestNotifications final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listReplies_data();
    void listReplies();
    void pageAndDialogReadAlike_data();
    void pageAndDialogReadAlike();
    void markAllReadIsTheInboxs_data();
    void markAllReadIsTheInboxs();
    void keyboardReachesEveryRow_data();
    void keyboardReachesEveryRow();
    void pageReloadsInPlace();
    void pageFirstNotesTakeTheirWidth_data();
    void pageFirstNotesTakeTheirWidth();
    void pageCardsHoldTheirWholeTexts_data();
    void pageCardsHoldTheirWholeTexts();
};

void TestNotifications::listReplies_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("count");
    const QJsonArray list{QJsonObject{{u"id"_s, 1}, {u"title"_s, u"A"_s}},
                          QJsonObject{{u"id"_s, 2}, {u"title"_s, u"B"_s}}};
    QTest::newRow("bare list") << QJsonValue(list) << 2;
    QTest::newRow("wrapped in data") << QJsonValue(QJsonObject{{u"data"_s, list}}) << 2;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Null) << 0;
    QTest::newRow("object without a list") << QJsonValue(QJsonObject{{u"total"_s, 0}}) << 0;
    QTest::newRow("an id that is no integer")
        << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, u"x"_s}}}) << -1;
}

void TestNotifications::listReplies()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, count);
    if (count < 0) {
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, NotificationList::read(reply));
        return;
    }
    const QList<AppNote> notes = NotificationList::read(reply);
    QCOMPARE(notes.size(), count);
    if (count)
        QCOMPARE(notes.last().title, u"B"_s);
}

void TestNotifications::pageAndDialogReadAlike_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<QString>("shown");
    const QJsonArray notes{note(5, QJsonValue::Null), note(6, u"2026-01-01 10:00:00"_s)};
    const QString wrongShape = u"error: "_s + appErrorMessage(unexpectedReply());
    const struct
    {
        const char *name;
        int status;
        QJsonValue reply;
        QString shown;
    } replies[] = {
        {"bare list", 200, notes, u"5 6r"_s},
        {"list under data", 200, QJsonObject{{u"data"_s, notes}}, u"5 6r"_s},
        {"data null", 200, QJsonObject{{u"data"_s, QJsonValue()}}, u"empty"_s},
        {"an item that is no note", 200, QJsonArray{5}, wrongShape},
        {"the server fails", 500, QJsonObject{{u"message"_s, u"Broken"_s}}, u"error: Broken"_s},
    };
    for (const bool dialog : {false, true}) {
        for (const auto &row : replies) {
            QTest::addRow("%s: %s", dialog ? "dialog" : "page", row.name)
                << dialog << row.status << row.reply << row.shown;
        }
    }
}

// Both views read the list the same way, whatever shape the reply takes; the dialog asks for the
// twelve most recent ones only.
void TestNotifications::pageAndDialogReadAlike()
{
    QFETCH(bool, dialog);
    QFETCH(int, status);
    QFETCH(QJsonValue, reply);
    QFETCH(QString, shown);
    NotificationsHarness h;
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}));
    h.server.on("GET", listPath, ScriptedReply::json(status, reply));
    QWidget *view = h.open(dialog);
    QVERIFY(view);
    QTRY_COMPARE(h.requests("GET", listPath), 1);
    QTRY_VERIFY(view->findChild<LoadStatus *>()->shown() != LoadStatus::Shown::Spinner);
    QCOMPARE(shownBy(view), shown);
    const auto list = std::find_if(h.server.requests().cbegin(),
                                   h.server.requests().cend(),
                                   [](const RecordedRequest &r) { return r.path == listPath; });
    QCOMPARE(list->queryValue(u"per_page"_s), dialog ? std::optional(u"12"_s) : std::nullopt);
}

void TestNotifications::markAllReadIsTheInboxs_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("page") << false;
    QTest::newRow("dialog") << true;
}

// A view's mark-all button asks the inbox, so the request goes out once, and the close that
// follows while it is under way waits for it instead of sending another; the badge shows 0 from
// the close and follows the server again once it has confirmed.
void TestNotifications::markAllReadIsTheInboxs()
{
    QFETCH(bool, dialog);
    NotificationsHarness h;
    h.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 4}}));
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}).after(300ms));
    h.server.on("GET", listPath, ScriptedReply::json(200, QJsonArray{note(5, QJsonValue())}));
    QCoro::waitFor(h.inbox.refresh());
    QCOMPARE(h.inbox.unreadCount(), 4);

    QPointer<QWidget> view = h.open(dialog);
    QTRY_COMPARE(shownBy(view), u"5"_s);
    QCOMPARE(h.requests("POST", readAllPath), 1); // the opening's
    QVERIFY(h.inbox.isOpen());
    QCOMPARE(h.inbox.unreadCount(), 4);

    markAllOf(view, dialog)->click();
    QTRY_COMPARE(h.requests("POST", readAllPath), 2);
    if (dialog)
        static_cast<ModalDialog *>(view.data())->done(ModalDialog::Rejected);
    else
        delete view;
    QCOMPARE(h.inbox.unreadCount(), 0);
    QVERIFY(h.inbox.markPending());
    QTRY_VERIFY(!h.inbox.markPending());
    QCOMPARE(h.requests("POST", readAllPath), 2);

    h.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 2}}));
    QCoro::waitFor(h.inbox.refresh());
    QCOMPARE(h.inbox.unreadCount(), 2);
}

void TestNotifications::keyboardReachesEveryRow_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("page") << false;
    QTest::newRow("dialog") << true;
}

// Tab goes from the mark-all button through every row, by name, and on (in the dialog round to
// its first control again); Enter on a row marks it read, and the reload that follows keeps the
// rows as they were and gives the focus back to that row.
void TestNotifications::keyboardReachesEveryRow()
{
    QFETCH(bool, dialog);
    NotificationsHarness h;
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}));
    h.server.on("POST", u"/notifications/6/read"_s, ScriptedReply::json(200, QJsonObject{}));
    QJsonArray notes;
    for (const qint64 id : {5, 6, 7})
        notes.append(note(id, QJsonValue()));
    h.server.on("GET", listPath, ScriptedReply::json(200, notes));
    QWidget *view = h.open(dialog);
    QTRY_COMPARE(shownBy(view), u"5 6 7"_s);
    const QList<QWidget *> rows = rowsOf(view);
    QCOMPARE(rows.size(), 3);

    QAbstractButton *markAll = markAllOf(view, dialog);
    markAll->setFocus();
    QWidget *after = nullptr;
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (dialog && step == 0) {
            // The dialog's close button comes before the list.
            QCOMPARE(QApplication::focusWidget()->objectName(), u"closeNotifications"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        if (step < 3) {
            QCOMPARE(QApplication::focusWidget(), rows.at(step));
            QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Lab"_s);
        } else if (step == 3) {
            after = QApplication::focusWidget();
        }
    }
    QVERIFY(after && !rows.contains(after));
    if (dialog)
        QCOMPARE(after, markAll);

    const qsizetype loads = h.requests("GET", listPath);
    rows.at(1)->setFocus();
    QTest::keyClick(rows.at(1), Qt::Key_Return);
    QTRY_COMPARE(h.requests("POST", u"/notifications/6/read"_s), 1);
    QTRY_COMPARE(h.requests("GET", listPath), loads + 1);
    QTRY_VERIFY(view->findChild<LoadStatus *>()->shown() == LoadStatus::Shown::Content);
    QCOMPARE(rowsOf(view), rows);
    QTRY_COMPARE(QApplication::focusWidget(), rows.at(1));
}

// A reload of a page that shows notes keeps them on screen until the reply comes, and of two
// reloads under way the later one is what stays, whichever answers last.
void TestNotifications::pageReloadsInPlace()
{
    NotificationsHarness h;
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}));
    h.server.on("GET", listPath, ScriptedReply::json(200, QJsonArray{note(5, QJsonValue())}));
    auto *page = static_cast<NotificationsScreen *>(h.open(false));
    QTRY_COMPARE(shownBy(page), u"5"_s);
    const QList<QWidget *> cards = page->cards();

    h.server.once("GET",
                  listPath,
                  ScriptedReply::json(200, QJsonArray{note(6, QJsonValue())}).after(300ms));
    h.server.once("GET", listPath, ScriptedReply::json(200, QJsonArray{note(5, u"2026-01-01"_s)}));
    startTask(page->load(), "first reload");
    QCOMPARE(page->status()->shown(), LoadStatus::Shown::Content);
    QTRY_COMPARE(h.requests("GET", listPath), 2);
    startTask(page->load(), "second reload");
    QTRY_COMPARE(shownBy(page), u"5r"_s);
    QCOMPARE(page->cards(), cards);
    QTest::qWait(400); // the first reply has come and gone
    QCOMPARE(shownBy(page), u"5r"_s);
}

void TestNotifications::pageFirstNotesTakeTheirWidth_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("a few") << 2 << u"Crown ready"_s << false;
    QTest::newRow("many") << 30 << u"Crown ready"_s << true;
    // Cards of one line only: more than a page of cards of a title and a body, yet they fit.
    QTest::newRow("many of one line") << 9 << QString() << false;
}

// The first notes of the page show the scroll bar exactly when they overflow it, and the cards
// take the width it leaves them.
void TestNotifications::pageFirstNotesTakeTheirWidth()
{
    QFETCH(int, count);
    QFETCH(QString, body);
    QFETCH(bool, overflows);
    NotificationsHarness h;
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}));
    QJsonArray notes;
    for (int id = 1; id <= count; ++id)
        notes.append(QJsonObject{{u"id"_s, id}, {u"title"_s, u"Lab"_s}, {u"body"_s, body}});
    h.server.on("GET", listPath, ScriptedReply::json(200, notes));
    auto *page = static_cast<NotificationsScreen *>(h.open(false));
    QTRY_COMPARE(page->status()->shown(), LoadStatus::Shown::Content);
    RecycledList *list = page->list();
    QTRY_COMPARE(list->verticalScrollBar()->isVisible(), overflows);
    QCOMPARE(list->verticalScrollBar()->maximum() > 0, overflows);
    QVERIFY(!page->cards().isEmpty());
    for (const QWidget *card : page->cards())
        QCOMPARE(card->width(), list->viewport()->width() - 32);
}

void TestNotifications::pageCardsHoldTheirWholeTexts_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

// Cards of one width and of texts of different lengths each get the height of their own texts,
// also after a reload that gives the same notes other texts: every paragraph shows all its lines,
// and the card ends below the last one.
void TestNotifications::pageCardsHoldTheirWholeTexts()
{
    QFETCH(bool, arabic);
    NotificationsHarness h;
    h.session.arabic = arabic;
    h.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject{}));
    const QString longBody = u"حجز سامر الخطيب موعداً يوم الخميس الساعة العاشرة صباحاً لمراجعة "
                             u"المعالجة، وتمت إضافة دفعة جديدة إلى فاتورته. "_s.repeated(4);
    const QString longTitle = u"The crown for Rana Haddad is ready to be fitted "_s.repeated(4);
    const struct
    {
        QString title;
        QString body;
    } texts[] = {{u"Lab"_s, u"Crown ready"_s},
                 {longTitle, u"Crown ready"_s},
                 {u"Lab"_s, longBody},
                 {u"Lab"_s, u"One\nTwo\nThree"_s},
                 {u"Lab"_s, QString()}};
    // The notes, or the same notes each with the texts of another.
    const auto reply = [&texts](bool reversed) {
        QJsonArray notes;
        const qsizetype count = qsizetype(std::size(texts));
        for (qsizetype i = 0; i < count; ++i) {
            const auto &text = texts[reversed ? count - 1 - i : i];
            notes.append(QJsonObject{{u"id"_s, i + 1},
                                     {u"title"_s, text.title},
                                     {u"body"_s, text.body},
                                     {u"read_at"_s, QJsonValue()}});
        }
        return ScriptedReply::json(200, notes);
    };
    h.server.on("GET", listPath, reply(false));
    auto *page = static_cast<NotificationsScreen *>(h.open(false));
    QTRY_COMPARE(rowsOf(page).size(), qsizetype(std::size(texts)));
    for (const bool reloaded : {false, true}) {
        if (reloaded) {
            // A reload measures what the same notes show now.
            h.server.on("GET", listPath, reply(true));
            startTask(page->load(), "reload");
            QTRY_COMPARE(rowsOf(page).constLast()->findChild<ParagraphLabel *>(u"noteBody"_s)->text(),
                         texts[0].body);
        }
        for (const QWidget *card : rowsOf(page)) {
            int bottom = 0;
            for (const ParagraphLabel *text : card->findChildren<ParagraphLabel *>()) {
                QCOMPARE(text->height(), text->heightForWidth(text->width()));
                QVERIFY(card->rect().contains(text->geometry()));
                bottom = std::max(bottom, text->geometry().bottom() + 1);
            }
            QCOMPARE(card->height(), bottom + 16);
        }
    }
}

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
