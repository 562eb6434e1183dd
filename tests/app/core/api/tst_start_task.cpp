#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/api/start_task.h"
#include "core/models/model_format_error.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Fails after a turn of the event loop, when nobody is waiting for it any more.
QCoro::Task<> failLater(std::exception_ptr failure, bool *reached)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    *reached = true;
    std::rethrow_exception(failure);
}

} // namespace

class TestStartTask final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureKindNamesNoMessage_data();
    void failureKindNamesNoMessage();
    void escapedFailureIsLogged();
};

void TestStartTask::failureKindNamesNoMessage_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("kind");

    QTest::newRow("validation") << std::make_exception_ptr(
        ApiException(u"Rana Haddad is already registered"_s, 422, u"validation"_s))
                                << u"api status=422 code=validation"_s;
    QTest::newRow("offline") << std::make_exception_ptr(ApiException::offline(u"no reply"_s))
                             << u"offline"_s;
    QTest::newRow("record") << std::make_exception_ptr(ModelFormatError(u"\"id\" should be"_s))
                            << u"model \"id\" should be"_s;
    QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("token=abc"))
                           << u"std::exception"_s;
}

// The log says what kind of failure it was, never the message (it may quote a patient or a
// token).
void TestStartTask::failureKindNamesNoMessage()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, kind);
    QCOMPARE(failureKind(failure), kind);
}

void TestStartTask::escapedFailureIsLogged()
{
    bool reached = false;
    QTest::ignoreMessage(QtWarningMsg, "patients load failed: api status=500");
    startTask(failLater(std::make_exception_ptr(ApiException(u"boom"_s, 500)), &reached),
              "patients load");
    QTRY_VERIFY(reached);
    QTest::qWait(10); // the failure is logged after the task ends
}

QTEST_GUILESS_MAIN(TestStartTask)
#include "tst_start_task.moc"
