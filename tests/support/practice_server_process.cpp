/*
 * Starts the server executable as a child process, on a port it picks, with the given database and
 * a temporary data folder, and optionally seeds the demo practice. launch reads the child's
 * standard output until the address line arrives and parses the base URL from it. The object owns
 * the process and stops it on destruction. isRunning needs both a running child and a parsed
 * address, so a server that started but never printed its address counts as not running.
 */
#include "practice_server_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

PracticeServerProcess::PracticeServerProcess()
    : PracticeServerProcess(Options{})
{}

PracticeServerProcess::PracticeServerProcess(const Options &options)
{
    // Port 0 leaves the choice of port to the server; the port in use is learned only from the
    // address line that launch parses.
    QStringList arguments{u"--port"_s,
                          u"0"_s,
                          u"--db"_s,
                          options.databasePath,
                          u"--data-dir"_s,
                          m_dataDir.path()};
    // The password passed here is the one demoPassword() hands to tests, so sign-ins with it
    // succeed against the seeded practice.
    if (options.seedDemo) {
        arguments << u"--seed-demo"_s << u"--demo-password"_s << demoPassword() << u"--seed"_s
                  << QString::number(options.seed);
    }
    // Extra arguments go last, after the options built above.
    arguments << options.extraArguments;
    m_process = launch(arguments, &m_baseUrl, &m_output);
}

PracticeServerProcess::~PracticeServerProcess()
{
    stop();
}

bool PracticeServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && m_baseUrl.isValid();
}

void PracticeServerProcess::stop()
{
    // Nothing to do when the process never started or has already exited, so calling stop twice,
    // or once more from the destructor, is harmless.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    // Ten seconds for a graceful exit before a kill; the last wait reaps the killed child.
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(2000);
}

QString PracticeServerProcess::executable()
{
    return QStringLiteral(QUILLARA_SERVER_EXECUTABLE);
}

std::unique_ptr<QProcess> PracticeServerProcess::launch(const QStringList &arguments,
                                                        QUrl *baseUrl,
                                                        QStringList *output)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(executable());
    process->setArguments(arguments);
    process->start();
    QByteArray printed;
    if (process->waitForStarted(10000)) {
        QElapsedTimer timer;
        timer.start();
        // At most 30 seconds overall, in 500 ms waits; the loop leaves early once no data came and
        // the child is no longer running.
        while (timer.elapsed() < 30000) {
            if (!process->waitForReadyRead(500) && process->state() != QProcess::Running)
                break;
            printed += process->readAllStandardOutput();
            // The address line counts only once a newline ends the buffer, so a half-written line
            // is not parsed.
            if (printed.contains("listening on ") && printed.endsWith('\n')) {
                // The demo lines are written right after the address line.
                process->waitForReadyRead(300);
                printed += process->readAllStandardOutput();
                break;
            }
        }
    }
    *output = QString::fromUtf8(printed).split(u'\n', Qt::SkipEmptyParts);
    // Only the first printed line is checked, and it must match in full; on a mismatch baseUrl
    // stays invalid, isRunning is false, and standard error is appended to output so a failing
    // test can print why.
    const auto match = QRegularExpression(u"^listening on (http://[0-9.]+:[0-9]+/api)$"_s)
                           .match(output->value(0));
    *baseUrl = match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
    if (!match.hasMatch())
        output->append(QString::fromUtf8(process->readAllStandardError()));
    return process;
}
