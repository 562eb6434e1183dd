/*
 * Builds the profile-completion page: a title bar with a sign-out action over a form of name,
 * phone, birth date, gender and clinic fields, held in a scroll area inside DesktopAuthFrame. The
 * name and phone start from the signed-in user, if there is one. Saving goes through AccountSubmit
 * with a completion body built from draft(). A width watcher switches the form's margins and
 * scrolling between the wide card and the narrow page.
 */
#include "features/auth/complete_profile_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_form.h"
#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "features/auth/account_fields.h"
#include "features/auth/auth_widgets_p.h"

#include <QEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph signOutGlyph{0xF2F5, GlyphFont::Solid};
constexpr Glyph checkGlyph{0xF00C, GlyphFont::Solid};

// A scroll area that asks for the height of its content, so that inside the wide frame's card it
// takes only what the form needs and scrolls only when the window is shorter.
class FitScroll final : public QScrollArea
{
public:
    void setForm(QWidget *form)
    {
        setWidget(form);
        // The filter is what lets this scroll area see the form's layout requests.
        form->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        // The height is the form's hint plus the frame at top and bottom; with NoFrame the frame
        // width is 0, so a form hinting 600 asks for 600.
        return {content.width(), content.height() + 2 * frameWidth()};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The form grows as error texts appear under its fields.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

CompleteProfileScreen::CompleteProfileScreen(QWidget *parent)
    : QWidget(parent)
    , m_form(new AppForm(this))
{
    setObjectName(u"CompleteProfileScreen"_s);
    setAutoFillBackground(true);
    const S s(SessionView::isArOf(parent));
    const std::optional<AppUser> user = [parent] {
        const SessionView *session = SessionView::of(parent);
        return session ? session->user() : std::nullopt;
    }();
    // The phone controller starts from the user's stored phone, or empty when there is no phone or
    // no session.
    m_phone = new PhoneEditingController(user ? user->phone : std::nullopt, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new PageTitleBar(s(u"completeProfile"), this);
    // The icon colour is taken from the theme now; the themeChanged handler below redraws it.
    m_logout = m_bar->addAction(glyphIcon(signOutGlyph, AppTheme::current().appBar.foreground, 16),
                                s(u"logout"),
                                u"logoutButton"_s);
    page->addWidget(m_bar);

    auto *scroll = new FitScroll;
    scroll->setObjectName(u"completeProfileScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // buildForm must run before the name is filled and before startOn, since both use the fields
    // it creates.
    QWidget *form = buildForm(s);
    scroll->setForm(form);
    // setWidget() turns the form's background filling on; the frame paints the background.
    form->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_scroll = scroll;
    page->addWidget(new DesktopAuthFrame(scroll, this), 1);

    // Only the name is filled here; the phone already comes through the controller.
    if (user)
        m_name->setText(user->name);

    // The session is looked up at click time, so a click on a page no longer under a session does
    // nothing.
    connect(m_logout, &QToolButton::clicked, this, [this] {
        if (SessionView *session = SessionView::of(this))
            session->logout();
    });
    // A click on Save and Enter in the name or clinic field start submit(); Enter in the phone
    // field is not connected.
    AccountSubmit::startOn(
        this,
        m_save,
        {m_name, m_clinic},
        [this] { return submit(); },
        "complete profile screen submit");
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
        m_logout->setIcon(glyphIcon(signOutGlyph, AppTheme::current().appBar.foreground, 16));
        m_save->setIcon(glyphIcon(checkGlyph, AppTheme::current().scheme.onPrimary, 16));
    });
    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher,
            &DesktopWidthWatcher::wideChanged,
            this,
            &CompleteProfileScreen::applyMargins);
    // Applied once here so the margins match the starting width.
    applyMargins();
}

CompleteProfileScreen::~CompleteProfileScreen() = default;

QWidget *CompleteProfileScreen::buildForm(const S &s)
{
    // No parent yet; setForm hands the widget to the scroll area, which takes ownership.
    auto *body = new QWidget;
    body->setObjectName(u"completeProfileForm"_s);
    body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(12);

    auto *hint = new ParagraphLabel(s(u"completeProfileHint"), body);
    hint->setObjectName(u"completeProfileHint"_s);
    hint->setLineHeight(1.5);
    m_column->addWidget(hint);
    m_column->addSpacing(4);

    m_name = new AppField(s(u"name"), {}, body);
    m_name->setObjectName(u"nameField"_s);
    // s is captured by value, so the validator keeps its strings after buildForm returns.
    m_name->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    m_column->addWidget(m_name);

    m_phoneField = new PhoneField(s.isAr(), m_phone, s, {}, body);
    m_phoneField->setObjectName(u"phoneField"_s);
    m_column->addWidget(m_phoneField);

    m_birthDate = new BirthDateField(s, body);
    m_column->addWidget(m_birthDate);
    m_gender = new GenderChoice(s, body);
    m_column->addWidget(m_gender);

    m_clinic = new AppField(s(u"clinicName"), {}, body);
    m_clinic->setObjectName(u"clinicField"_s);
    m_clinic->setValidator(
        [s](const QString &v) { return FieldValidators::required(v, s(u"required")); });
    m_column->addWidget(m_clinic);

    m_save = new GoldButton(s(u"save"), body);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setAccessibleName(s(u"save"));
    m_save->setIcon(glyphIcon(checkGlyph, AppTheme::current().scheme.onPrimary, 16));
    m_column->addSpacing(4);
    m_column->addWidget(m_save);
    m_column->addStretch(1);

    // Only name, phone and clinic are validated; the birth date is optional and the gender always
    // has a value.
    m_form->addFields({m_name, m_phoneField, m_clinic});
    return body;
}

void CompleteProfileScreen::applyMargins()
{
    // Wide, the frame's card scrolls and the form takes the height it needs; narrow, the form
    // fills the page and scrolls itself.
    const bool wide = m_watcher->isWide();
    // Wide: 28 on three sides and 32 at the bottom inside the card; narrow: 20 all round.
    if (wide)
        m_column->setContentsMargins(28, 28, 28, 32);
    else
        m_column->setContentsMargins(20, 20, 20, 20);
    m_scroll->setSizePolicy(QSizePolicy::Preferred,
                            wide ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    m_scroll->setVerticalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

AccountForms::CompletionDraft CompleteProfileScreen::draft() const
{
    AccountForms::CompletionDraft draft;
    draft.name = m_name->text();
    // The phone is taken from the controller in E.164 form, not as the field's raw text.
    draft.phone = m_phone->e164();
    draft.dateOfBirth = m_birthDate->date();
    draft.gender = m_gender->gender();
    draft.clinicName = m_clinic->text();
    return draft;
}

bool CompleteProfileScreen::isBusy() const
{
    return m_save->isBusy();
}

QCoro::Task<> CompleteProfileScreen::submit()
{
    // run calls this lambda only after validation and once a session is found, so draft() reads
    // the fields at that moment.
    return AccountSubmit::run(this, m_form, m_save, [this](SessionView &session) {
        return session.completeProfile(AccountForms::completionBody(draft()));
    });
}
