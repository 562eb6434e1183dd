// The patient's own pages against the real local practice server, as a user drives them, in
// Arabic and in English: the patient file with its bookings, invoices and lab bills as the
// server keeps them, and a payment taken on an invoice read back from the server.
#include "e2e_practice.h"
#include "page_probes.h"

#include "features/treatments/image_files_picker.h"
#include "features/treatments/tooth_glyph.h"
#include "lookup/lookup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A label's text without the direction marks that keep numbers in their order.
QString plain(QString text)
{
    // Strips the left-to-right and right-to-left marks and the directional isolate characters, so
    // label texts compare equal in English and Arabic layouts.
    for (const char16_t mark : {u'\u200e', u'\u200f', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// Texts of the visible widgets with the given object name that are QLabels, marks stripped, in the
// order visibleNamed gives them; other widget types are skipped.
QStringList labelTexts(const QWidget *root, const QString &objectName)
{
    QStringList texts;
    for (QWidget *widget : visibleNamed(root, objectName)) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(plain(label->text()));
    }
    return texts;
}

// Takes the list by value and returns it sorted, so comparisons do not depend on the order in
// which widgets or rows come.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Hands the form the files a user would pick in the system's dialog.
class FakeImagePicker final : public ImageFilesPicker
{
public:
    // Files returned by every pick; the list is never cleared, so each later pick returns the same
    // files.
    QStringList next;

    QCoro::Task<QStringList> pickImages(S) override { co_return next; }
};

} // namespace

// All slots share one running practice from E2ePractice::shared(); four of the five create their
// own patient through the API before opening the program, and the other creates one through the
// form.
class TestE2ePatients final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // General UI effects are turned off so widgets show without animation; a practice that did
        // not start stops the run with its startup log.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        QVERIFY2(E2ePractice::shared().isRunning(), qPrintable(E2ePractice::shared().startupLog()));
    }

    void patientFileShowsAndTakesAPayment_data();
    void patientFileShowsAndTakesAPayment();
    void labBillAndInvoiceDialogsStoreAsTyped();
    void treatmentChartAndForm();
    void patientFormListAndDeletion();
    void medicalHistoryAndMedicationCheck();
};

void TestE2ePatients::patientFileShowsAndTakesAPayment_data()
{
    // Each row runs the same test in one locale, with a patient name, the label the currency shows
    // in that locale and the second payment as a user there would type it.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("usd");   // the currency's label
    QTest::addColumn<QString>("typed"); // the second payment as typed, 50.25
    QTest::newRow("en") << u"en"_s << u"Nadia Karam"_s << u"USD"_s << u"50,25"_s;
    // The Arabic row types 50.25 in Arabic-Indic digits with the Arabic decimal separator; the
    // English row uses a comma.
    QTest::newRow("ar") << u"ar"_s << u"نادية كرم"_s << u"دولار"_s << u"٥٠٫٢٥"_s;
}

void TestE2ePatients::patientFileShowsAndTakesAPayment()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, usd);
    QFETCH(QString, typed);
    E2ePractice &practice = E2ePractice::shared();
    const QDate today = QDate::currentDate();

    // A patient of the practice with a booking, an invoice partly paid and a lab bill.
    const qint64 patient = practice
                               .send("POST",
                                     u"/patients"_s,
                                     {{u"name"_s, name},
                                      {u"phone"_s, u"+963944321987"_s},
                                      {u"age"_s, 34},
                                      {u"gender"_s, u"female"_s}})[u"id"_s]
                               .toInteger();
    QVERIFY(patient > 0);
    const QJsonArray types = practice.get(u"/lookups/treatment-types"_s).toArray();
    QVERIFY(!types.isEmpty());
    practice.send("POST",
                  u"/appointments"_s,
                  {{u"patient_id"_s, patient},
                   {u"treatment_type_id"_s, types.at(0)[u"id"_s]},
                   {u"date"_s, today.addDays(3).toString(u"yyyy-MM-dd"_s)},
                   {u"time"_s, u"11:45"_s}});
    // The invoice id is needed for the payment route below.
    const qint64 invoice = practice
                               .send("POST",
                                     u"/patients/%1/invoices"_s.arg(patient),
                                     {{u"total_amount"_s, 300}, {u"currency"_s, u"USD"_s}})[u"id"_s]
                               .toInteger();
    practice.send("POST",
                  u"/invoices/%1/payments"_s.arg(invoice),
                  {{u"amount"_s, 100}, {u"currency"_s, u"USD"_s}});
    practice.send("POST",
                  u"/patients/%1/lab-bills"_s.arg(patient),
                  {{u"lab_name"_s, u"Pearl Lab"_s},
                   {u"amount"_s, 60.5},
                   {u"currency"_s, u"USD"_s},
                   {u"date"_s, today.toString(u"yyyy-MM-dd"_s)}});
    // Checks only the last request, the lab bill, which must answer 201 Created.
    QCOMPARE(practice.lastStatus(), 201);

    // The program signs in against the same practice in the row's locale.
    E2eProgram program(practice, locale);
    QVERIFY(program.signedIn());
    QWidget *file = program.open(u"/patients/%1"_s.arg(patient), u"PatientFileScreen"_s);
    QVERIFY(file);
    const QJsonValue record = practice.get(u"/patients/%1"_s.arg(patient));
    // The title is compared with the server's stored name, retrying for up to 15 s while the file
    // loads.
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"patientFileTitle"_s),
                              QStringList{record[u"name"_s].toString()},
                              15000);

    // Its bookings, by time and type as the server keeps them.
    clickShown(file->findChild<QAbstractButton *>(u"tab_appointments"_s));
    QStringList bookings;
    // Each expected card name is the booking's time, a space and the type's name in the row's
    // language, such as 11:45 followed by the English or Arabic type name.
    for (const QJsonValue &booking : record[u"appointments"_s].toArray()) {
        const QJsonValue type = booking[u"treatment_type"_s];
        bookings.append(booking[u"time"_s].toString() + u' '
                        + type[locale == u"ar" ? u"name_ar"_s : u"name_en"_s].toString());
    }
    // With exactly one booking, the sorted card names are compared with this list as built.
    QCOMPARE(bookings.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(sorted(accessibleNames(file, u"appointmentCard"_s)), bookings, 15000);

    // Its invoice and the payment on it; a second payment typed in is stored and shown.
    clickShown(file->findChild<QAbstractButton *>(u"tab_billing"_s));
    // Amounts show as number, space and the localized currency label; the whole amounts 300 and
    // 100 show without decimals.
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"invoiceTotal"_s),
                              QStringList{u"300 "_s + usd},
                              15000);
    QCOMPARE(labelTexts(file, u"paymentAmount"_s), QStringList{u"100 "_s + usd});
    // One invoice, so exactly one add-payment button is visible.
    const QList<QWidget *> pay = visibleNamed(file, u"addPaymentButton"_s);
    QCOMPARE(pay.size(), 1);
    clickShown(pay.first());
    QPointer<ModalDialog> dialog = waitForModal(program.app(), u"paymentDialog"_s);
    QVERIFY(dialog);
    // The field writes what it reads of the typed text in ASCII, as it is sent.
    QVERIFY(!typeInto(dialog, u"paymentAmountField"_s, typed));
    QCOMPARE(dialog->findChild<QWidget *>(u"paymentAmountField"_s)->findChild<QLineEdit *>()->text(),
             u"50.25"_s);
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    // Both payments must show, compared without regard to order.
    QTRY_COMPARE_WITH_TIMEOUT(sorted(labelTexts(file, u"paymentAmount"_s)),
                              sorted({u"100 "_s + usd, u"50.25 "_s + usd}),
                              15000);
    const QJsonArray invoices = practice.get(u"/patients/%1/invoices"_s.arg(patient)).toArray();
    QCOMPARE(invoices.size(), 1);
    // The server's paid amount is 100 + 50.25 = 150.25, and the new payment is second in its list,
    // dated today though no date was typed.
    QCOMPARE(invoices.at(0)[u"paid_amount"_s], QJsonValue(150.25));
    QCOMPARE(invoices.at(0)[u"payments"_s][1][u"amount"_s], QJsonValue(50.25));
    QCOMPARE(invoices.at(0)[u"payments"_s][1][u"date"_s],
             QJsonValue(today.toString(u"yyyy-MM-dd"_s)));

    // Its lab bill.
    clickShown(file->findChild<QAbstractButton *>(u"tab_lab"_s));
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"labBillName"_s),
                              QStringList{u"Pearl Lab"_s},
                              15000);
    // The stored 60.5 shows with two decimals as 60.50.
    QCOMPARE(labelTexts(file, u"labBillAmount"_s), QStringList{u"60.50 "_s + usd});
}

void TestE2ePatients::labBillAndInvoiceDialogsStoreAsTyped()
{
    E2ePractice &practice = E2ePractice::shared();
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const qint64 patient = practice
                               .send("POST",
                                     u"/patients"_s,
                                     {{u"name"_s, u"Samir Haddad"_s},
                                      {u"phone"_s, u"+963933111222"_s},
                                      {u"age"_s, 51},
                                      {u"gender"_s, u"male"_s}})[u"id"_s]
                               .toInteger();
    QVERIFY(patient > 0);
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *file = program.open(u"/patients/%1"_s.arg(patient), u"PatientFileScreen"_s);
    QVERIFY(file);

    // A lab bill typed into its dialog.
    clickShown(file->findChild<QAbstractButton *>(u"tab_lab"_s));
    QWidget *addBill = nullptr;
    // Waits for the add button to be visible and keeps the first one, assigned inside the
    // condition.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(file, u"addLabBillButton"_s).isEmpty()
                                 && (addBill = visibleNamed(file, u"addLabBillButton"_s).first()),
                             15000);
    clickShown(addBill);
    QPointer<ModalDialog> dialog = waitForModal(program.app(), u"labBillDialog"_s);
    QVERIFY(dialog);
    QVERIFY(typeInto(dialog, u"labNameField"_s, u"Cedar Crown Lab"_s));
    // The cost is typed in Arabic-Indic digits with the Arabic decimal separator and must be
    // stored and shown as 125.75, with USD and today's date though neither was typed.
    QVERIFY(typeInto(dialog, u"labCostField"_s, u"١٢٥٫٧٥"_s));
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"labBillName"_s),
                              QStringList{u"Cedar Crown Lab"_s},
                              15000);
    QCOMPARE(labelTexts(file, u"labBillAmount"_s), QStringList{u"125.75 USD"_s});
    const QJsonArray bills = practice.get(u"/patients/%1/lab-bills"_s.arg(patient)).toArray();
    QCOMPARE(bills.size(), 1);
    QCOMPARE(bills.at(0)[u"lab_name"_s], QJsonValue(u"Cedar Crown Lab"_s));
    QCOMPARE(bills.at(0)[u"amount"_s], QJsonValue(125.75));
    QCOMPARE(bills.at(0)[u"currency"_s], QJsonValue(u"USD"_s));
    QCOMPARE(bills.at(0)[u"date"_s], QJsonValue(today));

    // An invoice added, then its total edited.
    clickShown(file->findChild<QAbstractButton *>(u"tab_billing"_s));
    QWidget *addInvoice = nullptr;
    // Same wait-and-capture as for the lab bill button.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(file, u"addInvoiceButton"_s).isEmpty()
                                 && (addInvoice = visibleNamed(file, u"addInvoiceButton"_s).first()),
                             15000);
    clickShown(addInvoice);
    dialog = waitForModal(program.app(), u"invoiceFormDialog"_s);
    QVERIFY(dialog);
    QVERIFY(typeInto(dialog, u"invoiceTotalField"_s, u"480.5"_s));
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    // The typed 480.5 shows with two decimals as 480.50.
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"invoiceTotal"_s),
                              QStringList{u"480.50 USD"_s},
                              15000);
    QJsonArray invoices = practice.get(u"/patients/%1/invoices"_s.arg(patient)).toArray();
    QCOMPARE(invoices.size(), 1);
    QCOMPARE(invoices.at(0)[u"total_amount"_s], QJsonValue(480.5));
    QCOMPARE(invoices.at(0)[u"currency"_s], QJsonValue(u"USD"_s));

    const QList<QWidget *> cards = visibleNamed(file, u"invoiceCard"_s);
    QCOMPARE(cards.size(), 1);
    // Editing is reached through the single invoice card's menu, as a user would.
    QAction *edit = cardMenuAction(cards.first(),
                                   u"invoiceMenuButton"_s,
                                   u"invoiceMenu"_s,
                                   u"editInvoiceAction"_s);
    QVERIFY(edit);
    edit->trigger();
    dialog = waitForModal(program.app(), u"invoiceFormDialog"_s);
    QVERIFY(dialog);
    // The new total is typed in Extended Arabic-Indic digits and must come out as 512.25; the edit
    // must leave one invoice, not add a second.
    QVERIFY(typeInto(dialog, u"invoiceTotalField"_s, u"۵۱۲٫۲۵"_s));
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    QTRY_COMPARE_WITH_TIMEOUT(labelTexts(file, u"invoiceTotal"_s),
                              QStringList{u"512.25 USD"_s},
                              15000);
    invoices = practice.get(u"/patients/%1/invoices"_s.arg(patient)).toArray();
    QCOMPARE(invoices.size(), 1);
    QCOMPARE(invoices.at(0)[u"total_amount"_s], QJsonValue(512.25));
}

void TestE2ePatients::treatmentChartAndForm()
{
    E2ePractice &practice = E2ePractice::shared();
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const qint64 patient = practice
                               .send("POST",
                                     u"/patients"_s,
                                     {{u"name"_s, u"Lina Aswad"_s},
                                      {u"phone"_s, u"+963944555666"_s},
                                      {u"age"_s, 40},
                                      {u"gender"_s, u"female"_s}})[u"id"_s]
                               .toInteger();
    QVERIFY(patient > 0);
    QJsonValue type;
    // The loop keeps the last treatment type whose audience is anything but child.
    for (const QJsonValue &candidate : practice.get(u"/lookups/treatment-types"_s).toArray()) {
        if (candidate[u"audience"_s].toString() != u"child")
            type = candidate;
    }
    QVERIFY(type.isObject());
    // A completed treatment on teeth 26 and 47 is stored first, so the chart has teeth to tint
    // before the form adds one.
    practice.send("POST",
                  u"/patients/%1/treatments"_s.arg(patient),
                  {{u"treatment_type_id"_s, type[u"id"_s]},
                   {u"date"_s, today},
                   {u"status"_s, u"completed"_s},
                   {u"teeth"_s,
                    QJsonArray{QJsonObject{{u"tooth_number"_s, u"26"_s}},
                               QJsonObject{{u"tooth_number"_s, u"47"_s}}}}});
    QCOMPARE(practice.lastStatus(), 201);

    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    // The picture's temporary directory lives for the whole test; the fake picker is published in
    // the app's lookup before the file opens, so the form's add-picture button gets this file
    // rather than a system dialog.
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(u"bitewing.png"_s);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    FakeImagePicker picker;
    picker.next = {picture};
    program.app()->lookup()->publish<ImageFilesPicker>(&picker);
    QWidget *file = program.open(u"/patients/%1"_s.arg(patient), u"PatientFileScreen"_s);
    QVERIFY(file);

    // The chart tints the teeth the server holds treated, and only those.
    clickShown(file->findChild<QAbstractButton *>(u"tab_treatments"_s));
    // Numbers of the teeth that carry a colour in any visible history chart, sorted and with
    // duplicates removed, since more than one chart can show the same tooth.
    const auto tinted = [file] {
        QStringList teeth;
        for (QWidget *chart : visibleNamed(file, u"historyChart"_s)) {
            for (auto *tooth : chart->findChildren<ToothGlyph *>()) {
                if (tooth->options().color)
                    teeth.append(QString::number(tooth->options().number));
            }
        }
        teeth.sort();
        teeth.removeDuplicates();
        return teeth;
    };
    QStringList held;
    // The teeth the server holds across all of the patient's treatments.
    for (const QJsonValue &treatment :
         practice.get(u"/patients/%1"_s.arg(patient))[u"treatments"_s].toArray()) {
        for (const QJsonValue &tooth : treatment[u"teeth"_s].toArray())
            held.append(tooth[u"tooth_number"_s].toString());
    }
    QCOMPARE(sorted(held), (QStringList{u"26"_s, u"47"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(tinted(), sorted(held), 15000);

    // A treatment with a tooth, its canal length and a picture, as the form is filled in.
    QWidget *add = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(file, u"addTreatmentButton"_s).isEmpty()
                                 && (add = visibleNamed(file, u"addTreatmentButton"_s).first()),
                             15000);
    clickShown(add);
    QWidget *form = program.shown(u"TreatmentFormScreen"_s);
    QVERIFY(form);
    auto *typeBox = form->findChild<QWidget *>(u"typeField"_s)->findChild<QComboBox *>();
    QVERIFY(typeBox);
    // The type box fills from the server, so it is typed into only once it is enabled and has
    // items; typing the name selects the matching item by keyboard search.
    QTRY_VERIFY_WITH_TIMEOUT(typeBox->isEnabled() && typeBox->count() > 0, 15000);
    typeBox->setFocus();
    QTest::keyClicks(typeBox, type[u"name_en"_s].toString());
    QCOMPARE(typeBox->currentText(), type[u"name_en"_s].toString());

    // The teeth card opens a picker sheet; Space on the focused tooth 11 selects it, and saving
    // must leave one chip on the form.
    clickShown(form->findChild<QWidget *>(u"teethCard"_s));
    QPointer<ModalDialog> sheet = waitForTopmostDialog(program.app(), 5000);
    QVERIFY(sheet);
    QWidget *chart = sheet->findChild<QWidget *>(u"toothPickerChart"_s);
    QVERIFY(chart);
    QWidget *tooth = chart->findChild<QWidget *>(u"tooth_11"_s);
    QVERIFY(tooth);
    tooth->setFocus();
    QTest::keyClick(tooth, Qt::Key_Space);
    clickShown(sheet->findChild<QWidget *>(u"toothPickerSave"_s));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNamed(form, u"toothChip"_s).size(), 1, 5000);

    // Clicking the chip opens the canal dialog, where a length of 21.5 goes into row C.
    clickShown(visibleNamed(form, u"toothChip"_s).first());
    QPointer<ModalDialog> canal = waitForTopmostDialog(program.app(), 5000);
    QVERIFY(canal);
    QWidget *row = canal->findChild<QWidget *>(u"canalRow_C"_s);
    QVERIFY(row);
    QVERIFY(typeInto(row, u"canalLength"_s, u"21.5"_s));
    clickShown(canal->findChild<QWidget *>(u"canalSave"_s));
    // The QPointer goes null if the dialog is deleted, so the wait passes whether it is hidden or
    // destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!canal || !canal->isVisible(), 5000);

    clickShown(form->findChild<QWidget *>(u"treatmentImageAdd"_s));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNamed(form, u"treatmentImageTile"_s).size(), 1, 5000);
    // The notes are particular to this test and identify the new treatment on the server
    // afterwards.
    QVERIFY(typeInto(form, u"notesField"_s, u"Pulp exposed, dressed"_s));
    clickShown(form->findChild<QWidget *>(u"saveButton"_s));
    QVERIFY(program.shown(u"PatientFileScreen"_s));

    // Returns the patient's treatment whose notes match, or an empty object while none is stored
    // yet.
    const auto madeTreatment = [&practice, patient] {
        for (const QJsonValue &treatment :
             practice.get(u"/patients/%1"_s.arg(patient))[u"treatments"_s].toArray()) {
            if (treatment[u"notes"_s].toString() == u"Pulp exposed, dressed")
                return treatment.toObject();
        }
        return QJsonObject();
    };
    QJsonObject made;
    QTRY_VERIFY_WITH_TIMEOUT(!(made = madeTreatment()).isEmpty(), 15000);
    QCOMPARE(made[u"teeth"_s].toArray().size(), 1);
    QCOMPARE(made[u"teeth"_s][0][u"tooth_number"_s], QJsonValue(u"11"_s));
    // The canal lengths come back as one JSON string, not an array, holding the canal code, its
    // name and the length as text.
    QCOMPARE(made[u"teeth"_s][0][u"canal_length"_s],
             QJsonValue(u"[{\"code\":\"C\",\"name\":\"Single canal\",\"length\":\"21.5\"}]"_s));
    QCOMPARE(made[u"date"_s], QJsonValue(today));
    // Images are checked in the database directly: one row for the treatment, with a PNG MIME
    // type.
    QTRY_COMPARE_WITH_TIMEOUT(
        practice
            .row(u"SELECT count(*), min(mime_type) FROM treatment_images WHERE treatment_id = ?"_s,
                 {made[u"id"_s].toInteger()}),
        (QVariantList{1, u"image/png"_s}),
        15000);
    // The chart then tints the new tooth 11 next to 26 and 47.
    QTRY_COMPARE_WITH_TIMEOUT(tinted(), (QStringList{u"11"_s, u"26"_s, u"47"_s}), 15000);
}

void TestE2ePatients::patientFormListAndDeletion()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *list = program.open(u"/patients"_s, u"PatientsScreen"_s);
    QVERIFY(list);

    // A patient typed into the form is stored as typed.
    clickShown(list->findChild<QWidget *>(u"addPatientButton"_s));
    QWidget *form = program.shown(u"PatientFormScreen"_s);
    QVERIFY(form);
    QVERIFY(typeInto(form, u"nameField"_s, u"Rima Aboud"_s));
    // The phone is typed without a country code.
    QVERIFY(typeInto(form, u"phoneField"_s, u"944778899"_s));
    QVERIFY(typeInto(form, u"addressField"_s, u"Latakia, Corniche"_s));
    QVERIFY(typeInto(form, u"ageField"_s, u"29"_s));
    QVERIFY(typeInto(form, u"referringField"_s, u"Dr. Hani"_s));
    clickShown(form->findChild<QWidget *>(u"genderFemale"_s));
    clickShown(form->findChild<QWidget *>(u"savePatientButton"_s));
    list = program.shown(u"PatientsScreen"_s);
    QVERIFY(list);
    const QJsonArray found = practice.get(u"/patients?search=Rima%20Aboud"_s).toArray();
    QCOMPARE(found.size(), 1);
    const QJsonObject stored = found.at(0).toObject();
    QCOMPARE(stored[u"name"_s], QJsonValue(u"Rima Aboud"_s));
    // The server keeps the phone with +963 before the nine typed digits, and the age as a number.
    QCOMPARE(stored[u"phone"_s], QJsonValue(u"+963944778899"_s));
    QCOMPARE(stored[u"address"_s], QJsonValue(u"Latakia, Corniche"_s));
    QCOMPARE(stored[u"age"_s], QJsonValue(29));
    QCOMPARE(stored[u"gender"_s], QJsonValue(u"female"_s));
    QCOMPARE(stored[u"referring_doctor"_s], QJsonValue(u"Dr. Hani"_s));

    // The list's search (sent on Enter) shows what the server finds for the same words.
    QVERIFY(typeInto(list, u"patientSearch"_s, u"Rima"_s));
    QTest::keyClick(list->findChild<QLineEdit *>(u"patientSearch"_s), Qt::Key_Return);
    QStringList names;
    for (const QJsonValue &patient : practice.get(u"/patients?search=Rima"_s).toArray())
        names.append(patient[u"name"_s].toString());
    QTRY_COMPARE_WITH_TIMEOUT(sorted(accessibleNames(list, u"patientCard"_s)), sorted(names), 15000);

    // Deleting it from its card's menu removes it from the server and the list.
    QWidget *card = waitForAccessibleName(list, u"patientCard"_s, u"Rima Aboud"_s);
    QVERIFY(card);
    QAction *remove = cardMenuAction(card,
                                     u"patientMenuButton"_s,
                                     u"patientMenu"_s,
                                     u"deletePatientAction"_s);
    QVERIFY(remove);
    remove->trigger();
    QPointer<ModalDialog> confirm = waitForModal(program.app(), u"deletePatientDialog"_s);
    QVERIFY(confirm);
    // After the confirm, both the server's search and the list must lose the patient.
    clickShown(confirm->findChild<QWidget *>(u"deletePatientConfirm"_s));
    QTRY_VERIFY_WITH_TIMEOUT(practice.get(u"/patients?search=Rima%20Aboud"_s).toArray().isEmpty(),
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(!accessibleNames(list, u"patientCard"_s).contains(u"Rima Aboud"_s),
                             15000);
}

void TestE2ePatients::medicalHistoryAndMedicationCheck()
{
    E2ePractice &practice = E2ePractice::shared();
    // This patient is created without a phone.
    const qint64 patient = practice
                               .send("POST",
                                     u"/patients"_s,
                                     {{u"name"_s, u"Huda Nasser"_s},
                                      {u"age"_s, 44},
                                      {u"gender"_s, u"female"_s}})[u"id"_s]
                               .toInteger();
    QVERIFY(patient > 0);
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *file = program.open(u"/patients/%1"_s.arg(patient), u"PatientFileScreen"_s);
    QVERIFY(file);
    clickShown(file->findChild<QAbstractButton *>(u"tab_medical"_s));

    // A medication added and saved is the one the server keeps.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(file, u"medicationsInput"_s).isEmpty(), 15000);
    QVERIFY(typeInto(file, u"medicationsInput"_s, u"Warfarin 5 mg"_s));
    QTest::keyClick(visibleNamed(file, u"medicationsInput"_s).first()->findChild<QLineEdit *>(),
                    Qt::Key_Return);
    clickShown(file->findChild<QWidget *>(u"saveMedicalButton"_s));
    const QString path = u"/patients/%1/medical-record"_s.arg(patient);
    // The server must keep it as the single item of the record's medication_items.
    QTRY_COMPARE_WITH_TIMEOUT(practice.get(path)[u"record"_s][u"medication_items"_s].toArray(),
                              QJsonArray{u"Warfarin 5 mg"_s},
                              15000);

    // The check's alert says what the server answers for that medication.
    QVERIFY(typeInto(file, u"checkInput"_s, u"Ibuprofen"_s));
    // Return in the check input opens the alert; the same check is then asked of the server, and
    // its message, which must not be empty, must be the alert's text.
    QTest::keyClick(visibleNamed(file, u"checkInput"_s).first()->findChild<QLineEdit *>(),
                    Qt::Key_Return);
    QPointer<ModalDialog> alert = waitForModal(program.app(), u"medicationAlert"_s);
    QVERIFY(alert);
    const QJsonValue advice = practice.send("POST",
                                            u"/patients/%1/check-medication"_s.arg(patient),
                                            {{u"medication"_s, u"Ibuprofen"_s}});
    QVERIFY(!advice[u"message"_s].toString().isEmpty());
    QCOMPARE(accessibleNames(alert, u"alertMessage"_s),
             QStringList{advice[u"message"_s].toString()});
    clickShown(alert->findChild<QWidget *>(u"alertClose"_s));
}

QTEST_MAIN(TestE2ePatients)
#include "tst_e2e_patients.moc"
