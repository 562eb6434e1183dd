/*
 * Checks the account form helpers against fixed expectations. The register and completion bodies
 * trim their text fields but leave passwords as typed, keep a fixed key order, and write a missing
 * date of birth as null. The last allowed birth date is the day before the given moment, and a new
 * password needs at least eight characters.
 */
#include "features/common/account_forms.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountForms;

class TestAccountForms final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerBodyInOrder_data()
    {
        QTest::addColumn<std::optional<QDate>>("dateOfBirth");
        QTest::addColumn<QByteArray>("text");
        // With no date chosen, the date_of_birth key is still present, as null, in its place
        // between email and gender.
        QTest::newRow("no date of birth: null")
            << std::optional<QDate>()
            << QByteArray(
                   R"({"name":"Dr. Samir","phone":"+963944123456","email":"samir@clinic.test",)"
                   R"("date_of_birth":null,"gender":"female","password":" pass word ",)"
                   R"("password_confirmation":" pass word ","clinic_name":"Samir Dental"})");
        // 29 February 1988 is a real leap day, so it must come through unchanged as the ISO string
        // 1988-02-29.
        QTest::newRow("a chosen date")
            << std::optional<QDate>(QDate(1988, 2, 29))
            << QByteArray(
                   R"({"name":"Dr. Samir","phone":"+963944123456","email":"samir@clinic.test",)"
                   R"("date_of_birth":"1988-02-29","gender":"female","password":" pass word ",)"
                   R"("password_confirmation":" pass word ","clinic_name":"Samir Dental"})");
    }

    void registerBodyInOrder()
    {
        QFETCH(std::optional<QDate>, dateOfBirth);
        QFETCH(QByteArray, text);
        RegisterDraft draft;
        // The blanks around name, email and clinic name are there so that the expected bytes,
        // which have none, prove the trimming.
        draft.name = u"  Dr. Samir "_s;
        draft.phone = u"+963944123456"_s;
        draft.email = u" samir@clinic.test  "_s;
        draft.dateOfBirth = dateOfBirth;
        draft.gender = u"female"_s;
        draft.password = u" pass word "_s; // passwords go exactly as typed
        draft.confirmation = u" pass word "_s;
        draft.clinicName = u"Samir Dental "_s;
        // The whole text is compared byte for byte, so key order, spacing and the untouched
        // password blanks are all checked at once.
        QCOMPARE(registerBody(draft).toJson(), text);
    }

    void completionBodyInOrder()
    {
        CompletionDraft draft;
        draft.name = u" Lina "_s;
        draft.phone = u"+963944000002"_s;
        draft.clinicName = u" Lina Dental"_s;
        QCOMPARE(completionBody(draft).toJson(),
                 QByteArray(R"({"name":"Lina","phone":"+963944000002","date_of_birth":null,)"
                            R"("gender":"male","clinic_name":"Lina Dental"})"));
        draft.dateOfBirth = QDate(1990, 12, 1);
        QCOMPARE(completionBody(draft).value(u"date_of_birth"_s).toString(), u"1990-12-01"_s);
    }

    void lastBirthDateIsADayBefore_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("last");
        QTest::newRow("midday") << QDateTime(QDate(2026, 3, 10), QTime(12, 0)) << QDate(2026, 3, 9);
        QTest::newRow("just after midnight")
            << QDateTime(QDate(2026, 3, 10), QTime(0, 5)) << QDate(2026, 3, 9);
        // At 23:59 on New Year's Day the answer still steps back one day, across the year
        // boundary, to 31 December 2026.
        QTest::newRow("new year") << QDateTime(QDate(2027, 1, 1), QTime(23, 59))
                                  << QDate(2026, 12, 31);
    }

    void lastBirthDateIsADayBefore()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, last);
        QCOMPARE(lastBirthDate(now), last);
    }

    void newPasswordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << u"This field is required"_s;
        QTest::newRow("seven") << u"1234567"_s << u"Password must be at least 8 characters"_s;
        QTest::newRow("eight") << u"12345678"_s << QString();
        // Eight spaces pass because the length is counted on the raw text, while " 123456" has
        // seven characters and fails.
        QTest::newRow("blanks count, untrimmed") << u"        "_s << QString();
        QTest::newRow("seven with a blank")
            << u" 123456"_s << u"Password must be at least 8 characters"_s;
    }

    void newPasswordRule()
    {
        QFETCH(QString, password);
        QFETCH(QString, error);
        // A pass comes back as an empty optional, which value_or turns into the null string the
        // passing rows expect.
        QCOMPARE(newPassword(password, S(false)).value_or(QString()), error);
    }
};

QTEST_APPLESS_MAIN(TestAccountForms)
#include "tst_account_forms.moc"
