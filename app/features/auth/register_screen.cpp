/*
 * Builds the registration form in the column that AuthFormPage provides, passes its submission to
 * AccountSubmit, and restyles the page for the wide or narrow layout. The constructor adds the
 * headings, calls buildFields, adds the submit and sign-in buttons, wires submit() through
 * AccountSubmit::startOn, and ends with arrange(). A theme change re-runs applyLook. draft() reads
 * every input when it is called, and submit() hands validation of the AppForm and the session's
 * registerAccount call to AccountSubmit::run. Birth date and gender go into the draft but are not
 * given to the AppForm.
 */
#include "features/auth/register_screen.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_form.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "features/auth/account_fields.h"
#include "features/auth/auth_widgets_p.h"

#include "router/router.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString loginPath = u"/login"_s;
constexpr int fieldGap = 12;

} // namespace

// The base class needs the title before any member exists, so S is built here from the parent's
// session language and built again below for the body.
RegisterScreen::RegisterScreen(QWidget *parent)
    : AuthFormPage(S(SessionView::isArOf(parent))(u"register"), formWidth, parent)
    , m_phone(new PhoneEditingController(std::nullopt, this))
    , m_form(new AppForm(this))
{
    setObjectName(u"RegisterScreen"_s);
    const S s(SessionView::isArOf(parent));
    QVBoxLayout *col = column();

    m_welcome = AuthWidgets::formLabel(s(u"authWelcome"), u"authWelcome"_s, formColumn());
    col->addWidget(m_welcome);
    col->addSpacing(8);
    m_subtitle = AuthWidgets::formLabel(s(u"register"), u"authSubtitle"_s, formColumn());
    col->addWidget(m_subtitle);
    col->addSpacing(22);

    buildFields(s);

    m_submit = new GoldButton(s(u"register"), formColumn());
    m_submit->setObjectName(u"registerButton"_s);
    m_submit->setAccessibleName(s(u"register"));
    col->addWidget(m_submit);

    m_login = new QPushButton(s(u"login"), formColumn());
    m_login->setObjectName(u"loginButton"_s);
    m_login->setAccessibleName(s(u"login"));
    m_login->setFlat(true);
    m_login->setCursor(Qt::PointingHandCursor);
    m_login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addSpacing(12);
    col->addWidget(m_login);

    // startOn receives the button, these five AppFields and the submit lambda. The phone field is
    // in the AppForm but not in this list.
    AccountSubmit::startOn(
        this,
        m_submit,
        {m_name, m_email, m_clinic, m_password, m_confirm},
        [this] { return submit(); },
        "register screen submit");
    // The router replaces this page with "/login" rather than going back. Without a router nothing
    // happens.
    connect(m_login, &QPushButton::clicked, this, [this] {
        // The sign-in page takes this page's place rather than being gone back to.
        if (Router *router = Router::of(this))
            router->go(loginPath);
    });
    // The pane looks and the button icon colour depend on both the theme and the width class, so a
    // theme change re-applies them with the current isWide().
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
        applyLook(isWide());
    });
    // Called last, after every widget in the column exists, so the first layout and look act on
    // the complete form.
    arrange();
}

RegisterScreen::~RegisterScreen() = default;

void RegisterScreen::buildFields(const S &s)
{
    QVBoxLayout *col = column();
    QWidget *host = formColumn();
    // Each field is followed by the same 12-pixel gap. The lambda holds the layout pointer and is
    // used only while the fields are built.
    const auto addField = [col](QWidget *field) {
        col->addWidget(field);
        col->addSpacing(fieldGap);
    };

    m_name = new AppField(s(u"name"), {}, host);
    m_name->setObjectName(u"nameField"_s);
    m_name->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    addField(m_name);

    // The phone field edits the shared m_phone controller. draft() reads the number from that
    // controller, not from the field's text.
    m_phoneField = new PhoneField(s.isAr(), m_phone, s, {}, host);
    m_phoneField->setObjectName(u"phoneField"_s);
    addField(m_phoneField);

    m_email = new AppField(s(u"email"), {.inputHints = Qt::ImhEmailCharactersOnly}, host);
    m_email->setObjectName(u"emailField"_s);
    m_email->setValidator([s](const QString &v) {
        return FieldValidators::email(v, s(u"required"), s(u"invalidEmail"));
    });
    addField(m_email);

    // Birth date and gender use their own widgets. Neither gets a validator here.
    m_birthDate = new BirthDateField(s, host);
    addField(m_birthDate);
    m_gender = new GenderChoice(s, host);
    addField(m_gender);

    m_clinic = new AppField(s(u"clinicName"), {}, host);
    m_clinic->setObjectName(u"clinicField"_s);
    m_clinic->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    addField(m_clinic);

    m_password = new AppField(s(u"password"), {.obscure = true}, host);
    m_password->setObjectName(u"passwordField"_s);
    m_password->setValidator([s](const QString &v) { return AccountForms::newPassword(v, s); });
    addField(m_password);

    m_confirm = new AppField(s(u"confirmPassword"), {.obscure = true}, host);
    m_confirm->setObjectName(u"confirmField"_s);
    // The lambda keeps a pointer to the password field and reads its text each time the
    // confirmation is checked. Changing the password therefore changes the confirmation's result
    // at its next check.
    m_confirm->setValidator([s, password = m_password](const QString &v) {
        return FieldValidators::confirmPassword(v,
                                                password->text(),
                                                s(u"required"),
                                                s(u"passwordMismatch"));
    });
    addField(m_confirm);
    // Together with the last field's 12-pixel gap, this leaves 16 pixels before the register
    // button.
    column()->addSpacing(4);

    // Only these six inputs are checked by the form. An unset birth date or gender does not stop a
    // submission at this step.
    m_form->addFields({m_name, m_phoneField, m_email, m_clinic, m_password, m_confirm});
}

void RegisterScreen::applyLook(bool wide)
{
    AuthWidgets::setWelcomeLook(m_welcome, wide, 32, 26);
    AuthWidgets::setPaneTextLook(m_subtitle, wide, 0.7, 14, 600);
    AuthWidgets::setPaneLinkLook(m_login, wide);
    // The link to the sign-in page exists only in the wide layout. Narrow windows hide it.
    m_login->setVisible(wide);
    m_birthDate->setOnDarkPane(wide);
    m_gender->setOnDarkPane(wide);
    // On the wide dark pane the icon takes the darkest palette green. Narrow, it follows the
    // current theme's onPrimary colour, so it must be recomputed on theme change.
    const QColor onButton = wide ? QColor::fromRgba(AppPalette::darkestGreen)
                                 : AppTheme::current().scheme.onPrimary;
    m_submit->setIcon(glyphIcon(AuthWidgets::userPlusGlyph, onButton, 16));
}

AccountForms::RegisterDraft RegisterScreen::draft() const
{
    AccountForms::RegisterDraft draft;
    draft.name = m_name->text();
    // The number is taken in E.164 form from the controller.
    draft.phone = m_phone->e164();
    draft.email = m_email->text();
    draft.dateOfBirth = m_birthDate->date();
    draft.gender = m_gender->gender();
    draft.password = m_password->text();
    draft.confirmation = m_confirm->text();
    draft.clinicName = m_clinic->text();
    return draft;
}

bool RegisterScreen::isBusy() const
{
    return m_submit->isBusy();
}

// run() calls the lambda with the session. draft() is read inside it, so the body reflects the
// inputs at that moment, after the form has been checked.
QCoro::Task<> RegisterScreen::submit()
{
    return AccountSubmit::run(this, m_form, m_submit, [this](SessionView &session) {
        return session.registerAccount(AccountForms::registerBody(draft()));
    });
}
