#pragma once

// One practice server with the demo practice for a whole test executable, and the program over
// it signed in as the demo dentist, for tests that drive a screen as a user does and compare what
// it shows with what the server holds:
//
//     E2ePractice &practice = E2ePractice::shared();       // started on first use
//     QVERIFY2(practice.isRunning(), qPrintable(practice.startupLog()));
//     E2eProgram program(practice, u"en"_s);                 // signed in, 1280 x 800
//     QWidget *page = program.open(u"/accounts"_s, u"AccountsScreen"_s);
//     const QJsonValue figures = practice.get(u"/analytics"_s);   // the server's own reply
//     practice.row(u"SELECT body FROM support_messages ORDER BY id DESC"_s);   // or its database
//     QVERIFY(waitForAccessibleName(page, u"labGroupHeader"_s, u"Ivory, Remaining 339 USD"_s));

#include "main.h"
#include "practice_server_process.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

class E2ePractice final
{
public:
    static E2ePractice &shared();

    bool isRunning() const { return m_server.isRunning() && !m_token.isEmpty(); }
    QString startupLog() const;
    QUrl baseUrl() const { return m_server.baseUrl(); }
    qint64 clinicId() const { return m_clinicId; }

    // The server's reply (its `data`) to the demo dentist, read apart from the program; null and
    // a warning when the status is not 2xx.
    QJsonValue get(const QString &path, const QUrlQuery &query = {});
    QJsonValue send(const QByteArray &method, const QString &path, const QJsonObject &body = {});
    int lastStatus() const { return m_lastStatus; }
    // The first row of a query on the server's database file, for what no request reads back.
    QVariantList row(const QString &sql, const QVariantList &values = {}) const;

private:
    E2ePractice();

    QTemporaryDir m_databaseDir;
    PracticeServerProcess m_server;
    QNetworkAccessManager m_network;
    QString m_token;
    qint64 m_clinicId = 0;
    int m_lastStatus = 0;
};

class E2eProgram final
{
public:
    // The program with stores of its own, in `locale` ("ar" or "en"), signed in as the demo
    // dentist by the session, as the sign-in page does; signedIn() tells whether that worked.
    E2eProgram(E2ePractice &practice, const QString &locale);
    ~E2eProgram();
    E2eProgram(const E2eProgram &) = delete;
    E2eProgram &operator=(const E2eProgram &) = delete;

    QuillaraApp *app() const { return m_app.get(); }
    bool signedIn() const { return m_signedIn; }

    // Goes to `path` and answers the shown page of that object name (15 s at most).
    QWidget *open(const QString &path, const QString &pageName);
    QWidget *shown(const QString &objectName, int ms = 15000) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QuillaraApp> m_app;
    bool m_signedIn = false;
};

// The visible widgets under `root` of that object name, in the order of the widget tree.
QList<QWidget *> visibleNamed(const QWidget *root, const QString &objectName);
// The accessible names of those widgets.
QStringList accessibleNames(const QWidget *root, const QString &objectName);
// Waits until a visible widget of that object name carries `accessibleName` (15 s at most).
QWidget *waitForAccessibleName(const QWidget *root,
                               const QString &objectName,
                               const QString &accessibleName,
                               int ms = 15000);
// Scrolls `widget` into view, as a user would, and clicks its middle.
void clickShown(QWidget *widget);
// Types `text` into the line edit of the field of that object name under `root` by key presses.
bool typeInto(const QWidget *root, const QString &fieldName, const QString &text);
