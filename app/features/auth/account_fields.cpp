/*
 * Builds the shared pieces of the registration and profile-completion forms: a read-only
 * birth-date field that opens a date picker from a coroutine, a two-way gender choice drawn with a
 * custom radio button, and the submit helper. The helper checks a form, marks its button busy and
 * awaits a send against the page's session. Both field widgets recolour themselves through
 * setOnDarkPane, and the birth-date icon also through the theme notifier. Pages wire their button
 * and the Enter key of their fields through startOn, which starts the coroutine the page returns
 * on each trigger.
 */
#include "features/auth/account_fields.h"

#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/session_view.h"
#include "features/common/account_forms.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A radio choice drawn in the program's colours (the style's own mark is hard to see on the dark
// themes): a ring, gold with a dot when chosen, and the label after it.
class ChoiceRadio final : public QRadioButton
{
public:
    ChoiceRadio(const QString &label, QWidget *parent)
        : QRadioButton(label, parent)
    {
        setFont(AppFont::cairo(14, 600));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }

    void setOnDarkPane(bool dark)
    {
        m_dark = dark;
        update();
    }

    QSize sizeHint() const override
    {
        // Width is the 20-pixel ring, an 8-pixel gap, the label's advance and 4 spare pixels; a
        // label 60 wide gives 92 by 32.
        return {20 + 8 + QFontMetrics(font()).horizontalAdvance(text()) + 4, 32};
    }
    // The minimum equals the hint so a squeezed row does not clip the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // In right-to-left layouts the ring moves to the right edge and the label to its left;
        // AlignAbsolute below keeps the chosen AlignRight or AlignLeft from being mirrored a
        // second time.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor ink = m_dark ? QColor(Qt::white) : AppTheme::current().fg();
        const QColor idle = m_dark ? AppPalette::withOpacity(AppPalette::white, 0.7)
                                   : AppTheme::current().fgMuted();
        // Gold on any dark background, whether the dark pane or a dark theme; dark gold on light
        // ones.
        const QColor chosen = QColor::fromRgba(
            m_dark || AppTheme::current().isDark() ? AppPalette::gold : AppPalette::darkGold);
        // A 20-by-20 square centred vertically; shrinking it by 1 keeps the 2-pixel pen inside it,
        // and shrinking it by 5 leaves a 10-pixel dot.
        const QRectF ring(rtl ? width() - 20 : 0, height() / 2.0 - 10, 20, 20);
        // Focus alone also draws the ring in the chosen colour; it is the focus cue, since this
        // override paints nothing of the style's.
        p.setPen(QPen(isChecked() || hasFocus() ? chosen : idle, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(chosen);
            p.drawEllipse(ring.adjusted(5, 5, -5, -5));
        }
        // The label starts 28 pixels from the ring's side: 20 for the ring plus the 8-pixel gap
        // counted in sizeHint.
        const QRectF label = rtl ? QRectF(0, 0, width() - 28, height())
                                 : QRectF(28, 0, width() - 28, height());
        p.setPen(ink);
        p.setFont(font());
        p.drawText(label,
                   Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   text());
    }

    // Any point of the widget, the label included, counts as a hit, because the painted layout
    // differs from the style's hit areas.
    bool hitButton(const QPoint &) const override { return true; }

private:
    bool m_dark = false;
};

} // namespace

// --- BirthDateField --------------------------------------------------------------------------

BirthDateField::BirthDateField(const S &s, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"birthDateField"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString label = s(u"dob") + u" ("_s + s(u"optional") + u')';
    // Read-only, so the date comes only from the picker; a tap on the field opens it.
    m_field = new AppField(label, {.readOnly = true}, this);
    m_field->setObjectName(u"dobField"_s);
    layout->addWidget(m_field);

    m_calendar = new QToolButton;
    m_calendar->setObjectName(u"dobPickButton"_s);
    m_calendar->setAutoRaise(true);
    m_calendar->setIconSize(QSize(20, 20));
    m_calendar->setCursor(Qt::PointingHandCursor);
    m_calendar->setToolTip(label);
    m_calendar->setAccessibleName(label);
    // The calendar button sits inside the field as its suffix.
    m_calendar->setFocusPolicy(Qt::NoFocus); // the field itself opens the picker from the keyboard
    m_field->setSuffix(m_calendar);
    paintIcon();

    connect(m_field, &AppField::tapped, this, [this] { startTask(pick(), "account fields pick"); });
    connect(m_calendar, &QToolButton::clicked, this, [this] {
        startTask(pick(), "account fields pick");
    });
    // The muted colour depends on the theme, so the icon is redrawn on each theme change.
    connect(ThemeNotifier::instance(),
            &ThemeNotifier::themeChanged,
            this,
            &BirthDateField::paintIcon);
}

BirthDateField::~BirthDateField() = default;

void BirthDateField::setDate(const std::optional<QDate> &date)
{
    m_date = date;
    // An absent date clears the text; dateChanged fires even when the value is the same.
    m_field->setText(date ? WireFormat::date(*date) : QString());
    Q_EMIT dateChanged();
}

void BirthDateField::setOnDarkPane(bool dark)
{
    m_dark = dark;
    paintIcon();
}

void BirthDateField::paintIcon()
{
    const QColor color = m_dark ? AppPalette::withOpacity(AppPalette::white, 0.7)
                                : AppColors::fgMuted(this);
    m_calendar->setIcon(appIcon(AppIconKind::Calendar, color, 20));
}

QCoro::Task<> BirthDateField::pick()
{
    // One picker at a time: a second click while it is open does nothing.
    if (m_picking)
        co_return;
    m_picking = true;
    PickDateOptions options;
    // Computed at each opening from the current time, so the limit follows the clock.
    options.last = AccountForms::lastBirthDate(QDateTime::currentDateTime());
    options.initial = m_date;
    const OwnerGuard guard(this);
    // The guard is false if this widget was destroyed while the picker was open; the coroutine
    // then returns without touching any member.
    const std::optional<QDate> picked = co_await pickDate(this, options);
    if (!guard)
        co_return;
    // Reset whether or not a date was chosen, so the next click opens the picker again.
    m_picking = false;
    // A dismissed picker yields nothing and leaves the current date as it was.
    if (picked)
        setDate(*picked);
}

// --- GenderChoice ----------------------------------------------------------------------------

GenderChoice::GenderChoice(const S &s, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"genderChoice"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(s(u"gender"), this);
    m_label->setObjectName(u"genderLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppFont::cairo(14, 600));
    column->addWidget(m_label);

    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    m_male = new ChoiceRadio(s(u"male"), this);
    m_male->setObjectName(u"genderMale"_s);
    m_female = new ChoiceRadio(s(u"female"), this);
    m_female->setObjectName(u"genderFemale"_s);
    row->addWidget(m_male);
    row->addWidget(m_female);
    row->addStretch(1);
    column->addLayout(row);

    // The button group makes the two radios exclusive; male starts checked, matching the fallback
    // of gender().
    m_group = new QButtonGroup(this);
    m_group->addButton(m_male);
    m_group->addButton(m_female);
    m_male->setChecked(true);
}

GenderChoice::~GenderChoice() = default;

QString GenderChoice::gender() const
{
    // Only a checked female button reads as "female"; every other state reads as "male".
    return m_female->isChecked() ? u"female"_s : u"male"_s;
}

void GenderChoice::setGender(const QString &gender)
{
    (gender == u"female" ? m_female : m_male)->setChecked(true);
}

// The same mapping as setGender: any string other than "female", the empty one included, gives the
// male button.
QRadioButton *GenderChoice::button(const QString &gender) const
{
    return gender == u"female" ? m_female : m_male;
}

void GenderChoice::setOnDarkPane(bool dark)
{
    // The dark pane uses a fixed translucent white; light, the style sheet is cleared and the body
    // text role brings back the theme colour.
    m_label->setStyleSheet(dark ? u"QLabel { color: rgba(255, 255, 255, 0.7); }"_s : QString());
    if (!dark)
        setTextRole(m_label, TextRole::Body);
    // The casts hold because both buttons are created as ChoiceRadio in the constructor.
    static_cast<ChoiceRadio *>(m_male)->setOnDarkPane(dark);
    static_cast<ChoiceRadio *>(m_female)->setOnDarkPane(dark);
}

// --- the submit ------------------------------------------------------------------------------

QCoro::Task<> AccountSubmit::run(QWidget *page, AppForm *form, GoldButton *button, Send send)
{
    // A busy button means a request is already running; this check is what keeps requests one at a
    // time.
    if (button->isBusy() || !form->validate())
        co_return;
    // The page is guarded across the await; the button and flash are touched again only while it
    // exists.
    const OwnerGuard guard(page);
    button->setBusy(true);
    try {
        if (SessionView *session = SessionView::of(page))
            co_await send(*session);
    } catch (const std::exception &error) {
        if (guard)
            showAppFlash(page, error);
    }
    // Reached after success and after a caught failure; if the page went away meanwhile, the guard
    // ends the coroutine before the button is reset.
    if (!guard)
        co_return;
    button->setBusy(false);
}

void AccountSubmit::startOn(QWidget *page,
                            GoldButton *button,
                            std::initializer_list<AppField *> fields,
                            std::function<QCoro::Task<>()> submit,
                            const char *what)
{
    // One lambda serves every trigger; each call builds a fresh task from submit and hands it to
    // startTask under the label `what`.
    const auto start = [submit = std::move(submit), what] { startTask(submit(), what); };
    // With page as the context, these connections drop when the page is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, page, start);
    for (AppField *field : fields) {
        // Fields without a line edit are skipped.
        if (QLineEdit *line = field->lineEdit())
            QObject::connect(line, &QLineEdit::returnPressed, page, start);
    }
}
