/*
 * Checks the text tables behind S in both languages, with S(false) for English and S(true) for
 * Arabic, as isAr confirms. Both tables must list the same keys in the same order, and every text
 * must be filled in and in the right script. Known keys must give the expected texts, unknown keys
 * come back unchanged, and exactly one text may hold a placeholder.
 */
#include "core/l10n/app_strings.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppStrings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothLanguagesHoldTheSameKeys();
    void everyTextIsWritten();
    void texts_data();
    void texts();
    void missingKeyShowsTheKey_data();
    void missingKeyShowsTheKey();
    void onlyOnePlaceholder();
};

void TestAppStrings::bothLanguagesHoldTheSameKeys()
{
    const QList<QStringView> english = S::keys(false);
    const QList<QStringView> arabic = S::keys(true);
    // Comparing the lists directly requires the same order as well as the same keys.
    QCOMPARE(arabic, english);
    // With an empty key list, every loop in this class would pass with nothing checked. The floor
    // of 200 keys rules that out.
    QVERIFY(english.size() > 200);

    QSet<QStringView> seen;
    // A key is lowerCamelCase starting with a lowercase letter, or status_ followed by lowercase
    // letters, such as status_rescheduled. "Login" fails this shape.
    static const QRegularExpression keyShape(u"^([a-z][A-Za-z0-9]*|status_[a-z]+)$"_s);
    for (const QStringView key : english) {
        QVERIFY2(!seen.contains(key), qPrintable(key.toString()));
        seen.insert(key);
        QVERIFY2(keyShape.match(key).hasMatch(), qPrintable(key.toString()));
    }
}

void TestAppStrings::everyTextIsWritten()
{
    // U+0621 to U+064A is the span of basic Arabic letters. Diacritics and Arabic-Indic digits lie
    // outside it.
    static const QRegularExpression arabicLetter(u"[\\x{0621}-\\x{064A}]"_s);
    const S english(false);
    const S arabic(true);
    for (const QStringView key : S::keys(false)) {
        QVERIFY2(!english(key).trimmed().isEmpty(), qPrintable(key.toString()));
        // A text copied into the wrong table shows up as Arabic without a single Arabic letter.
        if (key != u"poweredBy")
            QVERIFY2(arabicLetter.match(arabic(key)).hasMatch(), qPrintable(key.toString()));
        QVERIFY2(!arabicLetter.match(english(key)).hasMatch(), qPrintable(key.toString()));
    }
}

void TestAppStrings::texts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("arabic");

    QTest::newRow("first") << u"login"_s << u"Sign in"_s << u"تسجيل الدخول"_s;
    QTest::newRow("question mark")
        << u"forgot"_s << u"Forgot password?"_s << u"نسيت كلمة المرور؟"_s;
    // poweredBy has the same text in both languages, which is why the Arabic-letter check skips
    // it.
    QTest::newRow("same in both") << u"poweredBy"_s << u"Powered by"_s << u"Powered by"_s;
    QTest::newRow("two sentences") << u"completeProfileHint"_s
                                   << u"Add your phone and clinic name to finish setup. Date of "
                                      "birth is optional."_s
                                   << u"أدخل هاتفك واسم العيادة لإكمال الحساب. تاريخ الميلاد "
                                      "اختياري."_s;
    QTest::newRow("status") << u"status_rescheduled"_s << u"Rescheduled"_s << u"مُعاد جدولته"_s;
    QTest::newRow("dash") << u"offlineBanner"_s
                          << u"You are offline. You can browse only — adding and editing need "
                             "internet."_s
                          << u"لا يوجد اتصال. يمكنك التصفح فقط دون إضافة أو تعديل."_s;
    QTest::newRow("currency") << u"sypSection"_s << u"SYP account"_s << u"حساب الليرة السورية"_s;
    QTest::newRow("last") << u"updateHint"_s
                          << u"This version is no longer supported. Please update the app to "
                             "continue."_s
                          << u"هذا الإصدار لم يعد مدعوماً. حدّث التطبيق للمتابعة."_s;
}

void TestAppStrings::texts()
{
    QFETCH(QString, key);
    QTEST(S(false)(key), "english");
    QTEST(S(true)(key), "arabic");
    QVERIFY(S(true).isAr());
    QVERIFY(!S(false).isAr());
}

void TestAppStrings::missingKeyShowsTheKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("unknown key") << u"noSuchKey"_s;
    // status_completed fits the key shape but has no entry, so even a well-formed key without a
    // text falls back to the key itself.
    QTest::newRow("status without a label") << u"status_completed"_s;
    // Lookup is case-sensitive: "Login" does not find "login".
    QTest::newRow("wrong case") << u"Login"_s;
    QTest::newRow("empty") << QString();
}

void TestAppStrings::missingKeyShowsTheKey()
{
    QFETCH(QString, key);
    QCOMPARE(S(true)(key), key);
    QCOMPARE(S(false)(key), key);
}

void TestAppStrings::onlyOnePlaceholder()
{
    for (const bool isAr : {false, true}) {
        const S strings(isAr);
        for (const QStringView key : S::keys(isAr)) {
            // Any '{' counts as a placeholder, so a literal brace in any other text would fail
            // here.
            const bool hasPlaceholder = strings(key).contains(u'{');
            QCOMPARE(hasPlaceholder, key == u"patientUnpaidInvoicesNote");
        }
        // The one allowed placeholder must be {amount}, appearing exactly once, in both languages.
        QCOMPARE(strings(u"patientUnpaidInvoicesNote").count(u"{amount}"), 1);
    }
}

QTEST_GUILESS_MAIN(TestAppStrings)
#include "tst_app_strings.moc"
