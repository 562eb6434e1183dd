/*
 * Tests for AppForm and AppField together. A form validates its fields in the order they were
 * added, focuses the first one that fails and scrolls it into view. It skips fields that are
 * hidden or already destroyed. A field shows its error in a child label named fieldError and, once
 * validated, rechecks its value as the user types. The last test covers the visibility button of
 * an obscured field.
 */
#include "core/widgets/app_field.h"
#include "core/widgets/app_form.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class TestAppForm final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }
    void validatesEveryFieldAndFocusesTheFirstInvalid();
    void errorGoesOnceTheValueIsRight();
    void hiddenAndDestroyedFieldsAreSkipped();
    void passwordEyeTogglesTheOneFlag();
};

namespace {
// Builds a validator that fails with the given message when the value is empty after trimming, and
// passes otherwise.
AppField::Validator requiredText(const QString &message)
{
    return [message](const QString &value) -> std::optional<QString> {
        if (value.trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}

// The field's error label, found by object name; the tests read its text and its visibility.
QLabel *errorLabel(AppField *field)
{
    return field->findChild<QLabel *>(u"fieldError"_s);
}
} // namespace

void TestAppForm::validatesEveryFieldAndFocusesTheFirstInvalid()
{
    QWidget window;
    auto *scroll = new QScrollArea(&window);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *name = new AppField(u"Name"_s, {}, content);
    auto *phone = new AppField(u"Phone"_s, {}, content);
    // Notes uses a non-default maxLines, and the form treats it as any other field.
    auto *notes = new AppField(u"Notes"_s, {.maxLines = 3}, content);
    auto *age = new AppField(u"Age"_s, {}, content);
    column->addWidget(name);
    column->addWidget(phone);
    column->addSpacing(900); // the last field starts out of view
    column->addWidget(notes);
    column->addWidget(age);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(scroll);
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    name->setValidator(requiredText(u"Name is required"_s));
    phone->setValidator(requiredText(u"Phone is required"_s));
    notes->setValidator(requiredText(u"Notes are required"_s));
    age->setValidator(requiredText(u"Age is required"_s));
    // Name and notes get values, so age and phone are the only fields that fail.
    name->setText(u"Salma"_s);
    notes->setText(u"x"_s);

    AppForm form;
    // The form order, not the focus chain, decides which field is first.
    form.addFields({age, name, phone, notes});
    // validate() checks each field rather than stopping at the first failure, so phone gets its
    // error too although age comes first.
    QVERIFY(!form.validate());
    QCOMPARE(form.firstInvalid(), age);
    // Focus goes into the failing field's line edit, and the scroll area brings that field into
    // view, although the 900-pixel spacing pushed it below the 400-pixel window.
    QVERIFY(age->lineEdit()->hasFocus());
    QVERIFY(!age->visibleRegion().isEmpty()); // scrolled into view
    QVERIFY(phone->hasError());
    QVERIFY(!name->hasError());
    QVERIFY(!notes->hasError());
    QCOMPARE(errorLabel(phone)->text(), u"Phone is required"_s);
    QVERIFY(errorLabel(phone)->isVisible());
    QVERIFY(!errorLabel(name)->isVisible());

    // With age fixed, the next failing field in form order, phone, takes the focus.
    age->setText(u"40"_s);
    QVERIFY(!form.validate());
    QCOMPARE(form.firstInvalid(), phone);
    QVERIFY(phone->lineEdit()->hasFocus());
    phone->setText(u"+963944123456"_s);
    QVERIFY(form.validate());
    QCOMPARE(form.firstInvalid(), nullptr);
}

void TestAppForm::errorGoesOnceTheValueIsRight()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *email = new AppField(u"Email"_s, {}, &window);
    email->setValidator([](const QString &v) -> std::optional<QString> {
        if (!v.contains(u'@'))
            return u"Enter a valid email address"_s;
        return std::nullopt;
    });
    column->addWidget(email);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(email->errorText().isEmpty());
    QTest::keyClicks(email->lineEdit(), u"dr"_s);
    QVERIFY(!email->hasError()); // nothing is judged before the first save
    // The first validate() fails and shows the error, and from then on the field rechecks its
    // value on each keystroke.
    QVERIFY(!email->validate());
    QTest::keyClicks(email->lineEdit(), u".salma"_s);
    QVERIFY(email->hasError()); // still wrong while typing
    QTest::keyClicks(email->lineEdit(), u"@clinic.example"_s);
    // Once the text holds an at sign, the error and its label go away without another call to
    // validate().
    QVERIFY(!email->hasError());
    QVERIFY(!errorLabel(email)->isVisible());
}

void TestAppForm::hiddenAndDestroyedFieldsAreSkipped()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *shown = new AppField(u"Name"_s, {}, &window);
    auto *hidden = new AppField(u"Pregnancy month"_s, {}, &window);
    auto *gone = new AppField(u"Old"_s, {}, &window);
    // All three fields are required, but only the shown one has a value.
    for (AppField *f : {shown, hidden, gone}) {
        f->setValidator(requiredText(u"Required"_s));
        column->addWidget(f);
    }
    shown->setText(u"Salma"_s);
    hidden->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AppForm form;
    form.addFields({shown, hidden, gone});
    // This field is deleted after being added. The form must skip it rather than reach it, and the
    // hidden, empty field must not fail validation either.
    delete gone;
    QVERIFY(form.validate());
    QVERIFY(!hidden->hasError());
}

void TestAppForm::passwordEyeTogglesTheOneFlag()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *password = new AppField(u"Password"_s, {.obscure = true}, &window);
    column->addWidget(password);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *eye = password->findChild<QToolButton *>(u"passwordEye"_s);
    QVERIFY(eye);
    // An obscured field starts with its password hidden and the line edit in Password echo mode.
    QVERIFY(password->isPasswordHidden());
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->toolTip(), u"إظهار كلمة المرور"_s);
    // One click flips the flag, the echo mode and the button's tooltip. The accessible name
    // matches the tooltip, so a screen reader hears the same text.
    QTest::mouseClick(eye, Qt::LeftButton);
    QVERIFY(!password->isPasswordHidden());
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->toolTip(), u"إخفاء كلمة المرور"_s);
    QCOMPARE(eye->accessibleName(), eye->toolTip());
}

QTEST_MAIN(TestAppForm)
#include "tst_app_form.moc"
