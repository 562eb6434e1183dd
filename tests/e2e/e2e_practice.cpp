/*
 * Gives end-to-end tests one practice server per test executable, a way to read it directly, and
 * the program built over it and signed in. E2ePractice::shared() starts the server on a database
 * file in its own temporary directory and logs in as the demo dentist. get() and send() then reuse
 * that token and first clinic id on each request, while row() opens the same database file
 * read-only. E2eProgram writes preferences that point at the server, then builds, shows and signs
 * in the app through its session. The free helpers find visible widgets by object name, wait for
 * accessible names, type by key events and click after scrolling into view.
 */
#include "e2e_practice.h"

#include "app_setup.h"
#include "core/auth/preferences.h"
#include "core/state/session_controller.h"
#include "router/router.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

// A function-local static: the server starts on the first call and stays up, shared by every test
// of the executable, until the program exits.
E2ePractice &E2ePractice::shared()
{
    static E2ePractice practice;
    return practice;
}

namespace {

// Puts the server's database in the given directory, so row() can open the same practice.db by its
// path.
PracticeServerProcess::Options inDatabaseFile(const QTemporaryDir &dir)
{
    PracticeServerProcess::Options options;
    options.databasePath = dir.filePath(u"practice.db"_s);
    return options;
}

} // namespace

// m_databaseDir is declared before m_server, so the directory exists when its path is handed to
// the server; putting those members the other way round would pass a path under a directory not
// yet made.
E2ePractice::E2ePractice()
    : m_server(inDatabaseFile(m_databaseDir))
{
    // With no server, m_token stays empty and isRunning() answers false, which initTestCase
    // reports together with the startup log.
    if (!m_server.isRunning())
        return;
    // send() adds no Authorization or clinic header while m_token is empty, so this login goes out
    // without them.
    const QJsonValue reply = send("POST",
                                  u"/auth/login"_s,
                                  {{u"email"_s, PracticeServerProcess::demoEmail()},
                                   {u"password"_s, PracticeServerProcess::demoPassword()}});
    m_token = reply[u"token"_s].toString();
    // The clinic id is the first of the user's clinics in the login reply, and later requests send
    // it as X-Clinic-Id; a missing field leaves the id 0 and the token empty.
    m_clinicId = reply[u"user"_s][u"clinics"_s][0][u"id"_s].toInteger();
}

QVariantList E2ePractice::row(const QString &sql, const QVariantList &values) const
{
    QVariantList result;
    {
        // A connection name of its own keeps this reader apart from any default connection; each
        // call adds the connection and removes it again.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"e2e-reader"_s);
        db.setDatabaseName(m_databaseDir.filePath(u"practice.db"_s));
        // Opened read-only, so the test reads the server's file without writing to it.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QSqlQuery query(db);
        // Values bind by position, in list order, to the ? placeholders. A failure to open,
        // prepare or run, or a query with no rows, leaves the result empty.
        if (db.open() && query.prepare(sql)) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec() && query.next()) {
                // Only the first row is read; with ORDER BY id DESC, as the tests write it, that
                // is the newest.
                for (int column = 0; column < query.record().count(); ++column)
                    result.append(query.value(column));
            }
        }
    }
    // The inner block has destroyed db and query by this point; removing the connection while they
    // still lived would leave it in use.
    QSqlDatabase::removeDatabase(u"e2e-reader"_s);
    return result;
}

QString E2ePractice::startupLog() const
{
    return m_server.output().join(u'\n');
}

QJsonValue E2ePractice::get(const QString &path, const QUrlQuery &query)
{
    QUrl url = baseUrl();
    // A query written into path wins over the argument: "/notifications?per_page=12" becomes the
    // path /notifications with the query per_page=12, and `query` is ignored.
    url.setPath(url.path() + path.section(u'?', 0, 0));
    url.setQuery(path.contains(u'?') ? QUrlQuery(path.section(u'?', 1)) : query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    request.setRawHeader("X-Clinic-Id", QByteArray::number(m_clinicId));
    // The unique_ptr deletes the reply on every return path.
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    // qWaitFor runs the event loop, which the network manager needs in order to make progress, for
    // up to 15 s.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 15000))
        qWarning("no reply within 15 s");
    m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll());
    // Any status outside 200..299, including 0 when no status arrived, answers null; lastStatus()
    // still holds the code.
    if (m_lastStatus < 200 || m_lastStatus > 299) {
        qWarning("GET %s answered %d", qPrintable(path), m_lastStatus);
        return QJsonValue::Null;
    }
    // Replies wrap their payload in a data field, and only that field is returned.
    return json.object().value(u"data"_s);
}

QJsonValue E2ePractice::send(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    QUrl url = baseUrl();
    url.setPath(url.path() + path);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    // Only requests made after the login carry the token and the clinic header.
    if (!m_token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        request.setRawHeader("X-Clinic-Id", QByteArray::number(m_clinicId));
    }
    std::unique_ptr<QNetworkReply> reply(
        m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson()));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 15000))
        qWarning("no reply within 15 s");
    m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read before the status check so that a failure's text can go into the warning.
    const QByteArray text = reply->readAll();
    if (m_lastStatus < 200 || m_lastStatus > 299) {
        qWarning("%s %s answered %d: %s",
                 method.constData(),
                 qPrintable(path),
                 m_lastStatus,
                 text.constData());
        return QJsonValue::Null;
    }
    return QJsonDocument::fromJson(text).object().value(u"data"_s);
}

E2eProgram::E2eProgram(E2ePractice &practice, const QString &locale)
{
    const QString preferencesFile = m_dir.filePath(u"preferences.ini"_s);
    {
        // The block ends the Preferences object's life before the program is built over the same
        // file.
        Preferences preferences(preferencesFile);
        preferences.setText(PreferenceKeys::apiBase, practice.baseUrl().toString());
        preferences.setText(PreferenceKeys::locale, locale);
    }
    // Each program gets its own documents folder and preferences in m_dir, so programs made one
    // after another share nothing on disk.
    m_app = std::make_unique<QuillaraApp>(
        testAppSetup(m_dir.filePath(u"documents"_s), preferencesFile));
    m_app->resize(1280, 800);
    m_app->show();
    QApplication::setActiveWindow(m_app.get());
    // If the login page never appears, the constructor returns with m_signedIn still false.
    if (!QTest::qWaitFor([this] { return m_app->router()->path() == u"/login"; }, 15000))
        return;
    SessionController *session = m_app->session();
    try {
        QCoro::waitFor(session->login(PracticeServerProcess::demoEmail(),
                                      PracticeServerProcess::demoPassword(),
                                      std::nullopt));
        // The locale is set on the session only when the signed-in user's language differs from
        // the one asked for.
        if (session->language() != locale)
            QCoro::waitFor(session->setLocale(locale));
    } catch (const std::exception &failure) {
        qWarning("signing in failed: %s", failure.what());
        return;
    }
    // The program counts as signed in only once the router reaches /home within 15 s.
    m_signedIn = QTest::qWaitFor([this] { return m_app->router()->path() == u"/home"; }, 15000);
}

E2eProgram::~E2eProgram()
{
    // Let the last replies and deferred deletions land before the program goes.
    QTest::qWait(50);
}

QWidget *E2eProgram::open(const QString &path, const QString &pageName)
{
    m_app->router()->go(path);
    return shown(pageName);
}

QWidget *E2eProgram::shown(const QString &objectName, int ms) const
{
    // Searches the whole window, not one page, and polls until a visible match appears; when ms
    // runs out it answers null.
    QWidget *found = nullptr;
    (void) QTest::qWaitFor(
        [&] {
            const QList<QWidget *> widgets = visibleNamed(m_app.get(), objectName);
            // The first visible match in widget-tree order wins.
            found = widgets.isEmpty() ? nullptr : widgets.first();
            return found != nullptr;
        },
        ms);
    return found;
}

QList<QWidget *> visibleNamed(const QWidget *root, const QString &objectName)
{
    QList<QWidget *> widgets;
    // findChildren searches all descendants. isVisible is false for a widget whose ancestor is
    // hidden, so widgets on hidden pages drop out.
    for (QWidget *widget : root->findChildren<QWidget *>(objectName)) {
        if (widget->isVisible())
            widgets.append(widget);
    }
    return widgets;
}

QStringList accessibleNames(const QWidget *root, const QString &objectName)
{
    QStringList names;
    for (const QWidget *widget : visibleNamed(root, objectName))
        names.append(widget->accessibleName());
    return names;
}

QWidget *waitForAccessibleName(const QWidget *root,
                               const QString &objectName,
                               const QString &accessibleName,
                               int ms)
{
    QWidget *found = nullptr;
    (void) QTest::qWaitFor(
        [&] {
            for (QWidget *widget : visibleNamed(root, objectName)) {
                if (widget->accessibleName() == accessibleName) {
                    found = widget;
                    return true;
                }
            }
            return false;
        },
        ms);
    // On a timeout the warning lists the accessible names that were shown, which separates a wrong
    // label from a missing widget.
    if (!found)
        qWarning() << "no" << objectName << "named" << accessibleName << "among"
                   << accessibleNames(root, objectName);
    return found;
}

bool typeInto(const QWidget *root, const QString &fieldName, const QString &text)
{
    const QList<QWidget *> fields = visibleNamed(root, fieldName);
    if (fields.isEmpty())
        return false;
    // A one-line field edits in a QLineEdit, a longer one in a QPlainTextEdit.
    QWidget *edit = qobject_cast<QLineEdit *>(fields.first());
    if (!edit)
        edit = fields.first()->findChild<QLineEdit *>();
    if (!edit)
        edit = fields.first()->findChild<QPlainTextEdit *>();
    if (!edit)
        return false;
    edit->setFocus();
    // Ctrl+A followed by Backspace clears whatever the field held before the typing starts.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key by key; a letter beyond ASCII (Arabic) goes as the text of its key event.
    for (const QChar c : text) {
        // For example, "Dr. Maya" goes as plain key clicks, while each Arabic letter goes as a
        // Key_unknown event that carries the character.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Answers whether the edit ends up holding exactly `text`, so a field that reformats or
    // refuses input makes this false.
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        return line->text() == text;
    // By this point edit can only be a QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(edit)->toPlainText() == text;
}

void clickShown(QWidget *widget)
{
    // A click goes to whatever the window shows at that point: a widget scrolled out of view
    // would not get it.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        // Each enclosing scroll area, from the nearest outward, scrolls so that the widget shows,
        // with no margin.
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(widget, 0, 0);
    }
    // Let the scrolled view settle where the window shows it before the click lands.
    QTest::qWait(50);
    // mouseClick with no position clicks the widget's centre.
    QTest::mouseClick(widget, Qt::LeftButton);
}
