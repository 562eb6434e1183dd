// The treatment body the form sends, the id read from its reply, the types it offers for an age,
// the teeth after a new pick, the tab's summary colours and the image viewer's pages.

#include "treatments_fixture.h"

#include "features/treatments/treatment_form_rules.h"
#include "features/treatments/treatments_tab_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using TreatmentsFixture::treatment;
using TreatmentsFixture::type;

namespace {

// Builds a lookup type whose two names both carry the id, then sets its audience. typesOffered
// filters on that audience, so each row's expectation depends on which ids are marked adult or
// child.
LookupItem typeFor(qint64 id, const QString &audience)
{
    LookupItem item = type(id, u"نوع "_s + QString::number(id), u"Type "_s + QString::number(id));
    item.audience = audience;
    return item;
}

// Reduces types to their ids in list order, so QCOMPARE can check both which types are offered and
// the order they come in.
QList<qint64> idsOf(const QList<LookupItem> &types)
{
    QList<qint64> ids;
    for (const LookupItem &t : types)
        ids.append(t.id);
    return ids;
}

} // namespace

// Each slot ending in _data fills a QtTest table, and the slot with the same name minus that
// suffix runs once for each row.
class TestTreatmentRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void body_data();
    void body();
    void replyId_data();
    void replyId();
    void typesOffered_data();
    void typesOffered();
    void rechosenKeepsCanalsOfTeethStillChosen();
    void summaryColors();
    void teethWithCanalsSkipsUnmeasured();
    void pager_data();
    void pager();
    void sourcesResolveStoredThenLocal();
};

// The rows cover three things: notes and canal lengths are trimmed, blank or missing text becomes
// JSON null, and teeth keep the order they were picked in.
void TestTreatmentRules::body_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<ChosenTeeth>("teeth");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("notes trimmed, canal trimmed")
        << u"  root canal  "_s << ChosenTeeth{{u"16"_s, u" 21 "_s}}
        << QByteArray(
               R"({"treatment_type_id":4,"status":"completed","date":"2026-03-09",)"
               R"("notes":"root canal","teeth":[{"tooth_number":"16","canal_length":"21"}]})");
    QTest::newRow("blank notes and blank canal are null")
        << u" \n "_s << ChosenTeeth{{u"16"_s, u"   "_s}, {u"11"_s, QString()}}
        << QByteArray(R"({"treatment_type_id":4,"status":"completed","date":"2026-03-09",)"
                      R"("notes":null,"teeth":[{"tooth_number":"16","canal_length":null},)"
                      R"({"tooth_number":"11","canal_length":null}]})");
    QTest::newRow("teeth keep pick order, numbers as text")
        << QString()
        << ChosenTeeth{{u"48"_s, QString()}, {u"11"_s, QString()}, {u"85"_s, QString()}}
        << QByteArray(R"({"treatment_type_id":4,"status":"completed","date":"2026-03-09",)"
                      R"("notes":null,"teeth":[{"tooth_number":"48","canal_length":null},)"
                      R"({"tooth_number":"11","canal_length":null},)"
                      R"({"tooth_number":"85","canal_length":null}]})");
}

void TestTreatmentRules::body()
{
    QFETCH(QString, notes);
    QFETCH(ChosenTeeth, teeth);
    QFETCH(QByteArray, expected);
    // Type, status and date are fixed, so only notes and teeth vary between rows and the expected
    // text repeats the same head.
    TreatmentDraft draft;
    draft.typeId = 4;
    draft.status = u"completed"_s;
    draft.date = QDate(2026, 3, 9);
    draft.notes = notes;
    draft.teeth = teeth;
    const QJsonObject built = TreatmentFormRules::body(draft);
    // Key order of the wire text is the JSON writer's; the values are what count.
    QCOMPARE(built, QJsonDocument::fromJson(expected).object());
    // Checks explicitly that the first tooth number stays a JSON string rather than becoming a
    // number, even for digit-only teeth such as 16.
    QVERIFY(built.value(u"teeth"_s).toArray().at(0).toObject().value(u"tooth_number"_s).isString());
}

// Rows cover a top-level id, a whole-valued double, an id nested under "data", and rejected cases:
// text, absent, non-object and zero.
void TestTreatmentRules::replyId_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("expected"); // 0: none
    QTest::newRow("integer") << QByteArray(R"({"id":12})") << qint64(12);
    QTest::newRow("fraction keeps its integer part") << QByteArray(R"({"id":12.0})") << qint64(12);
    QTest::newRow("enveloped") << QByteArray(R"({"data":{"id":7}})") << qint64(7);
    QTest::newRow("id as text") << QByteArray(R"({"id":"12"})") << qint64(0);
    QTest::newRow("no id") << QByteArray(R"({"ok":true})") << qint64(0);
    QTest::newRow("not an object") << QByteArray("[1]") << qint64(0);
    QTest::newRow("zero") << QByteArray(R"({"id":0})") << qint64(0);
}

void TestTreatmentRules::replyId()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, expected);
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    // A top-level array is passed on as an array, so replyId gets a non-object. Text that fails to
    // parse gives a null document, which also lands in this branch.
    const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    // value_or(0) folds "no id" into 0, which matches the sentinel in the expected column.
    QCOMPARE(TreatmentFormRules::replyId(value).value_or(0), expected);
}

// In these rows age 14 and over counts as adult and 13 or under as child, with an unknown age
// treated as adult. A chosen type stays offered even when its audience does not fit, but it never
// appears twice, and an unknown id adds nothing.
void TestTreatmentRules::typesOffered_data()
{
    QTest::addColumn<int>("age");       // -1: unknown
    QTest::addColumn<qint64>("typeId"); // 0: none chosen
    QTest::addColumn<QList<qint64>>("expected");
    QTest::addColumn<QString>("noTypesKey");
    QTest::newRow("unknown age is adult")
        << -1 << qint64(0) << QList<qint64>{1, 3} << u"noAdultTypes"_s;
    QTest::newRow("14 is adult") << 14 << qint64(0) << QList<qint64>{1, 3} << u"noAdultTypes"_s;
    QTest::newRow("13 is a child") << 13 << qint64(0) << QList<qint64>{2} << u"noChildTypes"_s;
    QTest::newRow("child keeps an adult type being edited")
        << 9 << qint64(3) << QList<qint64>{2, 3} << u"noChildTypes"_s;
    QTest::newRow("a fitting type is not appended again")
        << 30 << qint64(3) << QList<qint64>{1, 3} << u"noAdultTypes"_s;
    QTest::newRow("an unknown type adds nothing")
        << 30 << qint64(99) << QList<qint64>{1, 3} << u"noAdultTypes"_s;
}

void TestTreatmentRules::typesOffered()
{
    QFETCH(int, age);
    QFETCH(qint64, typeId);
    QFETCH(QList<qint64>, expected);
    QFETCH(QString, noTypesKey);
    // Ids 1 and 3 are adult and id 2 is child. Every expected list follows this order, for example
    // {2, 3} for a child editing type 3.
    const QList<LookupItem> all{typeFor(1, u"adult"_s),
                                typeFor(2, u"child"_s),
                                typeFor(3, u"adult"_s)};
    // Turns the -1 and 0 sentinels into empty optionals, which is what the rule functions take.
    const std::optional<int> patientAge = age < 0 ? std::nullopt : std::optional<int>(age);
    const std::optional<qint64> chosen = typeId ? std::optional<qint64>(typeId) : std::nullopt;
    QCOMPARE(idsOf(TreatmentFormRules::typesOffered(all, patientAge, chosen)), expected);
    QCOMPARE(TreatmentFormRules::noTypesKey(patientAge), noTypesKey);
}

void TestTreatmentRules::rechosenKeepsCanalsOfTeethStillChosen()
{
    const ChosenTeeth old{{u"16"_s, u"21"_s}, {u"11"_s, u"19"_s}};
    // The new pick is teeth 21 then 16. Tooth 16 keeps its canal length 21, tooth 21 is new and
    // gets an empty length, and tooth 11 is dropped along with its 19.
    const ChosenTeeth next = TreatmentFormRules::rechosen(old, {u"21"_s, u"16"_s});
    QCOMPARE(next, (ChosenTeeth{{u"21"_s, QString()}, {u"16"_s, u"21"_s}}));
}

void TestTreatmentRules::summaryColors()
{
    const LookupItem filling = type(1, u"حشوة"_s, u"Filling"_s);
    const LookupItem crown = type(2, u"تاج"_s, u"Crown"_s);
    const QList<Treatment> all{treatment(1, u"2026-01-01"_s, filling, {u"16"_s, u"11"_s}),
                               treatment(2, u"2026-02-01"_s, crown, {u"16"_s})};
    // The two types must map to different colours, otherwise the checks below could not tell which
    // treatment coloured a tooth.
    const QColor fillingColor = ToothCatalog::typeColor(filling);
    const QColor crownColor = ToothCatalog::typeColor(crown);
    QVERIFY(fillingColor != crownColor);

    // Nothing selected: the latest treatment of each tooth.
    ToothColorMap colors = TreatmentsTabRules::summaryColors(all, std::nullopt);
    QCOMPARE(colors.value(u"16"_s), crownColor);
    QCOMPARE(colors.value(u"11"_s), fillingColor);
    // The older treatment selected: only its teeth, in its colour, even where a later one won.
    colors = TreatmentsTabRules::summaryColors(all, 1);
    // Two entries means only treatment 1's teeth, 16 and 11, are coloured, not the union of all
    // teeth.
    QCOMPARE(colors.size(), 2);
    QCOMPARE(colors.value(u"16"_s), fillingColor);
    // A selection that has left the record falls back to the latest state.
    QCOMPARE(TreatmentsTabRules::summaryColors(all, 9), ToothCatalog::lastTypeColors(all));
    // Picking the already selected treatment clears the selection, and picking a different one
    // switches to it.
    QCOMPARE(TreatmentsTabRules::toggled(1, 1), std::nullopt);
    QCOMPARE(TreatmentsTabRules::toggled(1, 2), std::optional<qint64>(2));
}

void TestTreatmentRules::teethWithCanalsSkipsUnmeasured()
{
    // Tooth entries hold canal data as JSON text, plain text or nothing.
    Treatment t = treatment(1, u"2026-01-01"_s, std::nullopt, {});
    t.teeth = {{u"26"_s, u"[{\"code\":\"MB\",\"name\":\"MB\",\"length\":\"21\"}]"_s},
               {u"11"_s, u"[{\"code\":\"C\",\"name\":\"C\",\"length\":\"  \"}]"_s},
               {u"14"_s, u"19.5"_s},
               {u"16"_s, std::nullopt},
               {u"21"_s, u"not json at all"_s}}; // unreadable: listed, to be shown as such
    // Expected result: 26 is kept because one canal has a length, 11 is dropped because its only
    // length is blank, 14 is kept as a plain value, 16 is dropped as absent, and 21 is kept as
    // unreadable. The result comes back in tooth order 14, 21, 26 rather than input order.
    const QList<TreatmentTooth> teeth = TreatmentsTabRules::teethWithCanals(t);
    QCOMPARE(teeth.size(), 3);
    QCOMPARE(teeth.at(0).toothNumber, u"14"_s);
    QCOMPARE(teeth.at(1).toothNumber, u"21"_s);
    QCOMPARE(teeth.at(2).toothNumber, u"26"_s);
    // A stored "planned" status is shown with the in-progress label key.
    QCOMPARE(TreatmentsTabRules::statusKey(u"planned"_s), u"inProgress"_s);
}

// The start is clamped to 0..count-1, and the counter reads one-based as position / count. Back
// needs a position above 0, and forward needs one below count-1.
void TestTreatmentRules::pager_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::newRow("third of five") << 5 << 2 << u"3 / 5"_s << true << true;
    QTest::newRow("beyond the end is the last") << 3 << 7 << u"3 / 3"_s << true << false;
    QTest::newRow("below zero is the first") << 3 << -2 << u"1 / 3"_s << false << true;
    QTest::newRow("single image, no chevrons") << 1 << 0 << u"1 / 1"_s << false << false;
}

void TestTreatmentRules::pager()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, counter);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    ImagePager pager(count, start);
    QCOMPARE(pager.counter(), counter);
    QCOMPARE(pager.canGoBack(), back);
    QCOMPARE(pager.canGoForward(), forward);
    // forward() returns whether it moved and advances only then. For example, third of five moves
    // from index 2 to 3, while the last image stays put.
    const int before = pager.current();
    QCOMPARE(pager.forward(), forward);
    QCOMPARE(pager.current(), before + (forward ? 1 : 0));
}

void TestTreatmentRules::sourcesResolveStoredThenLocal()
{
    // An empty path and a file URL both resolve to empty strings. They keep their slots, so
    // indices still line up with the remote list.
    const QList<TreatmentImage> remote{{1, u"/storage/a.jpg"_s},
                                       {2, QString()},
                                       {3, u"file:///etc/passwd"_s}};
    // The trailing api segment of the base is dropped, so a stored path starting with a slash
    // lands under the server root. Local files follow the remote ones unchanged.
    const QStringList all = TreatmentImages::sources(remote,
                                                     {u"/home/d/x.png"_s},
                                                     u"http://127.0.0.1:8000/api"_s);
    QCOMPARE(all,
             (QStringList{u"http://127.0.0.1:8000/storage/a.jpg"_s,
                          QString(),
                          QString(),
                          u"/home/d/x.png"_s}));
}

// Creates a non-GUI application, so these rule checks run without a windowing system.
QTEST_GUILESS_MAIN(TestTreatmentRules)
#include "tst_treatment_rules.moc"
