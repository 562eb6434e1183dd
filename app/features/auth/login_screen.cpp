/*
 * Builds the sign-in page: a logo header, welcome and subtitle paragraphs, an identifier field
 * switching between e-mail and telephone, a password field, a flat forgot-password link, the gold
 * sign-in button and an outlined register button, all inside one body widget. A width watcher
 * reports wide or narrow; arrange() drops the current frame and re-hosts the body in a split pane
 * or in a scroll area, then applyLook() sets fonts and colours for that frame and the theme.
 * submit() checks the form, hands the credentials to SessionView::login and shows failures as
 * flashes, one request at a time. Focus is steered to the identifier at construction, after each
 * show and after each re-arrangement.
 */
#include "features/auth/login_screen.h"

#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "features/auth/auth_widgets_p.h"
#include "router/router.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString forgotPath = u"/forgot"_s;
const QString registerPath = u"/register"_s;

// The page's second way forward (registration): outlined, pale gold on the dark pane of the
// wide layout and dark gold on the page background of the narrow one.
class AuthOutlineBtn final : public QAbstractButton
{
public:
    AuthOutlineBtn(const QString &label, Glyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover events make the widget repaint on enter and leave, so the wash in paintEvent
        // follows the mouse.
        setAttribute(Qt::WA_Hover);
        setFont(AppFont::cairo(15, 700));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setDark(bool dark)
    {
        m_dark = dark;
        update();
    }
    bool isDark() const { return m_dark; }

    QSize sizeHint() const override
    {
        // Width is the label plus a 14-pixel icon, an 8-pixel gap and 36 of padding, never under
        // 44; a 100-pixel label gives 158 by 48.
        return {qMax(44, QFontMetrics(font()).horizontalAdvance(text()) + 14 + 8 + 36), 48};
    }
    QSize minimumSizeHint() const override { return {44, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(m_dark ? AppPalette::paleGold : AppPalette::darkGold);
        // Inset by half the 1.5-pixel pen so the outline is not clipped at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Pressed draws a wash at 16% opacity; hover or focus at 8%.
        if (isDown() || underMouse() || hasFocus()) {
            QColor wash = color;
            wash.setAlphaF(isDown() ? 0.16f : 0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(r, 14, 14);
        }
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 14, 14);

        // The icon stands before the label in the reading direction.
        const QFontMetricsF fm(font());
        // The label may take the width left after the icon, the gap and 24 pixels of padding;
        // longer text is elided below.
        const qreal textWidth = qMin(fm.horizontalAdvance(text()), r.width() - 14 - 8 - 24);
        const qreal total = 14 + 8 + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Icon, gap and label are centred as one group: a 200-pixel rect with an 80-pixel label
        // gives a total of 102 and starts it 51 left of the centre.
        const qreal x = r.center().x() - total / 2;
        // Left to right the icon starts the group and the text begins 22 further on; right to left
        // the text starts the group and the icon ends it.
        const QRectF iconRect(rtl ? x + total - 14 : x, r.center().y() - 7, 14, 14);
        const QRectF textRect(rtl ? x : x + 22, r.top(), textWidth, r.height());
        glyphIcon(m_glyph, color, 14).paint(&p, iconRect.toAlignedRect());
        p.setFont(font());
        p.setPen(color);
        p.drawText(textRect,
                   Qt::AlignCenter | Qt::TextSingleLine,
                   fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    Glyph m_glyph;
    bool m_dark = false;
};

QString cssColor(const QColor &color)
{
    // Opaque red gives "rgba(255, 0, 0, 1.00)"; alpha keeps two decimals for the style sheet.
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

// With the start-up trace on, says on standard output when the page's first frame is on screen:
// once the paint that reached the page has finished, children and all (the start-up benchmark
// times the first sign-in frame by it).
class FirstPaintTrace final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter leaves after the first paint, so the line is printed once; the zero timer
            // waits until that paint has finished before printing.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::fputs("signin-frame\n", stdout);
                std::fflush(stdout);
                deleteLater();
            });
        }
        // The paint itself always goes on.
        return false;
    }
};

} // namespace

LoginScreen::LoginScreen(QWidget *parent)
    : QWidget(parent)
    , m_phone(new PhoneEditingController(std::nullopt, this))
    , m_form(new AppForm(this))
{
    setObjectName(u"LoginScreen"_s);
    // The trace is installed only when the variable is exactly "1".
    if (qgetenv("QUILLARA_TEST_TRACE") == "1")
        installEventFilter(new FirstPaintTrace(this));
    const bool isAr = SessionView::isArOf(this);
    const S s(isAr);

    m_body = new QWidget(this);
    m_body->setObjectName(u"loginForm"_s);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(m_body);
    m_header->setObjectName(u"loginHeader"_s);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(new AuthWidgets::LogoLabel(88, 28, m_header), 0, Qt::AlignHCenter);
    header->addSpacing(14);
    m_brandTitle = AuthWidgets::brandTitle(32, m_header);
    setTextRole(m_brandTitle, TextRole::Heading);
    header->addWidget(m_brandTitle);
    header->addSpacing(28);
    column->addWidget(m_header);

    // Paragraphs: they start at the reading side of the interface and keep the page's line
    // heights (1.1 and 1.45).
    m_welcome = new ParagraphLabel(s(u"authWelcome"), m_body);
    m_welcome->setObjectName(u"authWelcome"_s);
    m_welcome->setLineHeight(1.1);
    column->addWidget(m_welcome);
    column->addSpacing(8);

    m_subtitle = new ParagraphLabel(s(u"authSubtitle"), m_body);
    m_subtitle->setObjectName(u"authSubtitle"_s);
    m_subtitle->setLineHeight(1.45);
    column->addWidget(m_subtitle);
    column->addSpacing(28);

    m_identifier = new LoginIdentifierField(isAr, m_phone, s, m_phoneMode, m_body);
    connect(m_identifier, &LoginIdentifierField::modeChanged, this, [this](bool phoneMode) {
        m_phoneMode = phoneMode;
        m_identifier->setPhoneMode(phoneMode);
    });
    column->addWidget(m_identifier);
    column->addSpacing(14);

    // The password is hidden while typed, and blank or whitespace-only input is refused as
    // required.
    m_password = new AppField(s(u"password"), {.obscure = true}, m_body);
    m_password->setObjectName(u"passwordField"_s);
    m_password->setValidator([s](const QString &value) -> std::optional<QString> {
        if (value.trimmed().isEmpty())
            return s(u"required");
        return std::nullopt;
    });
    column->addWidget(m_password);
    column->addSpacing(4);

    m_forgot = new QPushButton(s(u"forgot"), m_body);
    m_forgot->setObjectName(u"forgotButton"_s);
    m_forgot->setAccessibleName(s(u"forgot"));
    m_forgot->setFlat(true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    m_forgot->setFont(AppFont::cairo(14, 700));
    m_forgot->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Leading alignment puts the link at the start of the reading direction in both languages.
    column->addWidget(m_forgot, 0, Qt::AlignLeading);
    column->addSpacing(6);

    m_login = new GoldButton(s(u"login"), m_body);
    m_login->setObjectName(u"loginButton"_s);
    m_login->setAccessibleName(s(u"login"));
    column->addWidget(m_login);
    column->addSpacing(12);

    auto *registerButton = new AuthOutlineBtn(s(u"register"), AuthWidgets::userPlusGlyph, m_body);
    registerButton->setObjectName(u"registerButton"_s);
    // Kept through a base pointer; applyLook() casts it back, which holds because the button is
    // always made as an AuthOutlineBtn here.
    m_register = registerButton;
    column->addWidget(registerButton);

    // The form's check covers both identifier fields and the password together.
    m_form->addFields({m_identifier->emailField(), m_identifier->phoneField(), m_password});

    connect(m_login, &QAbstractButton::clicked, this, [this] { startTask(submit(), "sign-in"); });
    // Enter submits from either field, whichever mode the identifier is in.
    for (QLineEdit *line : {m_password->lineEdit(),
                            m_identifier->emailField()->lineEdit(),
                            m_identifier->phoneField()->numberInput()}) {
        if (line)
            connect(line, &QLineEdit::returnPressed, this, [this] {
                startTask(submit(), "sign-in");
            });
    }
    connect(m_forgot, &QPushButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            router->push(forgotPath);
    });
    connect(m_register, &QAbstractButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            router->push(registerPath);
    });
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, &LoginScreen::applyLook);

    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &LoginScreen::arrange);
    arrange();
    focusIdentifier();
}

void LoginScreen::focusIdentifier()
{
    if (m_phoneMode)
        m_identifier->phoneField()->focusEditor();
    else
        m_identifier->emailField()->focusEditor();
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page opens ready for typing: the identifier has the focus once the page is shown
    // (a focus given while the page was still hidden is lost when the router puts it in place).
    QTimer::singleShot(0, this, [this] {
        // Runs after the show has settled and only when no widget of this page has the focus, so
        // focus the user already placed is not taken.
        if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
            focusIdentifier();
    });
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::isWide() const
{
    return m_watcher->isWide();
}

void LoginScreen::arrange()
{
    // The form keeps its fields (and what was typed) while it moves between the two frames, and
    // the field with the focus keeps it.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Focus is restored only to a widget inside the body, since everything outside it is rebuilt
    // below.
    if (focused && !m_body->isAncestorOf(focused))
        focused = nullptr;
    // The body is taken back before the old frame is deleted; otherwise it would be deleted with
    // the frame, fields and typed text included.
    m_body->setParent(this);
    delete m_frame;
    // The old layout goes first, since a widget holds only one layout.
    delete layout();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    if (isWide()) {
        setAutoFillBackground(false);
        auto *split = new DesktopAuthSplit(m_body, formWidth, false, this);
        split->setObjectName(u"loginSplit"_s);
        page->addWidget(split);
        m_frame = split;
    } else {
        // Only the narrow layout fills the page background itself.
        setAutoFillBackground(true);
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(u"loginScroll"_s);
        // The scroll area takes no focus, so Tab moves straight between the form's controls.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Created without a parent; setWidget() gives it to the scroll area.
        auto *host = new QWidget;
        host->setObjectName(u"loginScrollHost"_s);
        auto *margins = new QVBoxLayout(host);
        margins->setContentsMargins(24, 36, 24, 28);
        margins->addWidget(m_body);
        margins->addStretch(1);
        scroll->setWidget(host);
        // Viewport and host stay unpainted so the page background shows through.
        scroll->viewport()->setAutoFillBackground(false);
        host->setAutoFillBackground(false);
        page->addWidget(scroll);
        m_frame = scroll;
    }
    // Re-parenting hides a widget, so the body is shown again in its new frame.
    m_body->show();
    applyLook();
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    else if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
        focusIdentifier();
}

void LoginScreen::applyLook()
{
    const bool wide = isWide();
    const AppTheme &theme = AppTheme::current();
    // The logo header appears only on the narrow layout.
    m_header->setVisible(!wide);
    m_welcome->setFont(AppFont::cairo(wide ? 34 : 28, 800));
    m_welcome->setColor(wide ? QColor(Qt::white) : theme.heading());
    m_subtitle->setFont(AppFont::cairo(14, 600));
    m_subtitle->setColor(wide ? AppPalette::withOpacity(AppPalette::white, 0.7) : theme.fgMuted());
    const QColor forgot = QColor::fromRgba(wide ? AppPalette::paleGold : AppPalette::darkGold);
    m_forgot->setStyleSheet(
        u"QPushButton { color: %1; background: transparent; border: none; padding: 6px 4px;"
        " font-family: Cairo; font-size: 14px; font-weight: 700; }"
        "QPushButton:hover { text-decoration: underline; }"_s.arg(cssColor(forgot)));
    // On the wide pane the register outline turns pale gold; on the page background dark gold.
    static_cast<AuthOutlineBtn *>(m_register)->setDark(wide);
    // The sign-in button is gold on the dark pane, with the darkest green on it.
    const QColor onButton = wide ? QColor::fromRgba(AppPalette::darkestGreen)
                                 : theme.scheme.onPrimary;
    m_login->setIcon(glyphIcon(AuthWidgets::signInGlyph, onButton, 16));
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_login->setBusy(busy);
}

QCoro::Task<> LoginScreen::submit()
{
    // One sign-in at a time: presses and Enter while the request runs are ignored.
    if (m_busy)
        co_return;
    // Any field failing its check stops the submission.
    if (!m_form->validate())
        co_return;
    // After the await the guard is tested before any member is touched, since the page may be
    // deleted while signing in.
    const OwnerGuard guard(this);
    setBusy(true);

    std::optional<QString> email;
    std::optional<QString> phone;
    if (m_phoneMode)
        phone = m_phone->e164();
    else
        email = m_identifier->emailText().trimmed();
    try {
        // Looked up before the first suspension: the page may be gone by the time the reply comes.
        if (SessionView *session = SessionView::of(this))
            co_await session->login(email, m_password->text(), phone);
    } catch (const std::exception &) { // ApiException or ModelFormatError
        if (guard)
            showAppFlash(this, std::current_exception());
    }
    // When the page is gone the task ends without touching its members.
    if (!guard)
        co_return;
    setBusy(false);
}
