#pragma once

// The root of the program over the scripted loopback server, with preferences, secret store and
// read cache of the test's own and a connectivity the test decides. The sign-in pages are met
// as the user meets them: through the router, after the session has restored itself.

#include "app_setup.h"
#include "core/state/notification_inbox.h"
#include "loopback_http_server.h"
#include "router/router.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct AuthFixtureOptions
{
    bool online = true;
    QString locale = QStringLiteral("en");
    QString theme = QStringLiteral("light");
    QJsonObject settings;
    QSize size{520, 860};
};

class AuthFixture
{
    QTemporaryDir m_dir; // first made, last gone: everything below keeps files in it

public:
    explicit AuthFixture(const AuthFixtureOptions &options = {})
    {
        Q_ASSERT(m_dir.isValid());
        listening = server.listen();
        const QString preferencesFile = m_dir.filePath(QStringLiteral("preferences.ini"));
        {
            Preferences preferences(preferencesFile);
            preferences.setText(PreferenceKeys::apiBase, server.baseUrl());
            preferences.setText(PreferenceKeys::locale, options.locale);
            preferences.setText(PreferenceKeys::theme, options.theme);
        }
        server.on("GET",
                  QStringLiteral("/lookups/settings"),
                  ScriptedReply::json(200, QJsonObject{{QStringLiteral("data"), options.settings}}));
        // Whatever else the pages read after a sign-in (lookups, the inbox) finds an empty list.
        server.setFallback([](const RecordedRequest &request) {
            if (request.method == "GET")
                return ScriptedReply::json(200, QJsonObject{{QStringLiteral("data"), QJsonArray()}});
            return ScriptedReply::json(404,
                                       QJsonObject{{QStringLiteral("message"),
                                                    QStringLiteral("no reply scripted")}});
        });

        app = std::make_unique<QuillaraApp>(testAppSetup(
            m_dir.filePath(QStringLiteral("documents")),
            preferencesFile,
            [online = options.online] { return std::make_unique<FakeConnectivity>(online); },
            QStringLiteral("practice.test")));
        app->resize(options.size);
        app->show();
        // Active like a window the user works in, so the focus moves between fields as typed.
        QApplication::setActiveWindow(app.get());
        active = QTest::qWaitForWindowActive(app.get());
    }

    Router *router() const { return app->router(); }
    SessionController *session() const { return app->session(); }

    // The routed page on show whose object name is `name`, or null.
    template<class T = QWidget>
    T *page(const QString &name) const
    {
        for (T *widget : app->findChildren<T *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // The account's saved language and theme apply at sign-in; `locale` and `theme` name them.
    static QJsonObject user(bool profileCompleted,
                            const QString &locale = QStringLiteral("en"),
                            const QString &theme = QStringLiteral("light"))
    {
        return QJsonObject{
            {QStringLiteral("id"), 7},
            {QStringLiteral("name"), QStringLiteral("Dr. Lina")},
            {QStringLiteral("email"), QStringLiteral("lina@clinic.test")},
            {QStringLiteral("language"), locale},
            {QStringLiteral("theme"), theme},
            {QStringLiteral("profile_completed"), profileCompleted},
            {QStringLiteral("clinics"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), 3},
                                    {QStringLiteral("name"), QStringLiteral("Lina Dental")}}}},
        };
    }

    static ScriptedReply signedIn(bool profileCompleted = true,
                                  const QString &locale = QStringLiteral("en"),
                                  const QString &theme = QStringLiteral("light"))
    {
        return ScriptedReply::json(200,
                                   QJsonObject{
                                       {QStringLiteral("data"),
                                        QJsonObject{{QStringLiteral("token"),
                                                     QStringLiteral("tok-1")},
                                                    {QStringLiteral("user"),
                                                     user(profileCompleted, locale, theme)}}}});
    }

    bool listening = false;
    bool active = false;
    LoopbackHttpServer server;
    std::unique_ptr<QuillaraApp> app;
};
