// The lab bills tab's rules: the lab-name suggestions, the names of the labs reply and the cost.

#include "features/labs/lab_rules.h"
#include "money_checks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLabRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suggestions_data();
    void suggestions();
    void labNames();
    void labCost_data();
    void labCost();
};

void TestLabRules::suggestions_data()
{
    // Mixed case on purpose: matching ignores case, but ordering compares code units, so capitals
    // sort before lower case ("Golden Lab" before "ortho lab").
    const QStringList known{u"Smile Dent"_s, u"Golden Lab"_s, u"Dental Arts"_s, u"ortho lab"_s};
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    // For "den", "Dental Arts" starts with it and comes first; "Golden Lab" and "Smile Dent" only
    // contain it, so they follow in code-unit order.
    QTest::newRow("starting first, then code-unit order")
        << known << u"den"_s << QStringList{u"Dental Arts"_s, u"Golden Lab"_s, u"Smile Dent"_s};
    // The typed text is trimmed and matched without case; neither name starts with "lab", so both
    // fall in the contained group.
    QTest::newRow("contained, in code-unit order")
        << known << u" LAB "_s << QStringList{u"Golden Lab"_s, u"ortho lab"_s};
    // A name equal to the typed text, ignoring case, leaves nothing to suggest.
    QTest::newRow("an exact match offers nothing") << known << u"golden lab"_s << QStringList();
    QTest::newRow("empty") << known << u"  "_s << QStringList();
    QTest::newRow("no match") << known << u"xyz"_s << QStringList();
    // Built from "Lab 9" down to "Lab 1", so the expected list shows sorting rather than input
    // order, and the ninth match, "Lab 9", is cut.
    QStringList many;
    for (int i = 9; i >= 1; --i)
        many.append(u"Lab "_s + QString::number(i));
    QTest::newRow("eight at most") << many << u"lab"_s
                                   << QStringList{u"Lab 1"_s,
                                                  u"Lab 2"_s,
                                                  u"Lab 3"_s,
                                                  u"Lab 4"_s,
                                                  u"Lab 5"_s,
                                                  u"Lab 6"_s,
                                                  u"Lab 7"_s,
                                                  u"Lab 8"_s};
}

void TestLabRules::suggestions()
{
    QFETCH(QStringList, known);
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QCOMPARE(LabRules::suggestions(typed, known), offered);
}

void TestLabRules::labNames()
{
    // Only objects with a non-empty name count; the blank name, the bare number and the object
    // without a name are skipped, and order is kept.
    const QJsonArray reply{QJsonObject{{u"name"_s, u"Orion"_s}},
                           QJsonObject{{u"name"_s, u""_s}},
                           3,
                           QJsonObject{{u"id"_s, 4}},
                           QJsonObject{{u"name"_s, u"Sham"_s}}};
    QCOMPARE(LabRules::labNames(reply),
             std::optional<QStringList>(QStringList{u"Orion"_s, u"Sham"_s}));
    // A reply that is not an array yields no list at all, not an empty one.
    QVERIFY(!LabRules::labNames(QJsonObject{}));
    // isKnown compares without case.
    QVERIFY(LabRules::isKnown(u"golden LAB"_s, {u"Golden Lab"_s}));
}

void TestLabRules::labCost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cost"); // 0: refused
    QTest::newRow("whole") << u"45"_s << u"45"_s;
    QTest::newRow("decimal") << u" 12.5 "_s << u"12.5"_s;
    QTest::newRow("zero") << u"0"_s << u"0"_s;
    // A negative, a comma decimal, "inf", an exponent too large for a double and letters are all
    // refused.
    QTest::newRow("negative") << u"-3"_s << u"0"_s;
    QTest::newRow("comma") << u"12,5"_s << u"0"_s;
    QTest::newRow("inf") << u"inf"_s << u"0"_s;
    QTest::newRow("1e999") << u"1e999"_s << u"0"_s;
    QTest::newRow("letters") << u"abc"_s << u"0"_s;
}

void TestLabRules::labCost()
{
    QFETCH(QString, text);
    QFETCH(QString, cost);
    // A refused text gives no value, and value_or turns it into Money(); the rows expect that to
    // equal amount("0").
    QCOMPARE(LabRules::labCost(text).value_or(Money()), amount(cost));
}

QTEST_GUILESS_MAIN(TestLabRules)
#include "tst_lab_rules.moc"
