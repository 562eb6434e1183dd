// The home dashboard's widget-free rules: the feed switches, the feed's lists, the greeting, the
// figures, the bookkeeping of the two loads, and the feed sections' rules (ad taps, paging,
// rates and their change).

#include "core/l10n/app_strings.h"
#include "features/home/home_feed_rules.h"
#include "features/home/home_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven Qt tests cover the home dashboard's rules without building any widget. Two helpers
// turn JSON text into the inputs the rules receive. json wraps a fragment in an object and reads
// it back, so values arrive as parsed replies give them, and failure builds a server-style error.
// The HomeRules tests cover switch parsing, list filtering, the greeting, figures and LoadState,
// which the tests drive with begin and then finish. The HomeFeedRules tests cover the ad click
// path and link, carousel paging, rate rows, rate text and the change display.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Parses a fragment as the value of a one-member object, so "1.0" becomes {"v":1.0} and comes back
// as a double. Text that fails to parse gives an empty object, so the value read is Undefined.
QJsonValue json(const char *text)
{
    // A member of a parsed object, so numbers fold as the server's replies do.
    const QByteArray doc = QByteArray("{\"v\":") + text + "}";
    return QJsonDocument::fromJson(doc).object().value(u"v");
}

ApiException failure(const QString &message)
{
    // Every failure here carries status 500, and the tests check only its message or code.
    return ApiException(message, 500);
}

} // namespace

class TestHomeRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flag_data();
    void flag();
    void mapsKeepOnlyObjects();
    void greeting_data();
    void greeting();
    void figure();
    void loadBookkeeping_data();
    void loadBookkeeping();
    void silentLoadKeepsFiguresWithoutSpinner();

    void adClickPath_data();
    void adClickPath();
    void adLink_data();
    void adLink();
    void nextPage_data();
    void nextPage();
    void rateRows();
    void rateText_data();
    void rateText();
    void changeLook_data();
    void changeLook();
};

// An absent value falls back to sessionDefault, and so does null. Only boolean true, the number 1
// (also written 1.0) and the text "1" turn a switch on. Text "true", text "0", the numbers 0 and
// 2, and objects turn it off whatever the default.
void TestHomeRules::flag_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sessionDefault");
    QTest::addColumn<bool>("on");
    QTest::newRow("absent, settings on") << QString() << true << true;
    QTest::newRow("absent, settings off") << QString() << false << false;
    QTest::newRow("null, settings off") << u"null"_s << false << false;
    QTest::newRow("true") << u"true"_s << false << true;
    QTest::newRow("false") << u"false"_s << true << false;
    QTest::newRow("number 1") << u"1"_s << false << true;
    QTest::newRow("number 1.0") << u"1.0"_s << false << true;
    QTest::newRow("number 0") << u"0"_s << true << false;
    QTest::newRow("number 2") << u"2"_s << true << false;
    QTest::newRow("text 1") << u"\"1\""_s << false << true;
    QTest::newRow("text true") << u"\"true\""_s << true << false;
    QTest::newRow("text 0") << u"\"0\""_s << true << false;
    QTest::newRow("object") << u"{}"_s << true << false;
}

void TestHomeRules::flag()
{
    QFETCH(QString, value);
    QFETCH(bool, sessionDefault);
    QFETCH(bool, on);
    // A null QString marks the absent case and becomes Undefined, which differs from the JSON
    // literal in the "null" row.
    const QJsonValue feedValue = value.isNull() ? QJsonValue(QJsonValue::Undefined)
                                                : json(value.toUtf8().constData());
    QCOMPARE(HomeRules::flag(feedValue, sessionDefault), on);
}

// Of the six array entries only the two objects survive, in their original order. A lone object,
// null or Undefined gives an empty list rather than being wrapped.
void TestHomeRules::mapsKeepOnlyObjects()
{
    const QJsonValue loose = json(R"([{"a":1}, 3, "x", null, [1], {"b":2}])");
    const QList<QJsonObject> objects = HomeRules::maps(loose);
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects[0].value(u"a").toInt(), 1);
    QCOMPARE(objects[1].value(u"b").toInt(), 2);
    QVERIFY(HomeRules::maps(json(R"({"a":1})")).isEmpty());
    QVERIFY(HomeRules::maps(json("null")).isEmpty());
    QVERIFY(HomeRules::maps(QJsonValue(QJsonValue::Undefined)).isEmpty());
}

// Only the first whitespace-separated word of the trimmed name is used. An empty or blank name
// gives the localized home title instead of a greeting.
void TestHomeRules::greeting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one word") << u"Rana"_s << false << u"Welcome Rana"_s;
    QTest::newRow("spaces and tabs") << u"   Sami \t  Al   Khatib "_s << false << u"Welcome Sami"_s;
    QTest::newRow("arabic") << u"  سامر   الخطيب"_s << true << u"مرحباً سامر"_s;
    QTest::newRow("empty") << u""_s << false << u"Home"_s;
    QTest::newRow("blank") << u"  \n "_s << true << u"الرئيسية"_s;
}

void TestHomeRules::greeting()
{
    QFETCH(QString, name);
    QFETCH(bool, arabic);
    QFETCH(QString, expected);
    QCOMPARE(HomeRules::greeting(S(arabic), name), expected);
}

// A total is read as group then key. A number or numeric text gives its digits, while null, a
// group that is not an object, or no figures at all (nullopt) give "0".
void TestHomeRules::figure()
{
    const QJsonObject figures
        = json(
              R"({"patients":{"total":42,"new":null},"treatments":{"total":"17"},"appointments":5})")
              .toObject();
    QCOMPARE(HomeRules::figure(figures, "patients"_L1, "total"_L1), u"42"_s);
    QCOMPARE(HomeRules::figure(figures, "patients"_L1, "new"_L1), u"0"_s);
    QCOMPARE(HomeRules::figure(figures, "treatments"_L1, "total"_L1), u"17"_s);
    // Not an object: nothing to read a total from.
    QCOMPARE(HomeRules::figure(figures, "appointments"_L1, "total"_L1), u"0"_s);
    QCOMPARE(HomeRules::figure(std::nullopt, "patients"_L1, "total"_L1), u"0"_s);
}

// What one load leaves behind, from a page that held figures and feed or nothing before.
void TestHomeRules::loadBookkeeping_data()
{
    // The columns script each reply and state what the page holds afterwards. "list" makes
    // analytics answer an array instead of an object.
    QTest::addColumn<bool>("heldBefore");
    QTest::addColumn<QString>("analytics"); // "ok", "fail" or "list"
    QTest::addColumn<QString>("home");      // "ok" or "fail"
    QTest::addColumn<QString>("figures");   // patients.total held after, or "-" for none
    QTest::addColumn<QString>("feed");      // the feed's marker held after, or "-"
    QTest::addColumn<QString>("error");     // the error's message, or "-"
    QTest::addColumn<QString>("flash");     // the flash's message, or "-"

    // On a first load, a failed or malformed analytics reply becomes the page error, and nothing
    // is flashed, even when the feed also failed. If only the feed fails, its message is flashed.
    // Once figures were held, no page error appears: the failed part keeps its old value and the
    // analytics failure is flashed before the feed's.
    QTest::newRow("both answer") << false << u"ok"_s << u"ok"_s << u"9"_s << u"new"_s << u"-"_s
                                 << u"-"_s;
    QTest::newRow("first: analytics fails")
        << false << u"fail"_s << u"ok"_s << u"-"_s << u"new"_s << u"analytics down"_s << u"-"_s;
    QTest::newRow("first: feed fails")
        << false << u"ok"_s << u"fail"_s << u"9"_s << u"-"_s << u"-"_s << u"feed down"_s;
    QTest::newRow("first: both fail")
        << false << u"fail"_s << u"fail"_s << u"-"_s << u"-"_s << u"analytics down"_s << u"-"_s;
    QTest::newRow("first: figures not an object")
        << false << u"list"_s << u"ok"_s << u"-"_s << u"new"_s << u"format"_s << u"-"_s;
    QTest::newRow("held: analytics fails")
        << true << u"fail"_s << u"ok"_s << u"1"_s << u"new"_s << u"-"_s << u"analytics down"_s;
    QTest::newRow("held: feed fails")
        << true << u"ok"_s << u"fail"_s << u"9"_s << u"old"_s << u"-"_s << u"feed down"_s;
    QTest::newRow("held: both fail, analytics first")
        << true << u"fail"_s << u"fail"_s << u"1"_s << u"old"_s << u"-"_s << u"analytics down"_s;
}

void TestHomeRules::loadBookkeeping()
{
    QFETCH(bool, heldBefore);
    QFETCH(QString, analytics);
    QFETCH(QString, home);
    QFETCH(QString, figures);
    QFETCH(QString, feed);
    QFETCH(QString, error);
    QFETCH(QString, flash);

    // Seeding figures and feed with loading false mimics an earlier finished load. begin(false) is
    // a non-silent load, so the spinner shows either way.
    HomeRules::LoadState state;
    if (heldBefore) {
        state.figures = json(R"({"patients":{"total":1}})").toObject();
        state.feed = QJsonObject{{u"marker"_s, u"old"_s}};
        state.loading = false;
    }
    state.begin(false);
    QVERIFY(state.loading);

    HomeRules::Reply analyticsReply;
    if (analytics == u"ok")
        analyticsReply.value = json(R"({"patients":{"total":9}})");
    else if (analytics == u"list")
        analyticsReply.value = json("[1,2]");
    else
        analyticsReply.failure = failure(u"analytics down"_s);
    HomeRules::Reply homeReply;
    if (home == u"ok")
        homeReply.value = QJsonObject{{u"marker"_s, u"new"_s}};
    else
        homeReply.failure = failure(u"feed down"_s);

    // finish returns the failure to flash and keeps the page error in state.error, so the two are
    // compared separately.
    const std::optional<ApiException> raised = state.finish(analyticsReply, homeReply);
    QVERIFY(!state.loading);
    QCOMPARE(state.figures ? HomeRules::figure(state.figures, "patients"_L1, "total"_L1) : u"-"_s,
             figures);
    QCOMPARE(state.feed ? state.feed->value(u"marker").toString() : u"-"_s, feed);
    const auto text = [](const std::optional<ApiException> &e) {
        if (!e)
            return u"-"_s;
        // A format failure is matched by its code rather than its message text; any other failure
        // is matched by message.
        return e->code() == ApiText::formatCode ? u"format"_s : e->message();
    };
    QCOMPARE(text(state.error), error);
    QCOMPARE(text(raised), flash);
}

// A silent begin leaves loading off only once figures are held. The first silent load still shows
// the spinner, and a later non-silent load turns it on again.
void TestHomeRules::silentLoadKeepsFiguresWithoutSpinner()
{
    HomeRules::LoadState state;
    state.begin(true);
    QVERIFY2(state.loading, "nothing held yet: even a silent load shows the spinner");
    // Each braced Reply gives a value and then no failure, so both parts succeed and the state
    // holds figures for the next begin.
    state.finish({json(R"({"patients":{"total":3}})"), std::nullopt}, {QJsonObject{}, std::nullopt});
    state.begin(true);
    QVERIFY(!state.loading);
    state.begin(false);
    QVERIFY(state.loading);
}

// A path is built only from an id that is a whole JSON number, 7.0 included. Fractions, text (even
// numeric text), null and a missing id give none, so no text reaches the path.
void TestHomeRules::adClickPath_data()
{
    QTest::addColumn<QString>("ad");
    QTest::addColumn<QString>("path");
    QTest::newRow("integer") << uR"({"id":7})"_s << u"/ads/7/click"_s;
    QTest::newRow("written 7.0") << uR"({"id":7.0})"_s << u"/ads/7/click"_s;
    QTest::newRow("fraction") << uR"({"id":7.5})"_s << QString();
    QTest::newRow("text") << uR"({"id":"7"})"_s << QString();
    QTest::newRow("path in text") << uR"({"id":"../users/1"})"_s << QString();
    QTest::newRow("null") << uR"({"id":null})"_s << QString();
    QTest::newRow("missing") << u"{}"_s << QString();
}

void TestHomeRules::adClickPath()
{
    QFETCH(QString, ad);
    QFETCH(QString, path);
    const auto got = HomeFeedRules::adClickPath(QJsonDocument::fromJson(ad.toUtf8()).object());
    // No path is compared as a null QString, which is how the data rows spell "none".
    QCOMPARE(got.value_or(QString()), path);
}

// Only http and https links with a host open, trimmed and with the scheme lower-cased. Any other
// scheme, a link without a scheme or host, a non-string and a missing key give nothing.
void TestHomeRules::adLink_data()
{
    QTest::addColumn<QJsonValue>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << QJsonValue(u"https://example.org/offer?a=1"_s)
                           << u"https://example.org/offer?a=1"_s;
    QTest::newRow("http, spaces around")
        << QJsonValue(u"  http://example.org/x "_s) << u"http://example.org/x"_s;
    QTest::newRow("upper-case scheme")
        << QJsonValue(u"HTTPS://example.org"_s) << u"https://example.org"_s;
    QTest::newRow("file") << QJsonValue(u"file:///etc/passwd"_s) << QString();
    QTest::newRow("custom scheme") << QJsonValue(u"myapp://open"_s) << QString();
    QTest::newRow("javascript") << QJsonValue(u"javascript:alert(1)"_s) << QString();
    QTest::newRow("bare host") << QJsonValue(u"example.org"_s) << QString();
    QTest::newRow("no host") << QJsonValue(u"https://"_s) << QString();
    QTest::newRow("not text") << QJsonValue(5) << QString();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
}

void TestHomeRules::adLink()
{
    QFETCH(QJsonValue, link);
    QFETCH(QString, opened);
    QJsonObject ad;
    // Undefined means the key is absent, so it is left out of the ad rather than stored.
    if (!link.isUndefined())
        ad.insert(u"link_url"_s, link);
    const auto got = HomeFeedRules::adLink(ad);
    QCOMPARE(got ? got->toString() : QString(), opened);
}

void TestHomeRules::nextPage_data()
{
    QTest::addColumn<std::optional<double>>("position");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("target");
    QTest::newRow("first to second") << std::optional<double>(0.0) << 0 << 3 << 1;
    QTest::newRow("last wraps to first") << std::optional<double>(2.0) << 2 << 3 << 0;
    QTest::newRow("mid-animation rounds") << std::optional<double>(1.6) << 1 << 3 << 0;
    QTest::newRow("mid-animation rounds down") << std::optional<double>(0.4) << 1 << 3 << 1;
    QTest::newRow("no pager yet: the index") << std::optional<double>() << 1 << 2 << 0;
}

void TestHomeRules::nextPage()
{
    QFETCH(std::optional<double>, position);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, target);
    QCOMPARE(HomeFeedRules::nextPage(position, index, count), target);
}

// Non-object entries are dropped, but objects with missing fields stay, so four entries give three
// rows. The name prefers name_ar, then code, else empty, and missing numbers read as 0. A
// currencies value that is not an array gives no rows.
void TestHomeRules::rateRows()
{
    const QJsonObject rates = QJsonDocument::fromJson(R"({"currencies":[
        {"name_ar":"دولار","code":"USD","buy":14750.6,"sell":14900,"change":-3},
        "not a currency",
        {"code":"EUR","buy":"16000","change":1.5},
        {"sell":2}
    ]})")
                                  .object();
    const QList<HomeFeedRules::RateRow> rows = HomeFeedRules::rateRows(rates);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].name, u"دولار"_s);
    QCOMPARE(rows[0].buy, 14750.6);
    QCOMPARE(rows[0].change, -3.0);
    QCOMPARE(rows[1].name, u"EUR"_s);
    QCOMPARE(rows[1].buy, 16000.0); // numeric text reads as its number
    QCOMPARE(rows[1].sell, 0.0);
    QCOMPARE(rows[2].name, QString());
    QVERIFY(HomeFeedRules::rateRows(QJsonObject{{u"currencies"_s, 3}}).isEmpty());
}

// Rates are rounded to a whole number and grouped in threes with commas. A value that rounds to
// zero, such as -0.4, prints as 0 without a sign.
void TestHomeRules::rateText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounded up, grouped") << 14750.6 << u"14,751"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("three digits") << 999.0 << u"999"_s;
    QTest::newRow("four digits") << 1000.0 << u"1,000"_s;
    QTest::newRow("seven digits") << 1234567.0 << u"1,234,567"_s;
    QTest::newRow("negative") << -1234.4 << u"-1,234"_s;
    QTest::newRow("small negative is zero") << -0.4 << u"0"_s;
}

void TestHomeRules::rateText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(HomeFeedRules::rateText(value), text);
}

// A positive change gets a leading plus and Up, a negative one keeps its minus and Down, and zero
// is Flat with no sign. Trailing zeros are dropped (20.0 prints "+20"), and large values stay in
// plain digits.
void TestHomeRules::changeLook_data()
{
    using Tone = HomeFeedRules::ChangeLook::Tone;
    QTest::addColumn<double>("change");
    QTest::addColumn<QString>("text");
    // The tone column holds the enum as an int, so the data table needs no metatype for Tone.
    QTest::addColumn<int>("tone");
    QTest::newRow("up") << 2.5 << u"+2.5"_s << int(Tone::Up);
    QTest::newRow("up whole") << 20.0 << u"+20"_s << int(Tone::Up);
    QTest::newRow("down") << -3.0 << u"-3"_s << int(Tone::Down);
    QTest::newRow("down fraction") << -0.25 << u"-0.25"_s << int(Tone::Down);
    QTest::newRow("flat") << 0.0 << u"0"_s << int(Tone::Flat);
    QTest::newRow("large, no exponent") << 1500000.0 << u"+1500000"_s << int(Tone::Up);
}

void TestHomeRules::changeLook()
{
    QFETCH(double, change);
    QFETCH(QString, text);
    QFETCH(int, tone);
    const HomeFeedRules::ChangeLook look = HomeFeedRules::changeLook(change);
    QCOMPARE(look.text, text);
    QCOMPARE(int(look.tone), tone);
}

// Runs without a GUI application, since no widget is built.
QTEST_GUILESS_MAIN(TestHomeRules)
#include "tst_home_rules.moc"
