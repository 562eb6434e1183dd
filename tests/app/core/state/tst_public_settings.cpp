/*
 * Checks the public settings object against a scripted server. Each test builds a SettingsRig,
 * which answers the settings lookup and prepares the client, then runs load() to completion before
 * reading the result. The first test expects unknown keys to be dropped both from values() and
 * from the text that save() stores in preferences. The version tests compare the program version
 * set through ProgramVersion with the server's required version, both online and from a seeded
 * cache offline. The service test fixes which JSON forms of a flag count as on.
 */
#include "core/state/public_settings.h"

#include "core/auth/preferences.h"
#include "core/offline/api_cache.h"
#include "program_version.h"
#include "session_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The settings over a client that the bootstrap has prepared, answering `settings`.
struct SettingsRig
{
    // With connected false the fixture starts without a connection, so the settings can only come
    // from what the cache holds.
    explicit SettingsRig(const QJsonObject &settings, bool connected = true)
        : fx(connected)
        , preferences(fx.preferencesFile())
        , publicSettings(fx.api.get(), &preferences)
    {
        // The route is registered before prepareClient(), so it is in place before the client is
        // first used.
        fx.server.on("GET", u"/lookups/settings"_s, ScriptedReply::json(200, settings));
        fx.prepareClient();
    }

    // Runs the event loop until the load task ends and returns what it reported; every test here
    // asserts true.
    bool load() { return QCoro::waitFor(publicSettings.load()); }

    // Members are built in declaration order: preferences reads fx.preferencesFile() and
    // publicSettings takes fx.api and &preferences, so fx must stay first and preferences before
    // publicSettings.
    ClientFixture fx;
    Preferences preferences;
    PublicSettings publicSettings;
};

} // namespace

class TestPublicSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyKnownSettingsAreKept();
    void needsUpdate_data();
    void needsUpdate();
    void serviceOn_data();
    void serviceOn();
};

void TestPublicSettings::onlyKnownSettingsAreKept()
{
    // The padding is 100000 characters and the contact value is 5000, so stored text under 200
    // characters shows that neither was written out, not merely hidden from values().
    SettingsRig rig(QJsonObject{{u"app_version"_s, u"1.0.0"_s},
                                {u"support_phone"_s, u"+963 11 000"_s},
                                {u"padding"_s, QString(100000, u'x')},
                                {u"admin_contact_phone"_s, QString(5000, u'9')}});
    QVERIFY(rig.load());
    // Writes the kept settings to the cached settings preference that the final check measures.
    rig.publicSettings.save();
    const QJsonObject settings = rig.publicSettings.values();
    QVERIFY(settings.contains(u"support_phone"_s));
    QVERIFY(!settings.contains(u"padding"_s));
    QVERIFY(!settings.contains(u"admin_contact_phone"_s));
    QVERIFY(rig.fx.preferences().text(PreferenceKeys::cachedSettings).value_or(QString()).size()
            < 200);
}

void TestPublicSettings::needsUpdate_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QJsonValue>("required");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("expected");

    // The same older program gives opposite answers online and offline: the offline row expects no
    // update even though the cache holds the newer requirement.
    QTest::newRow("older, online") << u"2.0.9"_s << QJsonValue(u"2.1"_s) << true << true;
    QTest::newRow("older, offline") << u"2.0.9"_s << QJsonValue(u"2.1"_s) << false << false;
    // 2.1.0 and 2.1 count as equal, so a missing part reads as zero.
    QTest::newRow("equal with trailing zero")
        << u"2.1.0"_s << QJsonValue(u"2.1"_s) << true << false;
    // Parts compare as numbers: 9 < 10, so 1.0.9 is older than 1.0.10, although the text "9" sorts
    // after "10".
    QTest::newRow("numbers, not text") << u"1.0.9"_s << QJsonValue(u"1.0.10"_s) << true << true;
    // The spaces around the required version are ignored, and 10 > 9 in the last part.
    QTest::newRow("newer") << u"1.0.10"_s << QJsonValue(u" 1.0.9 "_s) << true << false;
    // The letters and marks around the digits do not count: v1.2-beta equals 1.2.
    QTest::newRow("marks around numbers")
        << u"v1.2-beta"_s << QJsonValue(u"1.2"_s) << true << false;
    // 99999999999999999999999 (23 digits) is less than 100000000000000000000000 (24 digits). Both
    // exceed the 64-bit range of about 1.8e19, so the comparison cannot depend on parsing into a
    // 64-bit integer.
    QTest::newRow("digit runs beyond 64 bits")
        << u"1.99999999999999999999999"_s << QJsonValue(u"1.100000000000000000000000"_s) << true
        << true;
    // 007 and 7 are the same number.
    QTest::newRow("leading zeros") << u"1.007"_s << QJsonValue(u"1.7"_s) << true << false;
    // A bare JSON number 2 is read as version 2, which is newer than 1.0.0.
    QTest::newRow("number in settings") << u"1.0.0"_s << QJsonValue(2) << true << true;
    // A blank requirement asks for no update.
    QTest::newRow("nothing required") << u"1.0.0"_s << QJsonValue(u"  "_s) << true << false;
}

void TestPublicSettings::needsUpdate()
{
    QFETCH(QString, program);
    QFETCH(QJsonValue, required);
    QFETCH(bool, online);
    QFETCH(bool, expected);

    // Kept alive for the whole test; the appVersion() check shows that readAppVersion() reports
    // this text.
    const ProgramVersion version(program);
    const QJsonObject settings{{u"app_version"_s, required}};
    SettingsRig rig(settings, online);
    // What an earlier online run left, for the offline start.
    rig.fx.seedCache(ApiCache::key(u"/lookups/settings", {}, std::nullopt), settings);
    // Read before load(), so needsUpdate() compares the program version with what load() brings.
    rig.publicSettings.readAppVersion();
    QVERIFY(rig.load());
    QCOMPARE(rig.publicSettings.appVersion(), program);
    // The values are the same in both rows, so offline the cache seeded above supplies them.
    QCOMPARE(rig.publicSettings.values().value(u"app_version"_s), required);
    QCOMPARE(rig.publicSettings.needsUpdate(), expected);
}

void TestPublicSettings::serviceOn_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<bool>("expected");
    // A flag absent from the settings counts as on.
    QTest::newRow("missing") << QJsonObject{{u"ads_enabled"_s, false}} << true;
    QTest::newRow("true") << QJsonObject{{u"ai_enabled"_s, true}} << true;
    QTest::newRow("1") << QJsonObject{{u"ai_enabled"_s, 1}} << true;
    QTest::newRow("\"1\"") << QJsonObject{{u"ai_enabled"_s, u"1"_s}} << true;
    QTest::newRow("false") << QJsonObject{{u"ai_enabled"_s, false}} << false;
    QTest::newRow("0") << QJsonObject{{u"ai_enabled"_s, 0}} << false;
    QTest::newRow("\"0\"") << QJsonObject{{u"ai_enabled"_s, u"0"_s}} << false;
    // Null, false, 0 and "0" count as off.
    QTest::newRow("null") << QJsonObject{{u"ai_enabled"_s, QJsonValue::Null}} << false;
    // Only the text "1" counts as on. The word "true" as text counts as off.
    QTest::newRow("\"true\"") << QJsonObject{{u"ai_enabled"_s, u"true"_s}} << false;
}

void TestPublicSettings::serviceOn()
{
    QFETCH(QJsonObject, settings);
    QFETCH(bool, expected);
    SettingsRig rig(settings);
    QVERIFY(rig.load());
    QCOMPARE(rig.publicSettings.serviceOn(u"ai_enabled"), expected);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPublicSettings)
#include "tst_public_settings.moc"
