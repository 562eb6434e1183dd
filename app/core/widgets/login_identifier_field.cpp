/*
 * Holds an e-mail AppField and a PhoneField as children, with only one of them visible. It
 * switches between them when an edit makes the input look like the other kind. The e-mail box's
 * textChanged, the phone field's changed signal and its raw-edit handler can each call switchTo.
 * switchTo sets the mode, emits modeChanged and moves the focus on the next event-loop pass. While
 * a switch rewrites the fields, m_switching is set, so the signals those rewrites raise do not
 * switch back. This widget's fixed height is animated between the two fields' heights, and place()
 * gives the visible field its full height from the top.
 */
#include "core/widgets/login_identifier_field.h"

#include "core/l10n/ascii_digits.h"
#include "core/utils/phone_countries.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/phone_field.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// True when the text holds an "@" or any letter (QChar::isLetter, any script). For example, "09a"
// and "12@" return true; "+963 9" returns false.
bool endsEmailLikeInput(const QString &raw)
{
    return std::any_of(raw.cbegin(), raw.cend(), [](QChar c) { return c == u'@' || c.isLetter(); });
}

} // namespace

LoginIdentifierField::LoginIdentifierField(
    bool isAr, PhoneEditingController *phone, const S &s, bool phoneMode, QWidget *parent)
    : QWidget(parent)
    , m_s(s)
    , m_controller(phone)
    , m_phoneMode(phoneMode)
{
    // The controller is kept in a QPointer, so each handler below checks it for null before use.
    Q_ASSERT(phone);
    setObjectName(u"loginIdentifierField"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_email = new AppField(s(u"emailOrPhone"),
                           {.inputHints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase,
                            .autocorrect = false,
                            .enableSuggestions = false},
                           this);
    m_email->setObjectName(u"identifierEmail"_s);
    m_email->setValidator([s](const QString &value) {
        return FieldValidators::email(value, s(u"required"), s(u"invalidEmail"));
    });
    // Watching both fields lets a height change of the shown one (an error text coming or going)
    // resize this widget; see eventFilter.
    m_email->installEventFilter(this);
    connect(m_email, &AppField::textChanged, this, &LoginIdentifierField::emailEdited);

    m_phone = new PhoneField(isAr, phone, s, {.isRequired = true, .autofocus = true}, this);
    m_phone->setObjectName(u"identifierPhone"_s);
    m_phone->installEventFilter(this);
    // The phone field passes its raw edits here. phoneRawEdit returns true only when it moved the
    // text into the e-mail box.
    m_phone->setRawEditHandler([this](const QString &raw) { return phoneRawEdit(raw); });
    connect(m_phone, &PhoneField::changed, this, &LoginIdentifierField::phoneChanged);

    m_resize.setDuration(animationMs);
    m_resize.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step sets the fixed height and also m_height, so the size hints follow the
    // animation.
    connect(&m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_height = value.toInt();
        setFixedHeight(m_height);
    });
    // After the last step, the field is placed again at the current width.
    connect(&m_resize, &QVariantAnimation::finished, this, [this] { place(); });

    m_email->setVisible(!m_phoneMode);
    m_phone->setVisible(m_phoneMode);
    // The first height is set directly, without animating.
    m_height = targetHeight();
    setFixedHeight(m_height);
    place();
}

LoginIdentifierField::~LoginIdentifierField() = default;

QString LoginIdentifierField::emailText() const
{
    return m_email->text();
}

QWidget *LoginIdentifierField::currentField() const
{
    return m_phoneMode ? static_cast<QWidget *>(m_phone) : m_email;
}

// The fields are swapped and placed first, so targetHeight reads the new field while the frame
// still has its old height. A running animation is stopped before either path, so it cannot
// overwrite the new height. With no change in height, or with UI effects off, the height is set at
// once.
void LoginIdentifierField::setPhoneMode(bool phoneMode)
{
    if (phoneMode == m_phoneMode)
        return;
    m_phoneMode = phoneMode;
    const int from = height();
    m_email->setVisible(!phoneMode);
    m_phone->setVisible(phoneMode);
    place();
    const int to = targetHeight();
    m_resize.stop();
    if (from == to || !QApplication::isEffectEnabled(Qt::UI_General)) {
        m_height = to;
        setFixedHeight(to);
        return;
    }
    m_resize.setStartValue(from);
    m_resize.setEndValue(to);
    m_resize.start();
}

void LoginIdentifierField::emailEdited(const QString &text)
{
    // Ignored in phone mode, while a switch is rewriting the fields, or once the controller is
    // gone.
    if (m_phoneMode || m_switching || !m_controller)
        return;
    if (!PhoneCountries::looksLikePhoneStart(text))
        return;
    // m_switching is held across the rewrites. This keeps the phone field's changed signal, and
    // the clearing of the e-mail box, from starting the opposite switch.
    m_switching = true;
    m_switchedFrom = text;
    // The "+" test uses the trimmed asciiDigits form. Without a "+", the untouched text goes to
    // the controller: " +963 9" goes to takeTyped as "+963 9", while "0912" goes to applyIncoming
    // as typed.
    const QString ascii = asciiDigits(text).trimmed();
    // After a "+" the number input reads the dialling code itself, as if typed there.
    if (ascii.startsWith(u'+'))
        m_phone->takeTyped(ascii);
    else
        m_controller->applyIncoming(text);
    // Saved together with m_switchedFrom, so phoneRawEdit can restore the original text if a
    // letter follows.
    m_switchedDigits = m_controller->text();
    m_email->setText(QString());
    m_switching = false;
    // The mode is changed and announced only after the rewrites, with m_switching cleared.
    switchTo(true);
}

void LoginIdentifierField::phoneChanged()
{
    if (!m_phoneMode || m_switching || !m_controller)
        return;
    // A dialling code just read leaves no national digit yet: the user types on.
    if (m_phone->dialCodeJustRead())
        return;
    // Only a number with no national digits left sends the user back to e-mail. Whatever remains
    // in the phone text is cleared first.
    if (!PhoneCountries::national(m_controller->text()).isEmpty())
        return;
    m_switching = true;
    m_controller->setText(QString());
    m_switching = false;
    switchTo(false);
}

bool LoginIdentifierField::phoneRawEdit(const QString &raw)
{
    // Returning false lets the phone field apply an ordinary edit itself.
    if (!m_phoneMode || m_switching || !m_controller || !endsEmailLikeInput(raw))
        return false;
    // An address that begins with digits: give the user back what they typed, as an e-mail.
    const QString typed = raw.startsWith(m_switchedDigits)
                              ? m_switchedFrom + raw.mid(m_switchedDigits.size())
                              : raw;
    // Example: if "0912" was switched and the controller then held "0912", a raw "0912a" becomes
    // "0912" + "a". A raw text that does not start with those digits is kept as it is.
    m_switching = true;
    m_controller->setText(QString());
    m_email->setText(typed);
    m_switching = false;
    switchTo(false);
    return true;
}

// The common end of every automatic switch: show the new field, tell the screen, then move the
// focus.
void LoginIdentifierField::switchTo(bool phoneMode)
{
    setPhoneMode(phoneMode);
    Q_EMIT modeChanged(phoneMode);
    focusLater();
}

void LoginIdentifierField::focusLater()
{
    // After the switch has been laid out, the new field takes the focus the old one had.
    QTimer::singleShot(0, this, [this] {
        if (m_phoneMode) {
            m_phone->focusEditor();
        } else {
            m_email->focusEditor();
            // The cursor moves to the end, so typing continues after the restored text.
            if (QLineEdit *line = m_email->lineEdit())
                line->setCursorPosition(int(line->text().size()));
        }
    });
}

// Before the first layout, width() is 0, so the field's own hinted width is used instead.
int LoginIdentifierField::targetHeight() const
{
    const QWidget *field = currentField();
    const int w = width() > 0 ? width() : field->sizeHint().width();
    // A field with height-for-width, such as one whose error text wraps, is asked for its height
    // at that width.
    return field->hasHeightForWidth() ? field->heightForWidth(w) : field->sizeHint().height();
}

void LoginIdentifierField::place()
{
    QWidget *field = currentField();
    // Anchored at the top: while the height animates the field keeps its own height and the
    // frame clips or uncovers it from below.
    field->setGeometry(0, 0, width(), targetHeight());
}

// The size hints report m_height, the animated value, so an enclosing layout follows each step.
QSize LoginIdentifierField::sizeHint() const
{
    return {currentField()->sizeHint().width(), m_height};
}

QSize LoginIdentifierField::minimumSizeHint() const
{
    return {currentField()->minimumSizeHint().width(), m_height};
}

// A new width can change the field's height for that width, so the field is placed again.
void LoginIdentifierField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Skipped while the height animates; during that time the step handler sets the height.
bool LoginIdentifierField::eventFilter(QObject *watched, QEvent *event)
{
    // The shown field grew or shrank (an error text came or went): follow it without animating.
    if ((watched == m_email || watched == m_phone) && event->type() == QEvent::LayoutRequest
        && watched == currentField() && m_resize.state() != QAbstractAnimation::Running) {
        const int to = targetHeight();
        if (to != m_height) {
            m_height = to;
            setFixedHeight(to);
        }
        place();
    }
    // The event is never consumed here; the field still handles its own layout request.
    return QWidget::eventFilter(watched, event);
}
