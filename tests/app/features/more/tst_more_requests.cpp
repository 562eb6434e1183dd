/*
 * Checks the request helpers of MoreRequests without any application object: the JSON bodies for
 * profile, password and support requests are compared byte for byte, which also fixes their key
 * order, the tel: link is built from a typed number, and readClinics is fed a wrong type and a
 * null. Each data function computes the actual value in the row itself, so the test function only
 * compares.
 */
#include "core/models/model_format_error.h"
#include "features/more/more_requests.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMoreRequests final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bodiesInOrder_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // Name and e-mail are trimmed while the phone goes through unchanged.
        QTest::newRow("profile: trimmed name and e-mail")
            << MoreRequests::profileBody(u" Dr. Lina "_s, u"+963944123456"_s, u" lina@x.test "_s)
                   .toJson()
            << QByteArray(R"({"name":"Dr. Lina","phone":"+963944123456","email":"lina@x.test"})");
        // Password fields keep their spaces, unlike the profile fields.
        QTest::newRow("password: as typed")
            << MoreRequests::passwordBody(u" old "_s, u"new-pass "_s, u"new-pass "_s).toJson()
            << QByteArray(R"({"current_password":" old ","password":"new-pass ",)"
                          R"("password_confirmation":"new-pass "})");
        // A subject of only spaces and an empty phone both become JSON null; the body loses its
        // spaces and the trailing newline.
        QTest::newRow("support: empty subject and phone are null")
            << MoreRequests::supportBody(u"support"_s, u"   "_s, u" Hello \n"_s, QString()).toJson()
            << QByteArray(R"({"kind":"support","subject":null,"body":"Hello","phone":null})");
        QTest::newRow("support: another kind, all given")
            << MoreRequests::supportBody(u"feature"_s,
                                         u" Idea "_s,
                                         u"Dark charts"_s,
                                         u"+963944123456"_s)
                   .toJson()
            << QByteArray(R"({"kind":"feature","subject":"Idea","body":"Dark charts",)"
                          R"("phone":"+963944123456"})");
    }

    void bodiesInOrder()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        QCOMPARE(actual, expected);
    }

    // Spaces and tabs are dropped, e.g. "+963 944 000\t001" gives "tel:+963944000001"; with no
    // digits the expected value is an empty string.
    void telLink_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("link");
        QTest::newRow("groups") << u"+963 944 000\t001"_s << u"tel:+963944000001"_s;
        QTest::newRow("plain") << u"0944000001"_s << u"tel:0944000001"_s;
        QTest::newRow("blanks only: nothing") << u"  \t "_s << QString();
        QTest::newRow("empty: nothing") << QString() << QString();
    }

    void telLink()
    {
        QFETCH(QString, number);
        QFETCH(QString, link);
        // value_or turns a missing link into an empty string, so a missing and an empty link
        // compare alike.
        QCOMPARE(MoreRequests::telLink(number).value_or(QString()), link);
    }

    void brokenRepliesAreRefused()
    {
        // A JSON string where a clinic list is expected must throw, not yield a list.
        QVERIFY_THROWS_EXCEPTION(ModelFormatError,
                                 MoreRequests::readClinics(QJsonValue(u"clinics"_s)));
        // A null reply reads as no clinics rather than an error.
        QVERIFY(MoreRequests::readClinics(QJsonValue(QJsonValue::Null)).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestMoreRequests)
#include "tst_more_requests.moc"
