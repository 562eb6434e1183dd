/*
 * Drives PatientFormScreen through PatientPagesHarness, which routes to the add or edit page,
 * answers requests from scripted replies, records them, and supplies a scripted contact picker.
 * The tests check that validation blocks any request and check the JSON body of POST and PUT. They
 * also cover loading and retrying the edit record, refusing a save offline, turning a picked
 * contact into a name and number, and the Tab order as a screen reader names it. Every helper
 * finds widgets by object name, so renaming an object in the form breaks these tests. openForm
 * waits for the record only when an edit form is not ready yet.
 */
#include "patient_pages_harness.h"

#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/load_status.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/state_blocks.h"
#include "features/patients/patient_form_rules.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// This record serves as both the GET and the PUT reply. The expected PUT body is this record
// without its id.
QJsonObject storedPatient()
{
    return {{u"id"_s, 5},
            {u"name"_s, u"Rana Haddad"_s},
            {u"phone"_s, u"+963944123456"_s},
            {u"address"_s, u"Damascus"_s},
            {u"age"_s, 34},
            {u"gender"_s, u"female"_s},
            {u"referring_doctor"_s, u"Dr. Sami"_s}};
}

AppField *field(PatientFormScreen *form, const QString &name)
{
    return form->findChild<AppField *>(name);
}

QAbstractButton *saveButton(PatientFormScreen *form)
{
    return form->findChild<QAbstractButton *>(u"savePatientButton"_s);
}

QJsonObject lastBody(const PatientPagesHarness &h)
{
    return QJsonDocument::fromJson(h.server.lastRequest().body).object();
}

// gender is the object name of a radio button. A null pointer leaves both choices unchecked, which
// validation reports as required.
void fill(PatientFormScreen *form, const QString &name, const QString &age, const char *gender)
{
    field(form, u"nameField"_s)->setText(name);
    field(form, u"ageField"_s)->setText(age);
    if (gender)
        form->findChild<QRadioButton *>(QString::fromLatin1(gender))->click();
}

// The edit record arrives asynchronously. openForm waits up to 5 s for loadFinished, only if the
// form is not ready yet. The wait's result is not checked, so a failed load still returns the
// unready form, which editWaitsForTheRecord relies on.
PatientFormScreen *openForm(PatientPagesHarness &h, const QString &location)
{
    h.open({u"/patients"_s, location});
    PatientFormScreen *form = h.page<PatientFormScreen>();
    if (form && form->isEditing() && !form->isReady()) {
        QSignalSpy loaded(form, &PatientFormScreen::loadFinished);
        loaded.wait(5000);
    }
    return form;
}

// Optional name and selected values tell an absent value apart from an empty one.
PickedContact contact(std::optional<QString> name,
                      QStringList phones,
                      std::optional<QString> selected = std::nullopt)
{
    return PickedContact{std::move(name), std::move(phones), std::move(selected)};
}

} // namespace

class TestPatientForm final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validationStopsTheSave_data();
    void validationStopsTheSave();
    void addSendsTheBodyAndReturnsToTheList_data();
    void addSendsTheBodyAndReturnsToTheList();
    void numberTypedWithItsCountryIsSaved();
    void editFillsFromTheRecordAndPutsItBack();
    void editWaitsForTheRecord();
    void addRefusedOffline();
    void contactCandidates_data();
    void contactCandidates();
    void pickContact_data();
    void pickContact();
    void tabFollowsTheForm_data();
    void tabFollowsTheForm();
};

void TestPatientForm::validationStopsTheSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("withGender");
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("ageError");
    QTest::addColumn<QString>("genderError");
    const QString required = u"This field is required"_s;
    const QString invalidAge = u"Enter a valid age between 0 and 130"_s;
    // A name of spaces alone counts as blank. With nothing filled in, all three fields report the
    // required message.
    QTest::newRow("all blank") << u"  "_s << u""_s << false << required << required << required;
    // Ages 131 and -1 sit just outside 0..130. A fraction or a word also fails, so only whole
    // numbers in range pass.
    QTest::newRow("age 131") << u"Rana"_s << u"131"_s << true << u""_s << invalidAge << u""_s;
    QTest::newRow("age -1") << u"Rana"_s << u"-1"_s << true << u""_s << invalidAge << u""_s;
    QTest::newRow("age 12.5") << u"Rana"_s << u"12.5"_s << true << u""_s << invalidAge << u""_s;
    QTest::newRow("age in letters")
        << u"Rana"_s << u"ten"_s << true << u""_s << invalidAge << u""_s;
    QTest::newRow("no gender") << u"Rana"_s << u"40"_s << false << u""_s << u""_s << required;
}

void TestPatientForm::validationStopsTheSave()
{
    QFETCH(QString, name);
    QFETCH(QString, age);
    QFETCH(bool, withGender);
    QFETCH(QString, nameError);
    QFETCH(QString, ageError);
    QFETCH(QString, genderError);
    PatientPagesHarness h;
    PatientFormScreen *form = openForm(h, u"/patients/new"_s);
    // withGender always picks the male choice, because these rows only test whether some gender
    // was given.
    fill(form, name, age, withGender ? "genderMale" : nullptr);
    saveButton(form)->click();
    // The 100 ms pause leaves time for any request to reach the server before asserting that none
    // came.
    QTest::qWait(100);
    QCOMPARE(h.server.requestCount(), 0);
    QCOMPARE(field(form, u"nameField"_s)->errorText(), nameError);
    QCOMPARE(field(form, u"ageField"_s)->errorText(), ageError);
    QCOMPARE(form->findChild<FormField *>(u"genderField"_s)->errorText(), genderError);
}

void TestPatientForm::addSendsTheBodyAndReturnsToTheList_data()
{
    QTest::addColumn<QString>("age");
    // All three spellings must be sent as the number 42. Spaces are trimmed, and Arabic-Indic and
    // Eastern Arabic-Indic digits are read as ASCII digits.
    QTest::newRow("ASCII digits") << u" 42 "_s;
    QTest::newRow("Arabic-Indic digits") << u"\u0664\u0662"_s;
    QTest::newRow("Eastern Arabic-Indic digits") << u"\u06F4\u06F2"_s;
}

void TestPatientForm::addSendsTheBodyAndReturnsToTheList()
{
    QFETCH(QString, age);
    PatientPagesHarness h;
    h.server.on("POST", u"/patients"_s, ScriptedReply::json(201, QJsonObject{{u"id"_s, 8}}));
    PatientFormScreen *form = openForm(h, u"/patients/new"_s);
    // The from-contacts button appears on the add page. The edit test asserts it is absent.
    QVERIFY(form->findChild<QAbstractButton *>(u"fromContactsButton"_s));
    fill(form, u"  Rana  "_s, age, "genderFemale");
    // An address of spaces goes out as null, as the untouched phone and referring doctor do.
    field(form, u"addressField"_s)->setText(u"   "_s);
    // Return in the name field submits the form just as the save button does.
    QTest::keyClick(field(form, u"nameField"_s)->lineEdit(), Qt::Key_Return);
    // The save is asynchronous, so the return to the list is awaited rather than checked at once.
    QTRY_COMPARE(h.router->location(), u"/patients"_s);
    QCOMPARE(h.server.lastRequest().method, QByteArray("POST"));
    const QJsonObject expected{{u"name"_s, u"Rana"_s},
                               {u"phone"_s, QJsonValue::Null},
                               {u"address"_s, QJsonValue::Null},
                               {u"age"_s, 42},
                               {u"gender"_s, u"female"_s},
                               {u"referring_doctor"_s, QJsonValue::Null}};
    QCOMPARE(lastBody(h), expected);
}

void TestPatientForm::numberTypedWithItsCountryIsSaved()
{
    PatientPagesHarness h;
    h.server.on("POST", u"/patients"_s, ScriptedReply::json(201, QJsonObject{{u"id"_s, 8}}));
    PatientFormScreen *form = openForm(h, u"/patients/new"_s);
    fill(form, u"Rana"_s, u"42"_s, "genderFemale");
    // The number, with its + and country code, is typed key by key into the number box. The saved
    // phone must come out as the same E.164 string.
    QLineEdit *number = form->findChild<PhoneField *>(u"phoneField"_s)->numberInput();
    number->setFocus();
    // Casting to char only works because the typed text is plain ASCII.
    for (const QChar c : u"+963944123456"_s)
        QTest::keyClick(number, char(c.unicode()));
    saveButton(form)->click();
    QTRY_COMPARE(h.router->location(), u"/patients"_s);
    QCOMPARE(lastBody(h).value(u"phone"_s).toString(), u"+963944123456"_s);
}

void TestPatientForm::editFillsFromTheRecordAndPutsItBack()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, storedPatient()));
    h.server.on("PUT", u"/patients/5"_s, ScriptedReply::json(200, storedPatient()));
    PatientFormScreen *form = openForm(h, u"/patients/5/edit"_s);
    QVERIFY(form->isReady());
    QVERIFY(!form->findChild<QAbstractButton *>(u"fromContactsButton"_s));
    QCOMPARE(field(form, u"nameField"_s)->text(), u"Rana Haddad"_s);
    // The stored phone is checked through the controller's E.164 value, not through the shown
    // text.
    QCOMPARE(form->phoneController()->e164(), u"+963944123456"_s);
    QVERIFY(form->findChild<QRadioButton *>(u"genderFemale"_s)->isChecked());

    saveButton(form)->click();
    QTRY_COMPARE(h.router->location(), u"/patients"_s);
    QCOMPARE(h.server.lastRequest().method, QByteArray("PUT"));
    // Saving an edit unchanged sends every field back as it came, minus the id that sits in the
    // path.
    QJsonObject expected = storedPatient();
    expected.remove(u"id"_s);
    QCOMPARE(lastBody(h), expected);
}

void TestPatientForm::editWaitsForTheRecord()
{
    PatientPagesHarness h;
    // A 500 on the record leaves the form unready, with the status in its error state.
    h.server.on("GET",
                u"/patients/5"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    PatientFormScreen *form = openForm(h, u"/patients/5/edit"_s);
    QVERIFY(!form->isReady());
    auto *status = form->findChild<LoadStatus *>(u"patientFormStatus"_s);
    QCOMPARE(status->shown(), LoadStatus::Shown::Error);
    // Without a record both ways of saving are shut off: the button is disabled and Enter in a
    // field does nothing.
    QVERIFY(!saveButton(form)->isEnabled());
    // Enter in a field cannot save either.
    QTest::keyClick(field(form, u"nameField"_s)->lineEdit(), Qt::Key_Return);
    QTest::qWait(100);
    // The failed GET is itself recorded, so the check is that no PUT was sent, not that no request
    // was made.
    QVERIFY(std::none_of(h.server.requests().begin(),
                         h.server.requests().end(),
                         [](const RecordedRequest &r) { return r.method == "PUT"; }));

    // The GET is scripted anew with a 200 before the retry. The spy is made before the click so
    // the signal cannot be missed.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, storedPatient()));
    QSignalSpy loaded(form, &PatientFormScreen::loadFinished);
    status->errorState()->retryButton()->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);
    QVERIFY(saveButton(form)->isEnabled());
    QCOMPARE(field(form, u"referringField"_s)->text(), u"Dr. Sami"_s);
}

void TestPatientForm::addRefusedOffline()
{
    PatientPagesHarness h;
    PatientFormScreen *form = openForm(h, u"/patients/new"_s);
    // Going offline only after the form opened lets the page load normally, so only the save is
    // refused.
    h.goOffline();
    fill(form, u"Rana"_s, u"30"_s, "genderFemale");
    QSignalSpy saved(form, &PatientFormScreen::saveFinished);
    saveButton(form)->click();
    // saveFinished may already have been emitted during the click, so the count is checked before
    // waiting.
    QVERIFY(saved.count() == 1 || saved.wait(5000));
    QCOMPARE(h.server.requestCount(), 0);
    QCOMPARE(h.flashMessage(), ApiText::offlineWrite.toString());
    // A refused save keeps the page, the typed name and an enabled button, so the user can try
    // again.
    QCOMPARE(h.router->location(), u"/patients/new"_s);
    QCOMPARE(field(form, u"nameField"_s)->text(), u"Rana"_s);
    QVERIFY(saveButton(form)->isEnabled());
}

void TestPatientForm::contactCandidates_data()
{
    QTest::addColumn<QStringList>("phones");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("sheet");
    // A single number is trimmed and taken directly, with no sheet.
    QTest::newRow("one number") << QStringList{u" 0944 123 456 "_s} << u""_s
                                << QStringList{u"0944 123 456"_s} << false;
    // The sheet opens only when there are several candidates and none is selected.
    QTest::newRow("three numbers, none selected: the sheet")
        << QStringList{u"111"_s, u"222"_s, u"333"_s} << u""_s
        << QStringList{u"111"_s, u"222"_s, u"333"_s} << true;
    // The selected number goes first. "222 " and "222" collapse into one after trimming, and the
    // blank is dropped.
    QTest::newRow("selected first, repeats and blanks dropped")
        << QStringList{u"111"_s, u" "_s, u"222 "_s, u"222"_s} << u"222"_s
        << QStringList{u"222"_s, u"111"_s} << false;
    QTest::newRow("a blank selection counts as none")
        << QStringList{u"111"_s, u"222"_s} << u"  "_s << QStringList{u"111"_s, u"222"_s} << true;
    // With only blanks there are no candidates, so there is nothing to choose from and no sheet.
    QTest::newRow("only blanks") << QStringList{u""_s, u"  "_s} << u""_s << QStringList{} << false;
}

void TestPatientForm::contactCandidates()
{
    QFETCH(QStringList, phones);
    QFETCH(QString, selected);
    QFETCH(QStringList, candidates);
    QFETCH(bool, sheet);
    // An empty selected cell means no selection. The "  " row passes a present but blank
    // selection, which must be treated the same.
    const PickedContact picked = contact(u"A"_s,
                                         phones,
                                         selected.isEmpty() ? std::nullopt
                                                            : std::optional<QString>(selected));
    const QStringList found = PatientForm::contactCandidates(picked);
    QCOMPARE(found, candidates);
    QCOMPARE(PatientForm::needsChoice(picked, found), sheet);
}

void TestPatientForm::pickContact_data()
{
    QTest::addColumn<int>("kind"); // 0 contact, 1 cancelled, 2 picker fails
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("phones");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedPhone");
    QTest::addColumn<QString>("flash");
    QTest::newRow("one number, no question")
        << 0 << u" Rana Haddad "_s << QStringList{u"+963944123456"_s} << u""_s << u"Rana Haddad"_s
        << u"+963944123456"_s << u""_s;
    // The test body clicks row index 1 in the sheet, so the second number is the one expected.
    QTest::newRow("several numbers: the second is chosen in the sheet")
        << 0 << u"Rana"_s << QStringList{u"+963944111111"_s, u"+963944222222"_s} << u""_s
        << u"Rana"_s << u"+963944222222"_s << u""_s;
    QTest::newRow("the selected number is taken")
        << 0 << u"Rana"_s << QStringList{u"+963944111111"_s, u"+963944222222"_s}
        << u"+963944222222"_s << u"Rana"_s << u"+963944222222"_s << u""_s;
    QTest::newRow("no name: the typed name stays")
        << 0 << u""_s << QStringList{u"+963944123456"_s} << u""_s << u"Typed"_s
        << u"+963944123456"_s << u""_s;
    // A contact whose only number is blank changes nothing, not even the name, and a flash
    // explains why.
    QTest::newRow("no number") << 0 << u"Rana"_s << QStringList{u" "_s} << u""_s << u"Typed"_s
                               << u""_s << u"This contact has no phone number"_s;
    QTest::newRow("cancelled") << 1 << u""_s << QStringList{} << u""_s << u"Typed"_s << u""_s
                               << u""_s;
    QTest::newRow("the picker fails") << 2 << u""_s << QStringList{} << u""_s << u"Typed"_s << u""_s
                                      << u"Could not open contacts"_s;
}

void TestPatientForm::pickContact()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, phones);
    QFETCH(QString, selected);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedPhone);
    QFETCH(QString, flash);
    PatientPagesHarness h;
    // Only kind 0 scripts a contact; kind 2 makes the picker fail instead.
    if (kind == 0)
        h.contacts.contact = contact(name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                     phones,
                                     selected.isEmpty() ? std::nullopt
                                                        : std::optional<QString>(selected));
    h.contacts.failure = kind == 2;
    PatientFormScreen *form = openForm(h, u"/patients/new"_s);
    field(form, u"nameField"_s)->setText(u"Typed"_s);
    // The generation counts rebuilds of the phone field. It must rise by one exactly when a number
    // is applied.
    const int generation = form->phoneFieldGeneration();
    form->findChild<QAbstractButton *>(u"fromContactsButton"_s)->click();
    // These are the same conditions under which needsChoice asks for the sheet, so only then is a
    // sheet awaited.
    if (kind == 0 && phones.size() > 1 && selected.isEmpty()) {
        QPointer<ModalDialog> sheet = waitForModal(h.window.get(), u"pickPhoneSheet"_s);
        QVERIFY(sheet);
        const auto rows = sheet->findChildren<QAbstractButton *>(u"phoneChoice"_s);
        QCOMPARE(rows.size(), phones.size());
        rows.at(1)->click();
    }
    // The picker's result arrives asynchronously, so the checks wait 150 ms first.
    QTest::qWait(150);
    QCOMPARE(h.contacts.calls, 1);
    QCOMPARE(field(form, u"nameField"_s)->text(), expectedName);
    QCOMPARE(form->phoneController()->e164(), expectedPhone);
    QCOMPARE(form->phoneFieldGeneration(), generation + (expectedPhone.isEmpty() ? 0 : 1));
    QCOMPARE(h.flashMessage(), flash);
    if (!expectedPhone.isEmpty()) {
        auto *phoneField = form->findChild<PhoneField *>(u"phoneField"_s);
        // The old phone field is removed only later, so the test waits until a single PhoneField
        // remains before reading it.
        QTRY_COMPARE(form->findChildren<PhoneField *>().size(), 1);
        QCOMPARE(phoneField->value(), expectedPhone);
    }
}

void TestPatientForm::tabFollowsTheForm_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("stops");
    // Each stop is an accessible name in shown order. The gender stop is whichever choice is
    // checked, Male on a new form and Female for the stored record.
    const auto fields = [](const QString &gender) {
        return QStringList{u"Name"_s,
                           u"Country +963"_s,
                           u"Phone (optional)"_s,
                           u"Address (optional)"_s,
                           u"Age"_s,
                           gender,
                           u"Referring doctor (optional)"_s,
                           u"Save"_s};
    };
    // The gender pair is one stop (the arrows go between its two), at the choice made.
    QTest::newRow("new") << u"/patients/new"_s
                         << QStringList{u"Back"_s, u"From contacts"_s} + fields(u"Male"_s);
    // The telephone field is made again once the record is in.
    QTest::newRow("edit") << u"/patients/5/edit"_s << QStringList{u"Back"_s} + fields(u"Female"_s);
}

// Tab from the top of the page reaches every control in the order they are shown, each named as
// a screen reader hears it, and comes round to the first.
void TestPatientForm::tabFollowsTheForm()
{
    QFETCH(QString, location);
    QFETCH(QStringList, stops);
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, storedPatient()));
    PatientFormScreen *form = openForm(h, location);
    QVERIFY(form && form->isReady());
    // Key events reach the focus widget only in the active window. Clearing the focus makes the
    // first Tab start from the top.
    QApplication::setActiveWindow(h.window.get());
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QStringList heard;
    // The loop presses Tab one more time than there are stops, so the last press must come round
    // to the first stop.
    for (qsizetype i = 0; i <= stops.size(); ++i) {
        // While nothing has focus, the first Tab goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get(),
                        Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focused);
        QVERIFY(a);
        heard.append(a->text(QAccessible::Name));
    }
    QCOMPARE(heard, stops + QStringList{stops.first()});
    // The arrows go from the gender stop to the other choice (on its right in English).
    const bool male = stops.contains(u"Male"_s);
    // The test starts from the checked choice, the same one the Tab walk stopped on.
    auto *gender = form->findChild<QRadioButton *>(male ? u"genderMale"_s : u"genderFemale"_s);
    gender->setFocus(Qt::TabFocusReason);
    QTest::keyClick(gender, male ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(),
             form->findChild<QRadioButton *>(male ? u"genderFemale"_s : u"genderMale"_s));
}

QTEST_MAIN(TestPatientForm)
#include "tst_patient_form.moc"
