/*
 * Shows the signed-in user's profile: a name, telephone and e-mail form, a password change form, a
 * delete-account card and, in wide windows, a header card with avatar, name and clinic. Each
 * action runs as a coroutine guarded by its own flag, so a second click while one runs does
 * nothing. save() and changePassword() validate their AppForm, send a PUT through submit() and let
 * reportWrite() show the outcome. After each await an OwnerGuard tells whether the screen still
 * exists. refreshHeader() runs on width changes and session changes.
 */
#include "features/more/profile_screen.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/validators.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "data/server_writes.h"
#include "features/common/account_forms.h"
#include "features/common/shell_layout.h"
#include "features/more/more_requests.h"
#include "features/more/more_widgets_p.h"

#include "lookup/lookup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Maximum width of the scrolling body's column.
constexpr int maxWidth = 480;

QLabel *cardHeading(const QString &text, QWidget *card)
{
    QLabel *heading = MoreWidgets::textLabel(text, 16, 800, card);
    setTextRole(heading, TextRole::Heading);
    return heading;
}

} // namespace

ProfileScreen::ProfileScreen(QWidget *parent)
    : QWidget(parent)
    , m_profileForm(new AppForm(this))
    , m_passwordForm(new AppForm(this))
{
    setObjectName(u"ProfileScreen"_s);
    m_api = published<HttpClient>(parent);
    m_session = SessionView::of(parent);
    const S s(SessionView::isArOf(this));
    const std::optional<AppUser> user = m_session ? m_session->user() : std::nullopt;
    // Seeded with the user's phone when signed in, empty otherwise.
    m_phone = new PhoneEditingController(user ? user->phone : std::nullopt, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The title bar is built only outside the shell; with no parent the screen itself is checked.
    if (!ShellLayout::inShellOf(parent ? parent : this)) {
        m_bar = new PageTitleBar(s(u"profile"), this);
        page->addWidget(m_bar);
    }
    auto *body = new DesktopScrollBody(maxWidth, std::nullopt, this);
    body->setObjectName(u"profileBody"_s);
    body->setSpacing(14);
    body->addWidget(buildHeader());
    body->addWidget(buildProfileCard(s));
    body->addWidget(buildPasswordCard(s));
    body->addWidget(buildDeleteCard(s));
    page->addWidget(body, 1);

    // Name and e-mail are filled once here; a later session change only refreshes the header,
    // never these fields.
    if (user) {
        m_name->setText(user->name);
        m_email->setText(user->email);
    }
    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &ProfileScreen::refreshHeader);
    if (m_session)
        connect(m_session, &SessionView::changed, this, &ProfileScreen::refreshHeader);
    refreshHeader();
}

ProfileScreen::~ProfileScreen() = default;

SoftCard *ProfileScreen::buildHeader()
{
    m_header = new SoftCard;
    m_header->setObjectName(u"profileHeader"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // Starts without a name; refreshHeader() sets it.
    m_avatar = new PatientAvatar(QString(), 56, m_header);
    row->addWidget(m_avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_headerName = MoreWidgets::textLabel(QString(), 18, 800, m_header);
    m_headerName->setObjectName(u"profileHeaderName"_s);
    setTextRole(m_headerName, TextRole::Heading);
    texts->addWidget(m_headerName);
    m_headerClinic = MoreWidgets::textLabel(QString(), 13, 400, m_header);
    m_headerClinic->setObjectName(u"profileHeaderClinic"_s);
    setTextRole(m_headerClinic, TextRole::Muted);
    texts->addWidget(m_headerClinic);
    row->addLayout(texts, 1);
    m_header->contentLayout()->addLayout(row);
    return m_header;
}

SoftCard *ProfileScreen::buildProfileCard(const S &s)
{
    auto *card = new SoftCard;
    card->setObjectName(u"profileCard"_s);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(12);
    column->addWidget(cardHeading(s(u"profile"), card));

    m_name = new AppField(s(u"name"), {}, card);
    m_name->setObjectName(u"nameField"_s);
    m_name->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    column->addWidget(m_name);
    m_phoneField = new PhoneField(s.isAr(), m_phone, s, {}, card);
    m_phoneField->setObjectName(u"phoneField"_s);
    column->addWidget(m_phoneField);
    m_email = new AppField(s(u"email"), {.inputHints = Qt::ImhEmailCharactersOnly}, card);
    m_email->setObjectName(u"emailField"_s);
    m_email->setValidator([s](const QString &v) {
        return FieldValidators::email(v, s(u"required"), s(u"invalidEmail"));
    });
    column->addWidget(m_email);

    m_save = new GoldButton(s(u"save"), card);
    m_save->setObjectName(u"saveProfileButton"_s);
    m_save->setAccessibleName(s(u"save"));
    m_save->setIcon(glyphIcon(MoreWidgets::floppyGlyph, AppTheme::current().scheme.onPrimary, 16));
    column->addWidget(m_save);
    // Validated together by save(), so any invalid field stops the request.
    m_profileForm->addFields({m_name, m_phoneField, m_email});

    connect(m_save, &QAbstractButton::clicked, this, [this] {
        startTask(save(), "profile screen save");
    });
    // Enter in the name or the e-mail field saves; the phone field is not connected here.
    for (AppField *field : {m_name, m_email}) {
        if (QLineEdit *line = field->lineEdit())
            connect(line, &QLineEdit::returnPressed, this, [this] {
                startTask(save(), "profile screen save");
            });
    }
    // The icon is redrawn in the new theme's colour; m_save is the context, so the connection ends
    // with the button.
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, m_save, [this] {
        m_save->setIcon(
            glyphIcon(MoreWidgets::floppyGlyph, AppTheme::current().scheme.onPrimary, 16));
    });
    return card;
}

SoftCard *ProfileScreen::buildPasswordCard(const S &s)
{
    auto *card = new SoftCard;
    card->setObjectName(u"passwordCard"_s);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(12);
    column->addWidget(cardHeading(s(u"changePassword"), card));

    m_current = new AppField(s(u"currentPassword"), {.obscure = true}, card);
    m_current->setObjectName(u"currentPasswordField"_s);
    m_current->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    column->addWidget(m_current);
    m_newPassword = new AppField(s(u"newPassword"), {.obscure = true}, card);
    m_newPassword->setObjectName(u"newPasswordField"_s);
    m_newPassword->setValidator([s](const QString &v) { return AccountForms::newPassword(v, s); });
    column->addWidget(m_newPassword);
    m_confirm = new AppField(s(u"confirmPassword"), {.obscure = true}, card);
    m_confirm->setObjectName(u"confirmPasswordField"_s);
    // The confirm validator reads the new password field's text each time it runs, not the text at
    // build time.
    m_confirm->setValidator([s, password = m_newPassword](const QString &v) {
        return FieldValidators::confirmPassword(v,
                                                password->text(),
                                                s(u"required"),
                                                s(u"passwordMismatch"));
    });
    column->addWidget(m_confirm);

    m_passwordButton = new OutlineBtn(s(u"changePassword"), std::nullopt, card);
    m_passwordButton->setObjectName(u"changePasswordButton"_s);
    m_passwordButton->setIcon(
        glyphIcon(MoreWidgets::keyGlyph, QColor::fromRgba(AppPalette::darkGold), 16));
    column->addWidget(m_passwordButton);
    m_passwordForm->addFields({m_current, m_newPassword, m_confirm});

    connect(m_passwordButton, &QAbstractButton::clicked, this, [this] {
        startTask(changePassword(), "profile screen changePassword");
    });
    // Enter submits only from the confirm field.
    if (QLineEdit *line = m_confirm->lineEdit())
        connect(line, &QLineEdit::returnPressed, this, [this] {
            startTask(changePassword(), "profile screen changePassword");
        });
    return card;
}

SoftCard *ProfileScreen::buildDeleteCard(const S &s)
{
    const QColor red = QColor::fromRgba(AppPalette::red);
    m_deleteCard = new SoftCard;
    m_deleteCard->setObjectName(u"deleteAccountCard"_s);
    m_deleteCard->setTappable(true);
    m_deleteCard->setAccessibleName(s(u"deleteAccount"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(glyphLabel(MoreWidgets::userMinusGlyph, red, 18, m_deleteCard));
    QLabel *label = MoreWidgets::textLabel(s(u"deleteAccount"), 15, 700, m_deleteCard);
    label->setStyleSheet(u"QLabel { color: %1; }"_s.arg(red.name()));
    row->addWidget(label, 1);
    // The direction is read once, when the card is built.
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // The chevron points to the end of the line.
    row->addWidget(glyphLabel(rtl ? MoreWidgets::chevronLeftGlyph : MoreWidgets::chevronRightGlyph,
                              red,
                              12,
                              m_deleteCard));
    m_deleteCard->contentLayout()->addLayout(row);
    connect(m_deleteCard, &SoftCard::tapped, this, [this] {
        startTask(deleteAccount(), "profile screen deleteAccount");
    });
    return m_deleteCard;
}

void ProfileScreen::refreshHeader()
{
    // Only wide windows show the header card.
    m_header->setVisible(m_watcher->isWide());
    // Without a session the default View has no user name, so the header shows the signed-out
    // texts.
    const SessionView::View view = m_session ? m_session->view() : SessionView::View();
    const bool signedIn = view.userName.has_value();
    const QString name = view.userName.value_or(QString());
    // A fixed letter stands in for the name when no one is signed in.
    m_avatar->setName(signedIn ? name : u"D"_s);
    m_headerName->setText(signedIn ? name : S(SessionView::isArOf(this))(u"profile"));
    const QString &clinic = view.clinicName;
    m_headerClinic->setText(clinic);
    // The clinic line is hidden when there is no clinic name.
    m_headerClinic->setVisible(!clinic.isEmpty());
}

QCoro::Task<> ProfileScreen::save()
{
    // An invalid form returns before any busy state is set.
    if (m_saving || !m_profileForm->validate())
        co_return;
    if (!m_session)
        co_return;
    SessionView *session = m_session;
    const OwnerGuard guard(this);
    m_saving = true;
    m_save->setBusy(true);
    // The body is built from the fields as they are now, with the phone number in E.164 from the
    // controller.
    Write write = Write::putInOrder(u"/auth/profile"_s,
                                    MoreRequests::profileBody(m_name->text(),
                                                              m_phone->e164(),
                                                              m_email->text()));
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    const S s(SessionView::isArOf(this));
    // reportWrite() shows the outcome itself; the result only picks the follow-up here.
    switch (reportWrite(this, sent, s)) {
    case WriteResult::Saved:
        try {
            // The shell's name and welcome line follow the saved profile.
            co_await session->refreshMe();
            // The success message waits for the refresh; a refresh failure shows as a flash
            // instead.
            if (guard)
                showAppSuccess(this, s(u"save"));
        } catch (const std::exception &) {
            if (guard)
                showAppFlash(this, std::current_exception());
        }
        break;
    case WriteResult::MaybeSaved:
        // The shell shows what the server holds now. The form keeps what was typed (sending it
        // again changes nothing), and the warning stays the last word: a failure here is skipped.
        try {
            co_await session->refreshMe();
        } catch (const ApiException &) {
        } catch (const ModelFormatError &) {
        }
        break;
    case WriteResult::Failed:
        break;
    }
    // If the screen has gone, the busy state is not reset.
    if (!guard)
        co_return;
    m_saving = false;
    m_save->setBusy(false);
}

QCoro::Task<> ProfileScreen::changePassword()
{
    // The same guard as save(), but the button shows no busy state.
    if (m_changingPassword || !m_passwordForm->validate())
        co_return;
    const OwnerGuard guard(this);
    m_changingPassword = true;
    Write write = Write::putInOrder(u"/auth/password"_s,
                                    MoreRequests::passwordBody(m_current->text(),
                                                               m_newPassword->text(),
                                                               m_confirm->text()));
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    const S s(SessionView::isArOf(this));
    // Success is announced only for Saved; the three fields keep what was typed in every case.
    if (reportWrite(this, sent, s) == WriteResult::Saved)
        showAppSuccess(this, s(u"save"));
    m_changingPassword = false;
}

QCoro::Task<> ProfileScreen::deleteAccount()
{
    if (m_deleting)
        co_return;
    const S s(SessionView::isArOf(this));
    const OwnerGuard guard(this);
    ConfirmOptions options;
    options.title = s(u"deleteAccount");
    options.message = s(u"confirmDeleteAccount");
    options.confirmLabel = s(u"delete");
    options.cancelLabel = s(u"cancel");
    options.destructive = true;
    options.outsideTap = OutsideTap::Cancel;
    const bool confirmed = co_await confirmAction(this, std::move(options));
    // m_deleting is checked again because another run can have started while the dialog was open.
    if (!guard || !confirmed || m_deleting)
        co_return;
    if (!m_session)
        co_return;
    SessionView *session = m_session;
    m_deleting = true;
    m_deleteCard->setEnabled(false);
    {
        // Closes on every way out of this block; the user cannot dismiss it.
        BlockingProgress progress(this, s(u"deletingAccount"));
        // Only an ApiException is kept; any other exception leaves the coroutine.
        std::optional<ApiException> failure;
        try {
            co_await session->deleteAccount();
        } catch (const ApiException &error) {
            failure = error;
        }
        // Returning here also destroys progress.
        if (!guard)
            co_return;
        progress.close();
        // The error shows only after the progress has closed.
        if (failure)
            showAppFlash(this, *failure);
    }
    // The card is enabled again after success and after failure, while the screen still exists.
    m_deleting = false;
    m_deleteCard->setEnabled(true);
}
