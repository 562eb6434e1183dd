// The canal catalog of each tooth and the stored canal text: the current form and the two
// older ones, the merge with the catalog, writing, the summary and the extra codes.

#include "features/treatments/canal_catalog.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each _data slot feeds rows to the slot of the same name; decodeKeysByCodeOrName and roundTrip
// take no rows.
class TestCanalCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forTooth_data();
    void forTooth();
    void decodeEntries_data();
    void decodeEntries();
    void decodeKeysByCodeOrName();
    void entriesForTooth_data();
    void entriesForTooth();
    void encode_data();
    void encode();
    void roundTrip();
    void format_data();
    void format();
    void nextExtraCode_data();
    void nextExtraCode();
};

namespace {

// Entries as "code/name/length" joined by ";", catalog ones marked with a leading "*".
QString brief(const QList<CanalEntry> &entries)
{
    // Absent parts stay empty, so "C//12.5" is code C with no name, and an empty list gives an
    // empty string, which the rows use for no entries.
    QStringList parts;
    for (const CanalEntry &e : entries)
        parts.append((e.isCatalog ? u"*"_s : QString()) + e.code + u'/' + e.name + u'/' + e.length);
    return parts.join(u';');
}

// Codes in order, separated by spaces, so a catalog can be compared with a short string.
QString codes(const QList<CanalUnit> &units)
{
    QStringList out;
    for (const CanalUnit &u : units)
        out.append(u.code);
    return out.join(u' ');
}

} // namespace

void TestCanalCatalog::forTooth_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("codes");
    const QString premolar = u"B P"_s, upperMolar = u"MB1 DB MB2 P"_s,
                  lowerMolar = u"MB ML DB DL MM"_s;
    // addRow formats the tag, giving rows such as "table 14".
    for (int n : {14, 15, 24, 25})
        QTest::addRow("table %d", n) << n << premolar;
    for (int n : {16, 17, 26, 27})
        QTest::addRow("table %d", n) << n << upperMolar;
    for (int n : {36, 37, 46, 47})
        QTest::addRow("table %d", n) << n << lowerMolar;
    // Incisors, canines, lower premolars and a number that is no tooth all get the single code C.
    QTest::newRow("11 incisor") << 11 << u"C"_s;
    QTest::newRow("23 canine") << 23 << u"C"_s;
    QTest::newRow("34 lower premolar") << 34 << u"C"_s;
    QTest::newRow("45 lower premolar") << 45 << u"C"_s;
    // Third molars and primary molars take the molar list of their arch, while a primary canine
    // takes C.
    QTest::newRow("18 upper third molar") << 18 << upperMolar;
    QTest::newRow("28 upper third molar") << 28 << upperMolar;
    QTest::newRow("38 lower third molar") << 38 << lowerMolar;
    QTest::newRow("53 primary canine") << 53 << u"C"_s;
    QTest::newRow("64 primary upper molar") << 64 << upperMolar;
    QTest::newRow("74 primary lower molar") << 74 << lowerMolar;
    QTest::newRow("85 primary lower molar") << 85 << lowerMolar;
    QTest::newRow("0 not a tooth") << 0 << u"C"_s;
}

void TestCanalCatalog::forTooth()
{
    QFETCH(int, number);
    QFETCH(QString, codes);
    // The leading :: reaches the file-scope helper, because the fetched local named codes hides
    // it.
    QCOMPARE(::codes(CanalCatalog::forTooth(number)), codes);
}

void TestCanalCatalog::decodeEntries_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("entries");
    QTest::newRow("absent") << QString() << QString();
    QTest::newRow("blanks") << u"   "_s << QString();
    // An empty but valid array yields nothing, and the older formats are not tried on it.
    QTest::newRow("empty array: older rules not tried") << u"[]"_s << QString();
    // Items that are not objects, or have neither a usable code nor a name, are skipped.
    QTest::newRow("array of nothing usable") << u"[1, \"x\", {}, {\"code\": null}]"_s << QString();
    // The older bare-length form becomes a single C canal with the trimmed length.
    QTest::newRow("older A: a bare length") << u" 12.5 "_s << u"C//12.5"_s;
    // Pairs split on "|" and ":"; "junk" has no colon and ":4" has no code, so both are dropped,
    // and " 20.5 " is trimmed.
    QTest::newRow("older B: pairs") << u"MB:21|ML: 20.5 |junk| :4"_s << u"MB//21;ML//20.5"_s;
    QTest::newRow("broken JSON makes up no canal") << u"[21"_s << QString();
    QTest::newRow("a bare text that is no length makes up no canal")
        << u"not json at all"_s << QString();
    // A hundred thousand open brackets must still yield no entries.
    QTest::newRow("a deep bracket makes up no canal") << QString(100000, u'[') << QString();
    // A comma decimal mark is accepted and kept as written.
    QTest::newRow("older A: a comma length") << u"12,5"_s << u"C//12,5"_s;
    QTest::newRow("current form") << u"[{\"code\":\"MB\",\"name\":\"Mesial\",\"length\":\"21\"}]"_s
                                  << u"MB/Mesial/21"_s;
    // A numeric JSON length is turned into text, and every field is trimmed.
    QTest::newRow("numbers become text, all trimmed")
        << u"[{\"code\":\" X1 \",\"name\":\" Extra \",\"length\":21.5}]"_s << u"X1/Extra/21.5"_s;
    QTest::newRow("no name: the code stands in")
        << u"[{\"code\":\"MB\",\"length\":\"21\"}]"_s << u"MB/MB/21"_s;
    QTest::newRow("null name: the code stands in")
        << u"[{\"code\":\"P\",\"name\":null}]"_s << u"P/P/"_s;
    // With no code, the name is kept and the code stays empty.
    QTest::newRow("name only") << u"[{\"name\":\"Lateral\"}]"_s << u"/Lateral/"_s;
}

void TestCanalCatalog::decodeEntries()
{
    QFETCH(QString, value);
    QFETCH(QString, entries);
    const QList<CanalEntry> decoded = CanalCatalog::decodeEntries(value);
    QCOMPARE(brief(decoded), entries);
    // Decoded entries are never catalog rows and never carry a default name.
    for (const CanalEntry &e : decoded)
        QVERIFY(!e.isCatalog && e.defaultName.isEmpty());
}

void TestCanalCatalog::decodeKeysByCodeOrName()
{
    // decode keys each entry by its code, or by its name when the code is empty, and leaves out
    // entries whose length is empty, such as DB here.
    const QMap<QString, QString> lengths = CanalCatalog::decode(
        u"[{\"code\":\"MB\",\"name\":\"\",\"length\":\"21\"},{\"code\":\"\",\"name\":\"Lateral\","
        u"\"length\":\"19\"},"
        "{\"code\":\"DB\",\"name\":\"\",\"length\":\"\"}]"_s);
    QCOMPARE(lengths, (QMap<QString, QString>{{u"MB"_s, u"21"_s}, {u"Lateral"_s, u"19"_s}}));
    // No value gives an empty map.
    QVERIFY(CanalCatalog::decode(QString()).isEmpty());
}

void TestCanalCatalog::entriesForTooth_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isAr");
    QTest::addColumn<QString>("entries");
    // For 36 the five catalog rows come first in catalog order and take their lengths from the
    // stored pairs; the junk pair is dropped and unmatched rows get no length.
    QTest::newRow("36 from the older pairs")
        << 36 << u"MB:21|ML:20.5|junk"_s << false
        << u"*MB/Mesiobuccal/21;*ML/Mesiolingual/20.5;*DB/Distobuccal/;*DL/Distolingual/;*MM/Middle mesial/"_s;
    // With nothing stored, the catalog rows carry their Arabic names and no lengths.
    QTest::newRow("14 in Arabic, nothing stored")
        << 14 << QString() << true << u"*B/قناة دهليزية/;*P/قناة حنكية/"_s;
    // Code matching is case-sensitive, so lower-case mb stays an extra after the catalog row.
    QTest::newRow("codes match exactly: mb is an extra")
        << 11 << u"mb:20"_s << false << u"*C/Single canal/;mb//20"_s;
    // A non-blank stored name replaces the catalog name; with a blank one the catalog name stays,
    // but the length is still taken.
    QTest::newRow("a stored name wins, a blank one does not")
        << 14
        << u"[{\"code\":\"B\",\"name\":\"Cheek\",\"length\":\"\"},{\"code\":\"P\",\"name\":\" \",\"length\":\"19\"}]"_s
        << false << u"*B/Cheek/;*P/Palatal/19"_s;
    // X1 appears twice: the list keeps X1 in its first position but with the later entry's name
    // and length, so X1/c/3 comes before X2/b/2.
    QTest::newRow("repeated code: first place, later content")
        << 11
        << u"[{\"code\":\"X1\",\"name\":\"a\",\"length\":\"1\"},{\"code\":\"X2\",\"name\":\"b\","
           u"\"length\":\"2\"},"
           "{\"code\":\"X1\",\"name\":\"c\",\"length\":\"3\"}]"_s
        << false << u"*C/Single canal/;X1/c/3;X2/b/2"_s;
}

void TestCanalCatalog::entriesForTooth()
{
    QFETCH(int, number);
    QFETCH(QString, value);
    QFETCH(bool, isAr);
    QFETCH(QString, entries);
    const QList<CanalEntry> merged = CanalCatalog::entriesForTooth(number, value, isAr);
    QCOMPARE(brief(merged), entries);
    for (const CanalEntry &e : merged)
        if (!e.isCatalog)
            QCOMPARE(e.defaultName, e.name); // an extra canal keeps the name it was loaded with
}

void TestCanalCatalog::encode_data()
{
    QTest::addColumn<QList<CanalEntry>>("entries");
    QTest::addColumn<QString>("stored");
    // Catalog rows with no length and unchanged names store nothing, so an untouched tooth encodes
    // to an empty string.
    QTest::newRow("untouched catalog rows store nothing")
        << CanalCatalog::entriesForTooth(36, QString(), false) << QString();
    // Braced rows give code, name, length, isCatalog and defaultName in that order; a name that
    // differs from the default is enough to write a catalog row with an empty length.
    QTest::newRow("a renamed catalog row without length is written")
        << QList<CanalEntry>{{u"B"_s, u"Cheek"_s, QString(), true, u"Buccal"_s}}
        << u"[{\"code\":\"B\",\"name\":\"Cheek\",\"length\":\"\"}]"_s;
    // An extra is written if it has a name or a length after trimming; X2 has only blanks and is
    // dropped.
    QTest::newRow("extra with a name only is written, an empty one dropped")
        << QList<CanalEntry>{{u"X1"_s, u"Lateral"_s, QString(), false, QString()},
                             {u"X2"_s, u" "_s, u" "_s, false, QString()}}
        << u"[{\"code\":\"X1\",\"name\":\"Lateral\",\"length\":\"\"}]"_s;
    // When written, an empty code is replaced by the name.
    QTest::newRow("an extra without code is written under its name")
        << QList<CanalEntry>{{QString(), u"Lateral"_s, u"18"_s, false, u"Lateral"_s}}
        << u"[{\"code\":\"Lateral\",\"name\":\"Lateral\",\"length\":\"18\"}]"_s;
    // Non-ASCII text is written as it is, quotes get a backslash, and code, name and length are
    // trimmed.
    QTest::newRow("Arabic as it is, quotes escaped, values trimmed")
        << QList<CanalEntry>{{u" MB "_s, u"أنسية \"ب\""_s, u" 12,5 "_s, true, u"أنسية دهليزية"_s}}
        << u"[{\"code\":\"MB\",\"name\":\"أنسية \\\"ب\\\"\",\"length\":\"12,5\"}]"_s;
}

void TestCanalCatalog::encode()
{
    QFETCH(QList<CanalEntry>, entries);
    QFETCH(QString, stored);
    QCOMPARE(CanalCatalog::encodeEntries(entries), stored);
}

// What is written is read back the same, extras and blank lengths included.
void TestCanalCatalog::roundTrip()
{
    // Tooth 16's catalog order is MB1, DB, MB2, P, which is why indexes 0 and 2 are edited below.
    QList<CanalEntry> entries = CanalCatalog::entriesForTooth(16, QString(), true);
    entries[0].length = u"21.5"_s; // MB1
    entries[2].name = u"ثانية"_s;  // MB2 renamed, no length
    // The backslash in this name checks that escaping survives the round trip.
    entries.append({u"X1"_s, u"Extra \\ one"_s, u"19"_s, false, QString()});
    entries.append({u"X2"_s, u"Tiny"_s, QString(), false, QString()});
    const QString stored = CanalCatalog::encodeEntries(entries);
    const QList<CanalEntry> again = CanalCatalog::entriesForTooth(16, stored, true);
    QCOMPARE(
        brief(again),
        u"*MB1/أنسية دهليزية أولى/21.5;*DB/وحشية دهليزية/;*MB2/ثانية/;*P/قناة حنكية/;X1/Extra \\ one/19;X2/Tiny/"_s);
    // Encoding the decoded list again gives the same text, so the stored form is stable.
    QCOMPARE(CanalCatalog::encodeEntries(again), stored);
}

void TestCanalCatalog::format_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isAr");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    QTest::newRow("older single, English") << u"12.5"_s << false << QString() << u"C 12.5 mm"_s;
    QTest::newRow("older single, Arabic") << u"12.5"_s << true << QString() << u"C 12.5 مم"_s;
    // With no name member the code is used as the name, giving "MB — MB".
    QTest::newRow("no name member: code and code")
        << u"[{\"code\":\"MB\",\"length\":\"21\"}]"_s << false << QString() << u"MB — MB 21 mm"_s;
    // A canal with an empty length is left out, a canal without a code shows only its name, and
    // the default separator is " · ".
    QTest::newRow("two canals, default separator")
        << u"[{\"code\":\"MB\",\"name\":\"Mesiobuccal\",\"length\":\"21\"},{\"code\":\"\",\"name\":"
           u"\"Lateral\",\"length\":\"19\"},"
           "{\"code\":\"DB\",\"name\":\"x\",\"length\":\"\"}]"_s
        << false << QString() << u"MB — Mesiobuccal 21 mm · Lateral 19 mm"_s;
    // The older pairs have no names, so each line shows only the code, the length and the Arabic
    // unit.
    QTest::newRow("on lines") << u"MB:21|ML:20"_s << true << u"\n"_s << u"MB 21 مم\nML 20 مم"_s;
    // Text that no format can read gives a fixed message in the chosen language rather than an
    // empty result.
    QTest::newRow("unreadable, English")
        << u"not json at all"_s << false << QString() << u"Unreadable value"_s;
    QTest::newRow("unreadable deep bracket, Arabic")
        << QString(100000, u'[') << true << QString() << u"قيمة غير مقروءة"_s;
    // Readable text with no length anywhere gives an empty string, unlike the unreadable case.
    QTest::newRow("no length anywhere") << u"[{\"code\":\"MB\",\"name\":\"x\",\"length\":\"\"}]"_s
                                        << false << QString() << QString();
}

void TestCanalCatalog::format()
{
    QFETCH(QString, value);
    QFETCH(bool, isAr);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    // A null sep calls the two-argument overload with its default separator; the row "on lines"
    // passes a newline.
    QCOMPARE(sep.isNull() ? CanalCatalog::format(value, isAr)
                          : CanalCatalog::format(value, isAr, sep),
             text);
}

void TestCanalCatalog::nextExtraCode_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList() << u"X1"_s;
    // The first free number is taken: with X1 and X3 in use the next is X2, and codes that are not
    // of the X form, such as C, are ignored.
    QTest::newRow("after a gap") << QStringList{u"C"_s, u"X1"_s, u"X3"_s} << u"X2"_s;
    // Order does not matter: with X2 and X1 taken, the next is X3.
    QTest::newRow("after a run") << QStringList{u"X2"_s, u"X1"_s} << u"X3"_s;
}

void TestCanalCatalog::nextExtraCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    QCOMPARE(CanalCatalog::nextExtraCode(codes), next);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCanalCatalog)
#include "tst_canal_catalog.moc"
