/*
 * Checks that a JsonBody writes its members in the order they were first added rather than sorted,
 * and that its text parses back to the same object that toObject reports. Each row pairs a list of
 * additions with the exact bytes expected: no members, nulls and nesting, escapes with non-ASCII
 * text, and a repeated key.
 */
#include "core/network/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestJsonBody final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysKeepTheirOrder_data()
    {
        QTest::addColumn<QList<std::pair<QString, QJsonValue>>>("members");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QList<std::pair<QString, QJsonValue>>{} << QByteArray("{}");
        QTest::newRow("reverse of sorted")
            << QList<std::pair<QString, QJsonValue>>{{u"z"_s, 1}, {u"a"_s, u"x"_s}}
            << QByteArray(R"({"z":1,"a":"x"})");
        QTest::newRow("null, bool, nested")
            << QList<std::pair<QString, QJsonValue>>{{u"date"_s, QJsonValue::Null},
                                                     {u"on"_s, true},
                                                     {u"list"_s, QJsonArray{1, u"b"_s}}}
            << QByteArray(R"({"date":null,"on":true,"list":[1,"b"]})");
        QTest::newRow("escaped text")
            << QList<std::pair<QString, QJsonValue>>{{u"k\"ey"_s, u"a\"b\\c\nd"_s},
                                                     {u"name"_s, u"سمير"_s}}
            << (QByteArray(R"({"k\"ey":"a\"b\\c\nd","name":")") + u"سمير"_s.toUtf8() + "\"}");
        // The second add of "b" replaces its value (1 becomes 3) but leaves "b" ahead of "a"; the
        // key is not appended again.
        QTest::newRow("a key added again keeps its place")
            << QList<std::pair<QString, QJsonValue>>{{u"b"_s, 1}, {u"a"_s, 2}, {u"b"_s, 3}}
            << QByteArray(R"({"b":3,"a":2})");
    }

    void keysKeepTheirOrder()
    {
        using Members = QList<std::pair<QString, QJsonValue>>;
        QFETCH(Members, members);
        QFETCH(QByteArray, text);
        JsonBody body;
        for (const auto &[key, value] : members)
            body.add(key, value);
        // The comparison is byte for byte, so the text must be compact, with no spaces or line
        // breaks between tokens.
        QCOMPARE(body.toJson(), text);
        // The text is JSON, and reads back as the same object.
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(body.toJson(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Comparing with toObject rather than the added members also covers the repeated-key row,
        // where three additions give an object of two keys.
        QCOMPARE(parsed.object(), body.toObject());
    }
};

QTEST_APPLESS_MAIN(TestJsonBody)
#include "tst_json_body.moc"
