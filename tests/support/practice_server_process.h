#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Runs quillara-server for a test: a free loopback port, an in-memory database, a temporary
// upload folder and the demo practice; stopped when the object goes. Link
// `quillara_server_process` (QtCore only) to use it from any test:
//
//     PracticeServerProcess server;
//     QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
//     apiClient.setBaseUrl(server.baseUrl());          // http://127.0.0.1:PORT/api
//     // sign in as PracticeServerProcess::demoEmail() / demoPassword()
class PracticeServerProcess final
{
public:
    struct Options
    {
        bool seedDemo = true;
        quint32 seed = 1;
        QString databasePath = QStringLiteral(":memory:");
        QStringList extraArguments;
    };

    PracticeServerProcess();
    explicit PracticeServerProcess(const Options &options);
    ~PracticeServerProcess();
    PracticeServerProcess(const PracticeServerProcess &) = delete;
    PracticeServerProcess &operator=(const PracticeServerProcess &) = delete;

    bool isRunning() const;
    QUrl baseUrl() const { return m_baseUrl; }
    // The lines printed before the server began to answer (the first names the address).
    QStringList output() const { return m_output; }
    QString dataDir() const { return m_dataDir.path(); }
    void stop();

    static QString executable();
    // The demo accounts of --seed-demo; both take demoPassword().
    static QString demoEmail() { return QStringLiteral("demo@quillara.test"); }
    static QString demoPhone() { return QStringLiteral("+963944000001"); }
    static QString incompleteDemoEmail() { return QStringLiteral("new@quillara.test"); }
    static QString demoPassword() { return QStringLiteral("demo-pass-123"); }

    // Starts the program with these arguments and reads until the address line has come.
    static std::unique_ptr<QProcess> launch(const QStringList &arguments,
                                            QUrl *baseUrl,
                                            QStringList *output);

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_baseUrl;
    QStringList m_output;
};
