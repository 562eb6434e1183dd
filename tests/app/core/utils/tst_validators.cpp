/*
 * Data-driven Qt tests for the FieldValidators functions. Each *_data slot builds rows of an input
 * and the error expected for it, and the matching slot fetches a row, calls the validator with
 * fixed required and invalid texts, and compares the result. A validator returns an optional
 * error, and value_or(QString()) turns a pass into an empty string, so an empty error column means
 * the value is accepted. The two texts differ, so each row also shows which of the two checks
 * failed.
 */
#include "core/utils/validators.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Passed as the message for a missing value; the tests expect it back unchanged, so it only has to
// differ from invalidText.
const QString requiredText = u"required"_s;
const QString invalidText = u"invalid"_s;
} // namespace

class TestValidators final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void required_data();
    void required();
    void email_data();
    void email();
    void confirmPassword_data();
    void confirmPassword();
    void age_data();
    void age();
};

void TestValidators::required_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");

    // A null string and one of spaces and a tab both count as missing, while a letter with blanks
    // around it passes.
    QTest::newRow("null") << QString() << requiredText;
    QTest::newRow("blanks") << u" \t "_s << requiredText;
    QTest::newRow("text") << u" a "_s << QString();
}

void TestValidators::required()
{
    QFETCH(QString, value);
    QTEST(FieldValidators::required(value, requiredText).value_or(QString()), "error");
}

void TestValidators::email_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("plain") << u"lina@example.com"_s << QString();
    // Blanks around the address are tolerated, so the email check judges the trimmed text.
    QTest::newRow("surrounding blanks") << u"  lina@example.com "_s << QString();
    QTest::newRow("subdomain") << u"a.b@mail.example.co"_s << QString();
    QTest::newRow("empty") << QString() << requiredText;
    QTest::newRow("blanks") << u"   "_s << requiredText;
    // A blank inside the address makes it invalid rather than missing; the last row checks the
    // same for a no-break space.
    QTest::newRow("blank inside") << u"li na@example.com"_s << invalidText;
    // The shape rows reject a domain without a point, a second at sign, an empty part before the
    // at and a trailing point.
    QTest::newRow("no point after the at") << u"lina@example"_s << invalidText;
    QTest::newRow("two at signs") << u"lina@x@example.com"_s << invalidText;
    QTest::newRow("nothing before the at") << u"@example.com"_s << invalidText;
    QTest::newRow("ends with a point") << u"lina@example."_s << invalidText;
    QTest::newRow("no-break space inside") << u"lina\u00A0x@example.com"_s << invalidText;
}

void TestValidators::email()
{
    QFETCH(QString, value);
    QTEST(FieldValidators::email(value, requiredText, invalidText).value_or(QString()), "error");
}

void TestValidators::confirmPassword_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    QTest::newRow("same") << u"secret123"_s << u"secret123"_s << QString();
    // Unlike required, nothing is trimmed here: only an empty confirmation is missing, and the
    // comparison is exact, so a case difference or a trailing blank counts as a mismatch.
    QTest::newRow("empty") << QString() << u"secret123"_s << requiredText;
    QTest::newRow("different") << u"secret124"_s << u"secret123"_s << invalidText;
    QTest::newRow("case differs") << u"Secret123"_s << u"secret123"_s << invalidText;
    // Blanks are characters of a password, not emptiness.
    QTest::newRow("spaces only, not the password") << u"   "_s << u"secret123"_s << invalidText;
    // Three spaces pass when the password is the same three spaces.
    QTest::newRow("spaces only, the password") << u"   "_s << u"   "_s << QString();
    QTest::newRow("trailing blank") << u"secret123 "_s << u"secret123"_s << invalidText;
}

void TestValidators::confirmPassword()
{
    QFETCH(QString, value);
    QFETCH(QString, password);
    QTEST(FieldValidators::confirmPassword(value, password, requiredText, invalidText)
              .value_or(QString()),
          "error");
}

void TestValidators::age_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");

    // 0 and 130 are the accepted ends of the range, and 131 and -1 fall just outside it.
    QTest::newRow("0") << u"0"_s << QString();
    QTest::newRow("130") << u"130"_s << QString();
    QTest::newRow("blanks around") << u" 42 "_s << QString();
    // Arabic-Indic and Eastern Arabic-Indic digits are read as numbers, so their 131 fails on
    // range and not on form; the Arabic decimal separator still makes 12.5 invalid.
    QTest::newRow("Arabic-Indic 130") << u"\u0661\u0663\u0660"_s << QString();
    QTest::newRow("Eastern Arabic-Indic 131") << u"\u06F1\u06F3\u06F1"_s << invalidText;
    QTest::newRow("Arabic-Indic 12.5") << u"\u0661\u0662\u066B\u0665"_s << invalidText;
    QTest::newRow("131") << u"131"_s << invalidText;
    QTest::newRow("-1") << u"-1"_s << invalidText;
    QTest::newRow("12.5") << u"12.5"_s << invalidText;
    QTest::newRow("word") << u"ten"_s << invalidText;
    // Twenty digits exceed the 64-bit integer range, and the row expects the invalid text rather
    // than a wrapped value.
    QTest::newRow("huge") << u"99999999999999999999"_s << invalidText;
    QTest::newRow("empty") << QString() << requiredText;
    QTest::newRow("blank") << u"  "_s << requiredText;
}

void TestValidators::age()
{
    QFETCH(QString, value);
    QTEST(FieldValidators::age(value, requiredText, invalidText).value_or(QString()), "error");
}

QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
