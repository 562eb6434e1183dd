// The JSON writer of the long replies: the bytes QJsonDocument writes for the same value.
#include "json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Each case builds output with JsonWriter and requires the exact bytes QJsonDocument writes in
// compact form for the same value.
class TestJsonWriter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stringsAsQJsonDocumentWritesThem_data();
    void stringsAsQJsonDocumentWritesThem();
    void numbersNullsAndNesting();
};

void TestJsonWriter::stringsAsQJsonDocumentWritesThem_data()
{
    QTest::addColumn<QString>("text");
    QString controls;
    // All 32 code units below 0x20, each of which JSON must escape.
    for (char16_t unit = 0; unit < 0x20; ++unit)
        controls.append(QChar(unit));
    QTest::newRow("empty") << QString();
    QTest::newRow("every control character") << controls;
    QTest::newRow("quotes, backslash, slash, delete") << u"\"q\" \\ / \u007f"_s;
    QTest::newRow("Arabic") << u"\u0645\u064F\u062D\u0645\u062F \u0639\u0644\u064A"_s;
    QTest::newRow("emoji and a flag") << u"\U0001F600\U0001F1F8\U0001F1FE"_s;
    QTest::newRow("line separator, BOM, last BMP") << u"\u2028\uFEFF\uFFFF\u0800\u07FF"_s;
    // The last three rows hold unpaired surrogates, which the writer must handle as QJsonDocument
    // does.
    QTest::newRow("lone high surrogate") << QString(u"a"_s + QChar(0xD83D) + u"b"_s);
    QTest::newRow("lone low surrogate at the end") << QString(u"a"_s + QChar(0xDE00));
    QTest::newRow("swapped pair") << QString(QChar(0xDE00)) + QChar(0xD83D);
}

void TestJsonWriter::stringsAsQJsonDocumentWritesThem()
{
    QFETCH(QString, text);
    JsonWriter writer;
    // Wrapped in an array because a QJsonDocument needs an array or object at the top; the second
    // compare checks that reading the bytes back gives the original text.
    writer.beginArray();
    writer.string(text);
    writer.endArray();
    const QByteArray written = writer.take();
    QCOMPARE(written, QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    QCOMPARE(QJsonDocument::fromJson(written).array().first().toString(), text);
}

void TestJsonWriter::numbersNullsAndNesting()
{
    JsonWriter writer;
    writer.beginArray();
    writer.beginObject();
    writer.key("a"_L1);
    // qint64 extremes, zero, null, an empty array, an empty object and a trailing bare integer
    // check number printing and the commas between siblings at each depth.
    writer.integer(std::numeric_limits<qint64>::min());
    writer.key("b"_L1);
    writer.integer(std::numeric_limits<qint64>::max());
    writer.key("c"_L1);
    writer.integer(0);
    writer.key("d"_L1);
    writer.null();
    writer.key("e"_L1);
    writer.beginArray();
    writer.endArray();
    writer.endObject();
    writer.beginObject();
    writer.endObject();
    writer.integer(-7);
    writer.endArray();
    const QJsonArray expected{
        QJsonObject{{u"a"_s, std::numeric_limits<qint64>::min()},
                    {u"b"_s, std::numeric_limits<qint64>::max()},
                    {u"c"_s, 0},
                    {u"d"_s, QJsonValue::Null},
                    {u"e"_s, QJsonArray{}}},
        QJsonObject{},
        -7,
    };
    QCOMPARE(writer.take(), QJsonDocument(expected).toJson(QJsonDocument::Compact));
}

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_json_writer.moc"
