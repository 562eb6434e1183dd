// The canal length dialog: its save rules on rows, and the dialog as the dentist uses it (add,
// remove, validation with its error line, Esc, Cancel, Save).

#include "treatments_fixture.h"

#include "core/widgets/app_field.h"
#include "core/widgets/modal_layer.h"
#include "features/treatments/canal_length_dialog.h"
#include "features/treatments/canal_rows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// Tests the canal length dialog at two levels. CanalRows::save is driven straight from a table of
// row states. The real dialog is opened through Open, which shows a window and starts the
// coroutine that awaits showCanalLengthDialog. Each GUI test finds rows and fields by object name,
// types or clicks as a dentist would, then waits with QTRY_VERIFY until the coroutine writes its
// outcome. An empty outer optional means no answer yet. An empty inner optional means the dialog
// closed without saving. A string is the stored JSON, and it is empty when no canal is kept.
class TestCanalLengthDialog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveRules_data();
    void saveRules();
    void displayName();
    void emptyToothSavesNothing();
    void addAndRemoveExtras();
    void errorLineThenSave();
    void closingGivesNothing_data();
    void closingGivesNothing();
    void keyboardOrder();
};

namespace {

// Opens the dialog for one tooth over a fresh top-level window and keeps the handles a test needs.
// The coroutine starts at once and suspends at its co_await, so the dialog already sits on the
// window when the constructor looks it up.
struct Open
{
    // Owned here, so resetting it destroys the dialog's parent while the coroutine is still
    // waiting; the "gone" case relies on this.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Outlives this fixture: the dialog may answer after the test has let go of it.
    std::shared_ptr<std::optional<std::optional<QString>>> answer
        = std::make_shared<std::optional<std::optional<QString>>>();
    // Reads the shared answer in place. It stays valid while this Open lives, because Open holds
    // one reference to the answer.
    std::optional<std::optional<QString>> &result = *answer;
    // Holds the coroutine's task for the life of the fixture.
    QCoro::Task<> task;
    ModalDialog *dialog = nullptr;

    Open(const QString &tooth, const QString &value)
    {
        window->resize(900, 900);
        window->show();
        // The shared_ptr is passed by value, so the coroutine frame keeps its own reference and
        // can still write the answer after Open is gone.
        task = run(answer, window.get(), tooth, value);
        // The call yields only a task, so the dialog is found as the topmost modal on the window.
        dialog = ModalDialog::topmost(window.get());
    }

    // The arguments are by value because a coroutine that resumes later must not hold references
    // into its caller's frame.
    static QCoro::Task<> run(std::shared_ptr<std::optional<std::optional<QString>>> answer,
                             QWidget *window,
                             QString tooth,
                             QString value)
    {
        *answer = co_await showCanalLengthDialog(window, value, S(false), tooth);
    }

    QWidget *row(const QString &code) const
    {
        // Rows are named "canalRow_" followed by the canal code, e.g. canalRow_MB.
        return dialog->findChild<QWidget *>(u"canalRow_"_s + code);
    }
    AppField *field(const QString &code, const QString &name) const
    {
        // The lookup is done inside one row, so the same field names (canalLength, canalName) can
        // repeat across rows. Precondition: the row exists.
        return row(code)->findChild<AppField *>(name);
    }
    void click(const QString &name) const
    {
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(name), Qt::LeftButton);
    }
    QString error() const
    {
        const QLabel *label = dialog->findChild<QLabel *>(u"canalError"_s);
        // A hidden label counts as no error, whatever text it still holds.
        return label->isVisible() ? label->text() : QString();
    }
};

// The brace list fills the row's stored entry first (code, name, length, catalog flag, default
// name). Then come the current name and length, equal to the stored ones, and last a flag that is
// the inverse of catalog, so it is true only for extras.
CanalRowState row(bool catalog,
                  const QString &code,
                  const QString &name,
                  const QString &length,
                  const QString &defaultName = QString())
{
    return {{code, name, length, catalog, defaultName}, name, length, !catalog};
}

} // namespace

void TestCanalLengthDialog::initTestCase()
{
    // Sets the interface through the fixture once for the whole case, before any dialog is built.
    // The expected texts below are in English.
    TreatmentsFixture::setInterface(false, false);
}

void TestCanalLengthDialog::saveRules_data()
{
    QTest::addColumn<QList<CanalRowState>>("rows");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("stored");
    // A catalog row with an empty length. Each case copies it through withLength and changes only
    // the length.
    const CanalRowState mb = row(true, u"MB"_s, u"Mesiobuccal"_s, QString(), u"Mesiobuccal"_s);
    const auto withLength = [](CanalRowState r, const QString &l) {
        r.length = l;
        return r;
    };
    // Every value here must give the MB error line and store nothing. The list covers zero, a
    // negative, letters, exponent forms, several commas, a leading plus, grouped thousands, hex,
    // inf, an inner space and a zero digit in another script.
    for (const QString &bad : {u"0"_s,
                               u"-3"_s,
                               u"abc"_s,
                               u"1e999"_s,
                               u"1,2,3"_s,
                               u"1e3"_s,
                               u"+4"_s,
                               u"1,000"_s,
                               u"1,000.5"_s,
                               u"0x10"_s,
                               u"inf"_s,
                               u"12 5"_s,
                               u"٠"_s})
        QTest::addRow("refused %s", qPrintable(bad))
            << QList<CanalRowState>{withLength(mb, bad)}
            << u"MB — Mesiobuccal: Enter a valid length"_s << QString();
    // The value is trimmed, but its comma is not turned into a point.
    QTest::newRow("a comma is kept as typed")
        << QList<CanalRowState>{withLength(mb, u" 12,5 "_s)} << QString()
        << u"[{\"code\":\"MB\",\"name\":\"Mesiobuccal\",\"length\":\"12,5\"}]"_s;
    // Native digits become ASCII and the Arabic decimal separator becomes a point, so ٢١٫٥ is
    // stored as 21.5.
    QTest::newRow("Arabic-Indic digits and separator are stored in ASCII")
        << QList<CanalRowState>{withLength(mb, u"٢١٫٥"_s)} << QString()
        << u"[{\"code\":\"MB\",\"name\":\"Mesiobuccal\",\"length\":\"21.5\"}]"_s;
    // The digits are converted but the comma is kept, so ۱۹,۵ is stored as 19,5.
    QTest::newRow("Eastern Arabic-Indic digits with a comma")
        << QList<CanalRowState>{withLength(mb, u"۱۹,۵"_s)} << QString()
        << u"[{\"code\":\"MB\",\"name\":\"Mesiobuccal\",\"length\":\"19,5\"}]"_s;
    QTest::newRow("no upper limit")
        << QList<CanalRowState>{withLength(mb, u"250"_s)} << QString()
        << u"[{\"code\":\"MB\",\"name\":\"Mesiobuccal\",\"length\":\"250\"}]"_s;
    // A name made only of a space counts as blank, so the error shows the default name.
    QTest::newRow("blank name falls back to the default in the error")
        << QList<CanalRowState>{row(true, u"MB"_s, u" "_s, u"x"_s, u"Mesiobuccal"_s)}
        << u"MB — Mesiobuccal: Enter a valid length"_s << QString();
    // MB has no length and is skipped. The extra has a length but no name, so it fails.
    QTest::newRow("extra with a length needs a name")
        << QList<CanalRowState>{mb, row(false, u"X1"_s, QString(), u"18"_s)}
        << u"Enter a name for the extra canal"_s << QString();
    // Rows are checked in order and the first error is the one reported.
    QTest::newRow("the first failing row decides")
        << QList<CanalRowState>{withLength(mb, u"0"_s), row(false, u"X1"_s, QString(), u"18"_s)}
        << u"MB — Mesiobuccal: Enter a valid length"_s << QString();
    // An extra with neither name nor length is dropped. With MB also empty, the stored value is an
    // empty string.
    QTest::newRow("an empty extra is dropped")
        << QList<CanalRowState>{mb, row(false, u"X1"_s, QString(), QString())} << QString()
        << QString();
    // An extra is named in the error by its name alone, with no code.
    QTest::newRow("an extra's invalid length names it")
        << QList<CanalRowState>{row(false, u"X1"_s, u"Lateral"_s, u"-1"_s)}
        << u"Lateral: Enter a valid length"_s << QString();
}

void TestCanalLengthDialog::saveRules()
{
    QFETCH(QList<CanalRowState>, rows);
    QFETCH(QString, error);
    QFETCH(QString, stored);
    const CanalRows::SaveOutcome outcome = CanalRows::save(rows, S(false));
    // An absent error compares as an empty string. Every case with an error expects an empty
    // stored value.
    QCOMPARE(outcome.error.value_or(QString()), error);
    QCOMPARE(outcome.value, stored);
}

void TestCanalLengthDialog::displayName()
{
    // A blank extra name falls back to a generic label. The flag picks its language: true gives
    // the Arabic label, false the English one.
    QCOMPARE(row(false, u"X1"_s, u" "_s, QString()).displayName(true), u"قناة إضافية"_s);
    QCOMPARE(row(false, u"X1"_s, QString(), QString()).displayName(false), u"Extra canal"_s);
    // A catalog row shows its code, a dash and the trimmed edited name, which wins over the
    // default name.
    QCOMPARE(row(true, u"P"_s, u" Back "_s, QString(), u"Palatal"_s).displayName(false),
             u"P — Back"_s);
    QCOMPARE(CanalRows::open(u"abc"_s, QString(), false).size(),
             1); // not a number: tooth 0, one canal
}

void TestCanalLengthDialog::emptyToothSavesNothing()
{
    // An empty value opens tooth 16 with its catalog canals only, all with empty lengths.
    Open o(u"16"_s, QString());
    QVERIFY(o.dialog);
    QCOMPARE(o.dialog->accessibleName(), u"Canal length — Tooth 16"_s);
    for (const QString &code : {u"MB1"_s, u"DB"_s, u"MB2"_s, u"P"_s})
        QVERIFY(o.row(code) && o.field(code, u"canalLength"_s)->text().isEmpty());
    o.click(u"canalSave"_s);
    QTRY_VERIFY(o.result.has_value());
    // Saving with no lengths answers an empty string. This is distinct from a close, which answers
    // an empty inner optional.
    QCOMPARE(*o.result, std::optional<QString>(QString()));
}

void TestCanalLengthDialog::addAndRemoveExtras()
{
    // The stored extra X1 comes back as a row, so the two clicks on addCanal create X2 and X3.
    Open o(u"11"_s, u"[{\"code\":\"X1\",\"name\":\"Lateral\",\"length\":\"19\"}]"_s);
    o.click(u"addCanal"_s);
    o.click(u"addCanal"_s);
    QVERIFY(o.row(u"X2"_s) && o.row(u"X3"_s));
    o.field(u"X3"_s, u"canalName"_s)->setText(u"Accessory"_s);
    o.field(u"X3"_s, u"canalLength"_s)->setText(u"17"_s);
    // Remove X1 and X2; a catalog canal has no remove button, only edit.
    QTest::mouseClick(o.row(u"X1"_s)->findChild<QToolButton *>(), Qt::LeftButton);
    QTest::mouseClick(o.row(u"X2"_s)->findChild<QToolButton *>(), Qt::LeftButton);
    // Tooth 11 has the catalog canal C, and its single tool button is Edit.
    QCOMPARE(o.row(u"C"_s)->findChild<QToolButton *>()->toolTip(), u"Edit"_s);
    o.field(u"C"_s, u"canalLength"_s)->setText(u"21"_s);
    o.click(u"canalSave"_s);
    QTRY_VERIFY(o.result.has_value());
    // Catalog canals come first, then the extras that remain. C keeps its catalog name because its
    // name was not edited.
    QCOMPARE(o.result->value(),
             u"[{\"code\":\"C\",\"name\":\"Single canal\",\"length\":\"21\"},"
             "{\"code\":\"X3\",\"name\":\"Accessory\",\"length\":\"17\"}]"_s);
}

void TestCanalLengthDialog::errorLineThenSave()
{
    Open o(u"36"_s, QString());
    auto *mbButton = o.row(u"MB"_s)->findChild<QToolButton *>();
    QTest::mouseClick(mbButton, Qt::LeftButton); // edit: the name field shows, with the focus
    // While a row is being edited, its button's tooltip reads Save.
    QCOMPARE(mbButton->toolTip(), u"Save"_s);
    AppField *name = o.field(u"MB"_s, u"canalName"_s);
    QVERIFY(name->isVisible());
    // The name is emptied so the stored name comes out empty later.
    name->setText(QString());
    o.field(u"MB"_s, u"canalLength"_s)->setText(u"abc"_s);
    o.click(u"canalSave"_s);
    // Lets the error label's show be handled before it is read.
    QApplication::processEvents();
    QCOMPARE(o.error(), u"MB — Mesiobuccal: Enter a valid length"_s);
    // A refused save keeps the dialog open and gives no answer.
    QVERIFY(!o.result.has_value() && !o.dialog->isFinished());
    // A click outside does not close it.
    QTest::mouseClick(o.dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!o.dialog->isFinished());
    // Adding a canal clears the error; Enter in a length field saves.
    o.click(u"addCanal"_s);
    QVERIFY(o.error().isEmpty());
    QLineEdit *length = o.field(u"MB"_s, u"canalLength"_s)->lineEdit();
    length->setText(u"21,5"_s);
    // Return in a length field triggers the save, and the corrected 21,5 is now accepted.
    QTest::keyClick(length, Qt::Key_Return);
    QTRY_VERIFY(o.result.has_value());
    // The emptied name is stored empty; read again, the default name stands in for it.
    QCOMPARE(o.result->value(), u"[{\"code\":\"MB\",\"name\":\"\",\"length\":\"21,5\"}]"_s);
    QCOMPARE(CanalCatalog::entriesForTooth(36, o.result->value(), false).first().name,
             u"Mesiobuccal"_s);
}

void TestCanalLengthDialog::closingGivesNothing_data()
{
    QTest::addColumn<QString>("how");
    // Every way of closing must answer an empty inner optional, even though a length was edited.
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("Esc, the focus gone from the dialog") << u"esc outside"_s;
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("the page goes away") << u"gone"_s;
}

void TestCanalLengthDialog::closingGivesNothing()
{
    QFETCH(QString, how);
    Open o(u"14"_s, u"[{\"code\":\"B\",\"name\":\"Buccal\",\"length\":\"20\"}]"_s);
    // This edit to 22 must not reach the answer.
    o.field(u"B"_s, u"canalLength"_s)->setText(u"22"_s);
    if (how == u"esc") {
        QTest::keyClick(o.field(u"B"_s, u"canalLength"_s)->lineEdit(), Qt::Key_Escape);
    } else if (how == u"esc outside") {
        // The control that had the focus went (an extra canal removed, say): the key goes to
        // the window.
        QVERIFY(QTest::qWaitForWindowActive(o.window.get()));
        // With the focus cleared, Esc goes to the window and not to a control in the dialog.
        QApplication::focusWidget()->clearFocus();
        QTest::keyClick(o.window.get(), Qt::Key_Escape);
    } else if (how == u"cancel") {
        QTest::mouseClick(o.dialog->findChild<QPushButton *>(u"dialogCancel"_s), Qt::LeftButton);
    } else {
        // Destroying the window takes the dialog with it. The shared answer still lets the
        // coroutine record the close.
        o.window.reset();
    }
    QTRY_VERIFY(o.result.has_value());
    // The outer optional is set and the inner one is empty: closed without saving.
    QVERIFY(!o.result->has_value());
}

// From the keyboard: it opens on the first canal's length, Tab goes down the canals, a canal
// added last included, then to "add canal" and the actions.
void TestCanalLengthDialog::keyboardOrder()
{
    Open o(u"14"_s, u"[{\"code\":\"B\",\"name\":\"Buccal\",\"length\":\"20\"}]"_s);
    QVERIFY(QTest::qWaitForWindowActive(o.window.get()));
    // The dialog opens with the focus on the first canal's length field.
    QCOMPARE(QApplication::focusWidget(), o.field(u"B"_s, u"canalLength"_s)->lineEdit());
    // Tooth 14's stored entry has only the catalog canal B, so the added extra gets the code X1.
    o.click(u"addCanal"_s);
    QStringList stops;
    // Twelve Tabs make one full cycle. After Save the focus wraps back to B, and rows B and P give
    // three stops each.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *w = QApplication::focusWidget();
        QWidget *row = w;
        while (row && !row->objectName().startsWith(u"canalRow_"))
            row = row->parentWidget();
        // mid(9) drops the nine-character "canalRow_" prefix and leaves the canal code. Outside
        // any row, the widget's own name is recorded.
        stops.append(row ? row->objectName().mid(9) : w->objectName());
    }
    QCOMPARE(stops,
             (QStringList{u"X1"_s,
                          u"X1"_s,
                          u"addCanal"_s,
                          u"dialogCancel"_s,
                          u"canalSave"_s,
                          u"B"_s,
                          u"B"_s,
                          u"B"_s,
                          u"P"_s,
                          u"P"_s,
                          u"P"_s,
                          u"X1"_s}));
    // Closed, so that the task that waits for it ends before the test does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(o.result.has_value());
}

QTEST_MAIN(TestCanalLengthDialog)
#include "tst_canal_length_dialog.moc"
