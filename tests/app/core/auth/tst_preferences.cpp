/*
 * Exercises Preferences on a file in a temporary folder. A text written by one instance must read
 * back unchanged from a fresh instance on the same file. Integers are parsed strictly from the
 * stored text, and removing one key keeps the others on disk. The text rows include quotes,
 * commas, semicolons, equals signs and brackets, characters that have a meaning in an INI file.
 */
#include "core/auth/preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPreferences final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void textSurvivesReopening_data();
    void textSurvivesReopening();
    void integerReading_data();
    void integerReading();
    void removeLeavesTheOthers();

private:
    QString file() const { return m_dir.filePath(u"prefs.ini"_s); }
    QTemporaryDir m_dir;
};

void TestPreferences::textSurvivesReopening_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << u"ar"_s;
    QTest::newRow("json object")
        << uR"({"id":1,"name":"Dr. \"A\", B","clinics":[{"id":2,"currencies":["USD","SYP"]}]})"_s;
    QTest::newRow("arabic") << u"طبيب, أسنان; = [x]"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("looks like a list") << u"a,b,c"_s;
}

void TestPreferences::textSurvivesReopening()
{
    QFETCH(QString, value);
    {
        Preferences prefs(file());
        // The inner block destroys this instance before the file is reopened, so the value has to
        // be read back from the file and not from memory.
        prefs.setText(PreferenceKeys::cachedUser, value);
    }
    const Preferences reopened(file());
    QCOMPARE(reopened.text(PreferenceKeys::cachedUser), std::optional<QString>(value));
    // A key that was never written reads as an empty optional. The "empty" row instead stores an
    // empty string and expects it back as a present value.
    QVERIFY(!reopened.text(PreferenceKeys::cachedHealth));
}

void TestPreferences::integerReading_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("number") << u"42"_s << std::optional<qint64>(42);
    // Surrounding blanks are ignored, so " 7 " gives 7.
    QTest::newRow("blanks") << u" 7 "_s << std::optional<qint64>(7);
    QTest::newRow("no number") << u"seven"_s << std::optional<qint64>();
    // A fraction is neither rounded nor cut off: "7.5" gives no value at all.
    QTest::newRow("fraction") << u"7.5"_s << std::optional<qint64>();
}

void TestPreferences::integerReading()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<qint64>, expected);
    Preferences prefs(file());
    prefs.setText(PreferenceKeys::clinicId, stored);
    QCOMPARE(prefs.integer(PreferenceKeys::clinicId), expected);
}

void TestPreferences::removeLeavesTheOthers()
{
    Preferences prefs(file());
    prefs.setText(PreferenceKeys::locale, u"en"_s);
    prefs.setInteger(PreferenceKeys::clinicId, 9);
    prefs.remove(PreferenceKeys::locale);
    QVERIFY(!prefs.contains(PreferenceKeys::locale));
    // A separate instance reads the file, so the 9 that setInteger wrote must still be on disk
    // after the removal.
    QCOMPARE(Preferences(file()).integer(PreferenceKeys::clinicId), std::optional<qint64>(9));
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
