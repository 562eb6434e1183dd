/*
 * Tests the telephone field, its country sheet and the sign-in identifier that switches between
 * e-mail and telephone entry, with one PhoneEditingController shared by the widgets of each test.
 * The controller holds the chosen country and the national digits and derives the E.164 number
 * from them; the fields write into it as keys, pastes and backspaces arrive, so each test reads
 * the outcome from the controller and the widgets side by side. Window gives a test a real, active
 * top-level window so the focus moves as it would for a user. typeKeys, paste and backspace each
 * act on whatever has the focus at that moment, so a field that hands the focus to another editor
 * mid-input is followed.
 */
#include "core/l10n/app_strings.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/app_field.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/phone_field.h"
#include "ui_setup.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A window with the widget under test in it, shown and active so that the focus moves as it does
// for a user, and the controller of the number the widget edits.
struct Window
{
    QWidget window;
    // The layout is parented to the window, and widgets added to it become the window's children,
    // which findChild relies on.
    QVBoxLayout *layout = new QVBoxLayout(&window);
    // The single number every field in this window edits; tests read the country, digits and E.164
    // from it.
    PhoneEditingController controller;

    void show()
    {
        window.resize(520, 640);
        window.show();
        // Focus only lands in an active window, so without activating it and waiting, the hasFocus
        // and focusWidget checks would never pass.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // A telephone field on the controller, alone in the window, shown.
    PhoneField *showPhoneField(bool arabic = false)
    {
        // The field edits the window's controller with strings from S in the same language, and
        // with default options, so it is not required.
        auto *field = new PhoneField(arabic, &controller, S(arabic), {}, &window);
        layout->addWidget(field);
        show();
        return field;
    }

    // The sign-in identifier on the controller, not shown yet: the test connects the screen's
    // part (keeping the mode and handing it back) first.
    LoginIdentifierField *identifierField()
    {
        return new LoginIdentifierField(false, &controller, S(false), false, &window);
    }

    // The identifier taking back its own mode changes, as the screen does, then shown; a stretch
    // below keeps it at its own height.
    LoginIdentifierField *showIdentifierField(bool stretchBelow)
    {
        LoginIdentifierField *field = identifierField();
        // The connection must be in place before any typing, since the field shows a new mode only
        // when it is handed back.
        QObject::connect(field,
                         &LoginIdentifierField::modeChanged,
                         field,
                         &LoginIdentifierField::setPhoneMode);
        layout->addWidget(field);
        if (stretchBelow)
            layout->addStretch();
        show();
        return field;
    }
};

// Types into whatever has the focus, one character at a time, as a user would; the field may
// hand the focus to another editor between two characters.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused, "nothing has the focus");
        // Characters outside ASCII, such as Arabic-Indic or Persian digits, cannot use keyClick's
        // char form, so they are sent as a key event carrying the text with Qt::Key_unknown.
        if (c.unicode() < 128)
            QTest::keyClick(focused, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Lets a mode switch and any focus move finish before the next character is routed.
        QCoreApplication::processEvents();
    }
}

void paste(const QString &text)
{
    // The whole text goes through the system clipboard and Ctrl+V, so the field receives it in one
    // edit rather than key by key; the clipboard's old content is lost.
    QGuiApplication::clipboard()->setText(text);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

void backspace()
{
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

} // namespace

class TestPhoneFields final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    void controllerParsesItsInitialNumber_data()
    {
        QTest::addColumn<std::optional<QString>>("initial");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("e164");
        QTest::newRow("emirates") << std::optional<QString>(u"+971501234567"_s) << u"AE"_s
                                  << u"501234567"_s << u"+971501234567"_s;
        // With no initial number the country is SY and both digits and E.164 are empty; a local
        // number loses its leading zero, so 0944123456 gives 944123456 and +963944123456.
        QTest::newRow("none") << std::optional<QString>() << u"SY"_s << QString() << QString();
        QTest::newRow("local zero") << std::optional<QString>(u"0944123456"_s) << u"SY"_s
                                    << u"944123456"_s << u"+963944123456"_s;
    }

    void controllerParsesItsInitialNumber()
    {
        QFETCH(std::optional<QString>, initial);
        QFETCH(QString, iso);
        QFETCH(QString, digits);
        QFETCH(QString, e164);
        PhoneEditingController controller(initial);
        QCOMPARE(controller.country().iso, iso);
        QCOMPARE(controller.text(), digits);
        QCOMPARE(controller.e164(), e164);
    }

    void controllerTakesIncomingText()
    {
        PhoneEditingController controller;
        // byIso is dereferenced directly, so the test relies on LB being in the list.
        controller.setCountry(*PhoneCountries::byIso(u"LB"));
        // Without a prefix only the digits are taken; the country stays.
        controller.applyIncoming(u"٠٣١٢٣٤٥٦"_s);
        QCOMPARE(controller.country().iso, u"LB"_s);
        QCOMPARE(controller.text(), u"3123456"_s);
        // Blanks are trimmed and the 00 prefix read like +, so 00971 selects the Emirates and
        // leaves 501234567.
        controller.applyIncoming(u" 00971501234567 "_s);
        QCOMPARE(controller.country().iso, u"AE"_s);
        QCOMPARE(controller.text(), u"501234567"_s);
    }

    void numberInputKeepsAsciiDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Typed into the number field, the leading zero stays (0944), unlike the controller's
        // initial parse; letters, the dash and the space are dropped, so 9a4b-4 shows 944.
        QTest::newRow("arabic-indic") << u"٠٩٤٤"_s << u"0944"_s;
        QTest::newRow("persian") << u"۹۴۴"_s << u"944"_s;
        QTest::newRow("letters") << u"9a4b-4 "_s << u"944"_s;
    }

    void numberInputKeepsAsciiDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Window w;
        PhoneEditingController &controller = w.controller;
        PhoneField *field = w.showPhoneField();
        QSignalSpy changed(field, &PhoneField::changed);
        field->focusEditor();
        typeKeys(typed);
        QCOMPARE(field->numberInput()->text(), shown);
        // The cursor must end after the last kept digit even though characters were dropped on the
        // way.
        QCOMPARE(field->numberInput()->cursorPosition(), shown.size());
        QCOMPARE(controller.text(), shown);
        QVERIFY(!changed.isEmpty());
        // The last changed signal carries the same E.164 number the controller now derives.
        QCOMPARE(changed.last().first().toString(), controller.e164());
    }

    // A number typed key by key or pasted with its country in front, in any form's field: "k:"
    // types, "p:" pastes, "b" is one backspace.
    void numberInputReadsTheDiallingCode_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        QTest::newRow("+963 typed")
            << QStringList{u"k:+963944123456"_s} << u"SY"_s << u"944123456"_s << u"944123456"_s;
        QTest::newRow("+971 typed")
            << QStringList{u"k:+971501234567"_s} << u"AE"_s << u"501234567"_s << u"501234567"_s;
        QTest::newRow("00963 typed")
            << QStringList{u"k:00963944123456"_s} << u"SY"_s << u"944123456"_s << u"944123456"_s;
        QTest::newRow("+90 pasted")
            << QStringList{u"p:+905321234567"_s} << u"TR"_s << u"5321234567"_s << u"5321234567"_s;
        QTest::newRow("arabic-indic after a plus")
            << QStringList{u"k:+٩٦٢٧٩١٢٣٤٥٦٧"_s} << u"JO"_s << u"791234567"_s << u"791234567"_s;
        // +96 could still grow into a longer code, so it is shown as typed, plus included, under
        // SY; three backspaces remove 6, 9 and + and leave nothing. +555 matches no code, so the
        // plus goes and the digits stay under SY.
        QTest::newRow("code not finished yet")
            << QStringList{u"k:+96"_s} << u"SY"_s << u"96"_s << u"+96"_s;
        QTest::newRow("code taken back")
            << QStringList{u"k:+96"_s, u"b"_s, u"b"_s, u"b"_s} << u"SY"_s << QString() << QString();
        QTest::newRow("no such code")
            << QStringList{u"k:+5551234"_s} << u"SY"_s << u"5551234"_s << u"5551234"_s;
    }

    void numberInputReadsTheDiallingCode()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, iso);
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        Window w;
        PhoneField *field = w.showPhoneField();
        field->focusEditor();
        // The focus arrives through the event loop, so it is polled before any key is sent.
        QTRY_VERIFY(field->numberInput()->hasFocus());
        for (const QString &step : std::as_const(input)) {
            if (step.startsWith(u"k:"))
                typeKeys(step.mid(2));
            else if (step.startsWith(u"p:"))
                paste(step.mid(2));
            else
                backspace();
        }
        QCOMPARE(w.controller.country().iso, iso);
        QCOMPARE(w.controller.text(), digits);
        QCOMPARE(field->numberInput()->text(), shown);
        // The button's accessible name follows the controller's dialling code, for example Country
        // +963 for SY.
        QCOMPARE(field->countryButton()->accessibleName(),
                 u"Country +"_s + w.controller.country().dial);
    }

    void validatesWithTheForm_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("error");
        QTest::newRow("optional empty") << false << QString() << QString();
        QTest::newRow("required empty") << true << QString() << u"This field is required"_s;
        QTest::newRow("syrian not 9")
            << true << u"812345678"_s << u"Enter a valid phone number with country code"_s;
        QTest::newRow("syrian valid") << true << u"944123456"_s << QString();
    }

    void validatesWithTheForm()
    {
        QFETCH(bool, required);
        QFETCH(QString, digits);
        QFETCH(QString, error);
        PhoneEditingController controller;
        controller.setText(digits);
        PhoneField field(false, &controller, S(false), {.isRequired = required});
        QVERIFY(!field.hasError()); // nothing is checked while the user types
        // validate returns true only when it leaves no error, and sets the error text the next
        // check reads.
        QCOMPARE(field.validate(), error.isEmpty());
        QCOMPARE(field.errorText(), error);
    }

    void countrySheetFilters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Matching is on the dialling code, and the result keeps the sheet's own order, which is
        // not sorted by code: SY comes before LB. English queries are trimmed and matched in any
        // case; ISO codes match in lower case too.
        QTest::newRow("dialling code")
            << u"96"_s
            << QStringList{u"SY"_s, u"LB"_s, u"JO"_s, u"IQ"_s, u"SA"_s, u"KW"_s, u"OM"_s, u"YE"_s};
        QTest::newRow("english, any case") << u"  uNiTed "_s << QStringList{u"GB"_s, u"US"_s};
        QTest::newRow("arabic name") << u"سوريا"_s << QStringList{u"SY"_s};
        QTest::newRow("iso code") << u"de"_s << QStringList{u"DE"_s};
        QTest::newRow("nothing") << u"xyz"_s << QStringList{};
    }

    void countrySheetFilters()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Window w;
        w.show();
        // Parented to the window so the sheet is found and cleaned up with it; opened with no
        // query it must list every country.
        auto *sheet = new CountrySheet(&w.window, false, S(false));
        sheet->open();
        QCOMPARE(sheet->visibleIsoCodes().size(), PhoneCountries::all().size());
        sheet->searchBox()->setText(query);
        QCOMPARE(sheet->visibleIsoCodes(), shown);
        sheet->reject();
    }

    void countryButtonPicksFromTheSheet()
    {
        Window w;
        PhoneEditingController &controller = w.controller;
        controller.setText(u"3123456"_s);
        PhoneField *field = w.showPhoneField(/*arabic=*/true);
        // Setting digits alone leaves the default country SY, so the Arabic button reads +963.
        QCOMPARE(field->countryButton()->accessibleName(), u"الدولة +963"_s);
        QSignalSpy changed(field, &PhoneField::changed);

        QTest::mouseClick(field->countryButton(), Qt::LeftButton);
        auto *sheet = w.window.findChild<CountrySheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->searchBox()->lineEdit()->hasFocus());
        // The sheet takes 70% of the window's height: 640 × 0.7 = 448 px.
        QCOMPARE(sheet->height(), qRound(w.window.height() * 0.7));
        typeKeys(u"leb"_s);
        QCOMPARE(sheet->visibleIsoCodes(), QStringList{u"LB"_s});
        QListWidgetItem *row = sheet->rows()->item(1);
        QTest::mouseClick(sheet->rows()->viewport(),
                          Qt::LeftButton,
                          {},
                          sheet->rows()->visualItemRect(row).center());
        QTRY_COMPARE(controller.country().iso, u"LB"_s);
        // Choosing a country keeps the digits and swaps only the code, so E.164 becomes +961
        // followed by 3123456.
        QCOMPARE(controller.text(), u"3123456"_s);
        QCOMPARE(changed.last().first().toString(), u"+9613123456"_s);
        QCOMPARE(field->countryButton()->accessibleName(), u"الدولة +961"_s);
    }

    void sheetClosedWithoutChoiceChangesNothing()
    {
        Window w;
        PhoneEditingController &controller = w.controller;
        PhoneField *field = w.showPhoneField();
        QSignalSpy changed(field, &PhoneField::changed);
        QTest::mouseClick(field->countryButton(), Qt::LeftButton);
        auto *sheet = w.window.findChild<CountrySheet *>();
        QVERIFY(sheet);
        // Escape in the search box dismisses the sheet; it may be deleted or only finished, so
        // either counts as closed.
        QTest::keyClick(sheet->searchBox()->lineEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!w.window.findChild<CountrySheet *>() || sheet->isFinished());
        QCOMPARE(controller.country().iso, u"SY"_s);
        QVERIFY(changed.isEmpty());
    }

    // What the identifier shows after a sequence of input: "k:" types key by key, "p:" pastes,
    // "b" is one backspace.
    void everyCountryHasItsFlag()
    {
        // Each country needs a valid SVG named by its lower-case ISO code, for example
        // assets/flags/sy.svg.
        for (const PhoneCountry &country : PhoneCountries::all()) {
            const QString name = u"assets/flags/"_s + country.iso.toLower() + u".svg"_s;
            const QString file = AppAssets::path(name);
            QVERIFY2(QSvgRenderer(file).isValid(), qPrintable(file));
        }
        // Drawn as the flag, not as a badge: Syria's green band above, its black band below.
        QImage picture(32, 24, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        paintCountryFlag(p, QRectF(0, 0, 32, 24), *PhoneCountries::byIso(u"SY"));
        p.end();
        // In a 32 × 24 picture, x = 16, y = 3 falls in the top band and y = 20 in the bottom one;
        // the top must be clearly green and the bottom near black, lightness under 40 of 255.
        const QColor top = picture.pixelColor(16, 3);
        const QColor bottom = picture.pixelColor(16, 20);
        QVERIFY2(top.green() > top.red() + 40 && top.green() > top.blue() + 20,
                 qPrintable(top.name()));
        QVERIFY2(bottom.lightness() < 40, qPrintable(bottom.name()));
    }

    void identifierSwitchesModes_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<bool>("phoneMode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("digits");

        // The rows pin the switching rules: a lone + stays e-mail, a lone 0 enters telephone mode
        // with no digits yet, a letter after leading digits returns to e-mail with the whole text,
        // and deleting to empty returns to e-mail until digits are typed again.
        QTest::newRow("an address") << QStringList{u"k:doc@clinic.sy"_s} << false
                                    << u"doc@clinic.sy"_s << u"SY"_s << QString();
        QTest::newRow("local digits")
            << QStringList{u"k:0944123456"_s} << true << QString() << u"SY"_s << u"944123456"_s;
        QTest::newRow("a lone zero")
            << QStringList{u"k:0"_s} << true << QString() << u"SY"_s << QString();
        QTest::newRow("a lone plus")
            << QStringList{u"k:+"_s} << false << u"+"_s << u"SY"_s << QString();
        // The digits after the "+" are the dialling code while they still match one.
        QTest::newRow("+963 typed on")
            << QStringList{u"k:+963944000001"_s} << true << QString() << u"SY"_s << u"944000001"_s;
        QTest::newRow("+971 typed on")
            << QStringList{u"k:+971501234567"_s} << true << QString() << u"AE"_s << u"501234567"_s;
        QTest::newRow("+90 typed on")
            << QStringList{u"k:+905321234567"_s} << true << QString() << u"TR"_s << u"5321234567"_s;
        QTest::newRow("+1 typed on")
            << QStringList{u"k:+12025550123"_s} << true << QString() << u"US"_s << u"2025550123"_s;
        QTest::newRow("+963 pasted")
            << QStringList{u"p:+963944000001"_s} << true << QString() << u"SY"_s << u"944000001"_s;
        QTest::newRow("+971 pasted")
            << QStringList{u"p:+971501234567"_s} << true << QString() << u"AE"_s << u"501234567"_s;
        QTest::newRow("00 pasted")
            << QStringList{u"p:00963944123456"_s} << true << QString() << u"SY"_s << u"944123456"_s;
        QTest::newRow("local pasted")
            << QStringList{u"p:0944123456"_s} << true << QString() << u"SY"_s << u"944123456"_s;
        QTest::newRow("arabic-indic digits")
            << QStringList{u"k:٠٩٤٤"_s} << true << QString() << u"SY"_s << u"944"_s;
        QTest::newRow("address starting with a digit")
            << QStringList{u"k:1doc@clinic.sy"_s} << false << u"1doc@clinic.sy"_s << u"SY"_s
            << QString();
        QTest::newRow("zero then a letter")
            << QStringList{u"k:0a"_s} << false << u"0a"_s << u"SY"_s << QString();
        QTest::newRow("deleted back to empty")
            << QStringList{u"k:09"_s, u"b"_s} << false << QString() << u"SY"_s << QString();
        QTest::newRow("deleted, typed again") << QStringList{u"k:09"_s, u"b"_s, u"k:0955"_s} << true
                                              << QString() << u"SY"_s << u"955"_s;
    }

    void identifierSwitchesModes()
    {
        QFETCH(QStringList, input);
        QFETCH(bool, phoneMode);
        QFETCH(QString, email);
        QFETCH(QString, iso);
        QFETCH(QString, digits);

        Window w;
        PhoneEditingController &controller = w.controller;
        LoginIdentifierField *field = w.identifierField();
        // The screen keeps the mode and gives it back to the field.
        bool screenMode = false;
        // Records the mode the screen saw, so the test can check it agrees with what the field
        // shows.
        connect(field, &LoginIdentifierField::modeChanged, field, [&](bool mode) {
            screenMode = mode;
            field->setPhoneMode(mode);
        });
        w.layout->addWidget(field);
        w.layout->addStretch();
        w.show();
        field->emailField()->focusEditor();
        QTRY_VERIFY(field->emailField()->lineEdit()->hasFocus());

        for (const QString &step : std::as_const(input)) {
            if (step.startsWith(u"k:"))
                typeKeys(step.mid(2));
            else if (step.startsWith(u"p:"))
                paste(step.mid(2));
            else
                backspace();
        }
        // One more pass lets a mode switch queued by the last input take effect before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(field->isPhoneMode(), phoneMode);
        QCOMPARE(screenMode, phoneMode);
        QCOMPARE(field->emailText(), email);
        QCOMPARE(controller.country().iso, iso);
        QCOMPARE(controller.text(), digits);
        // The focus stays with the user, in the field of the current mode.
        QWidget *editor = phoneMode ? static_cast<QWidget *>(field->phoneField()->numberInput())
                                    : field->emailField()->lineEdit();
        // The focus may move after the mode switch, so it is polled; the editor of the other mode
        // must be hidden.
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(field->phoneField()->isVisible(), phoneMode);
        QCOMPARE(field->emailField()->isVisible(), !phoneMode);
    }

    void pickingACountryOnAnEmptyNumberReturnsToEmail()
    {
        Window w;
        LoginIdentifierField *field = w.showIdentifierField(/*stretchBelow=*/false);
        field->emailField()->focusEditor();
        typeKeys(u"0"_s);
        // A lone 0 is enough to enter telephone mode, with the digit list still empty.
        QVERIFY(field->isPhoneMode());
        QTest::mouseClick(field->phoneField()->countryButton(), Qt::LeftButton);
        auto *sheet = w.window.findChild<CountrySheet *>();
        QVERIFY(sheet);
        // Choosing a country while no digits remain sends the identifier back to e-mail mode, with
        // the focus in the e-mail editor.
        sheet->choose(*PhoneCountries::byIso(u"JO"));
        QTRY_VERIFY(!field->isPhoneMode());
        QTRY_COMPARE(QApplication::focusWidget(), field->emailField()->lineEdit());
    }

    void switchAnimatesTheHeight()
    {
        // Effects are switched on for this test alone so the height change animates, and switched
        // off again at its end so the other tests stay instantaneous.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        Window w;
        LoginIdentifierField *field = w.showIdentifierField(/*stretchBelow=*/true);
        // The error line makes the e-mail form taller than 60 px, so the end height without it is
        // clearly smaller.
        field->emailField()->setErrorText(u"This field is required"_s);
        QTRY_VERIFY(field->height() > 60);
        const int withError = field->height();
        field->emailField()->focusEditor();
        typeKeys(u"09"_s);
        QVERIFY(field->isPhoneMode());
        // Mid-way the frame is between the two heights; at the end it fits the phone field.
        QTRY_COMPARE_WITH_TIMEOUT(field->height(),
                                  field->phoneField()->sizeHint().height(),
                                  LoginIdentifierField::animationMs * 5);
        QVERIFY(field->height() < withError);
        QApplication::setEffectEnabled(Qt::UI_General, false);
    }
};

QTEST_MAIN(TestPhoneFields)
#include "tst_phone_fields.moc"
