/*
 * Builds the reset-request page on AuthFormPage: welcome, subtitle and hint labels above an
 * identifier field that switches between e-mail and telephone entry, and a send button. The button
 * and Enter in either entry line each start send() as a detached task; send() lets one request run
 * at a time through m_busy, checks the entry with entryError(), and calls requestPasswordReset
 * with exactly one of the e-mail or the E.164 number filled. m_phoneMode is the page's copy of the
 * identifier's mode, read by both checking and sending. applyLook() recolours the labels and the
 * button icon for the wide pane or the narrow page, and runs again on theme changes.
 */
#include "features/auth/forgot_password_screen.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/phone_countries.h"
#include "core/utils/validators.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "features/auth/auth_widgets_p.h"
#include "features/auth/password_reset.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph paperPlaneGlyph{0xF1D8, GlyphFont::Solid};

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget *parent)
    : AuthFormPage(S(SessionView::isArOf(parent))(u"forgot"), formWidth, parent)
    , m_phone(new PhoneEditingController(std::nullopt, this))
    , m_form(new AppForm(this))
{
    setObjectName(u"ForgotPasswordScreen"_s);
    const bool isAr = SessionView::isArOf(parent);
    const S s(isAr);
    QVBoxLayout *col = column();

    m_welcome = AuthWidgets::formLabel(s(u"authWelcome"), u"authWelcome"_s, formColumn());
    col->addWidget(m_welcome);
    col->addSpacing(8);
    m_subtitle = AuthWidgets::formLabel(s(u"forgot"), u"authSubtitle"_s, formColumn());
    col->addWidget(m_subtitle);
    col->addSpacing(12);
    m_hint = new ParagraphLabel(s(u"forgotHint"), formColumn());
    m_hint->setObjectName(u"forgotHint"_s);
    m_hint->setLineHeight(1.45);
    m_hint->setFont(AppFont::cairo(14, 400));
    col->addWidget(m_hint);
    col->addSpacing(20);

    // The field starts in the mode m_phoneMode holds now, which is e-mail.
    m_identifier = new LoginIdentifierField(isAr, m_phone, s, m_phoneMode, formColumn());
    connect(m_identifier, &LoginIdentifierField::modeChanged, this, [this](bool phoneMode) {
        // The mode is stored here before it is handed back to the field, so the page and the field
        // agree on which entry counts.
        m_phoneMode = phoneMode;
        m_identifier->setPhoneMode(phoneMode);
    });
    col->addWidget(m_identifier);
    col->addSpacing(16);
    // Only the e-mail field is registered with the form; telephone errors are shown by send() as a
    // flash instead.
    m_form->addField(m_identifier->emailField());

    m_send = new GoldButton(s(u"sendReset"), formColumn());
    m_send->setObjectName(u"sendResetButton"_s);
    m_send->setAccessibleName(s(u"sendReset"));
    col->addWidget(m_send);

    connect(m_send, &QAbstractButton::clicked, this, [this] {
        startTask(send(), "forgot password screen send");
    });
    if (QLineEdit *line = m_identifier->emailField()->lineEdit())
        connect(line, &QLineEdit::returnPressed, this, [this] {
            startTask(send(), "forgot password screen send");
        });
    if (QLineEdit *line = m_identifier->phoneField()->numberInput())
        connect(line, &QLineEdit::returnPressed, this, [this] {
            startTask(send(), "forgot password screen send");
        });
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
        applyLook(isWide());
    });
    arrange();
}

ForgotPasswordScreen::~ForgotPasswordScreen() = default;

void ForgotPasswordScreen::applyLook(bool wide)
{
    AuthWidgets::setWelcomeLook(m_welcome, wide, 32, 26);
    AuthWidgets::setPaneTextLook(m_subtitle, wide, 0.7, 14, 600);
    // On the wide layout the hint is white at 60% opacity; on the narrow one it takes the muted
    // text role of the theme.
    if (wide)
        m_hint->setColor(AppPalette::withOpacity(AppPalette::white, 0.6));
    else
        m_hint->setTextRole(TextRole::Muted);
    const QColor onButton = wide ? QColor::fromRgba(AppPalette::darkestGreen)
                                 : AppTheme::current().scheme.onPrimary;
    m_send->setIcon(glyphIcon(paperPlaneGlyph, onButton, 16));
}

std::optional<QString> ForgotPasswordScreen::entryError() const
{
    const S s(SessionView::isArOf(this));
    if (m_phoneMode) {
        // Returns the error text for the number in its chosen country, or nothing when it may be
        // sent.
        return PhoneCountries::validate(m_phone->country(),
                                        m_phone->text(),
                                        s(u"invalidPhone"),
                                        true,
                                        s(u"required"));
    }
    return FieldValidators::email(m_identifier->emailText(), s(u"required"), s(u"invalidEmail"));
}

void ForgotPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_send->setBusy(busy);
}

QCoro::Task<> ForgotPasswordScreen::send()
{
    // A press or Enter while a request runs is ignored.
    if (m_busy)
        co_return;
    if (const std::optional<QString> error = entryError()) {
        // A telephone number is told off in a flash; an e-mail address under its field.
        if (m_phoneMode)
            showAppFlash(this, *error);
        else
            m_form->validate();
        co_return;
    }
    // After the await the guard is tested before any member is touched, since the page may be
    // deleted while the request runs.
    const OwnerGuard guard(this);
    setBusy(true);
    std::optional<QString> email;
    std::optional<QString> phone;
    // Exactly one of the two is filled; the other stays empty for the request.
    if (m_phoneMode)
        phone = m_phone->e164();
    else
        email = m_identifier->emailText().trimmed();
    try {
        // The entry is left as typed after success, so the same request can be sent again.
        co_await requestPasswordReset(this, std::move(email), std::move(phone));
        if (guard)
            showAppSuccess(this, S(SessionView::isArOf(this))(u"resetSent"));
    } catch (const ApiException &error) {
        if (guard)
            showAppFlash(this, error);
    }
    // When the page is gone the task ends without touching its members.
    if (!guard)
        co_return;
    // Busy clears after success and after an API error alike, so the send button works again.
    setBusy(false);
}
