#include "features/auth/account_fields.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/date_time_pickers.h"
#include "features/auth/account_forms.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// --- BirthDateField --------------------------------------------------------------------------

BirthDateField::BirthDateField(const S &s, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"birthDateField"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString label = s(u"dob") + u" ("_s + s(u"optional") + u')';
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
    m_calendar->setFocusPolicy(Qt::NoFocus); // the field itself opens the picker from the keyboard
    m_field->setSuffix(m_calendar);
    paintIcon();

    connect(m_field, &AppField::tapped, this, [this] { pick(); });
    connect(m_calendar, &QToolButton::clicked, this, [this] { pick(); });
    connect(ThemeNotifier::instance(),
            &ThemeNotifier::themeChanged,
            this,
            &BirthDateField::paintIcon);
}

BirthDateField::~BirthDateField() = default;

void BirthDateField::setDate(const std::optional<QDate> &date)
{
    m_date = date;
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
    options.last = AccountForms::lastBirthDate(QDateTime::currentDateTime());
    options.initial = m_date;
    const OwnerGuard guard(this);
    const std::optional<QDate> picked = co_await pickDate(this, options);
    if (!guard)
        co_return;
    m_picking = false;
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
    m_male = new QRadioButton(s(u"male"), this);
    m_male->setObjectName(u"genderMale"_s);
    m_male->setAccessibleName(s(u"male"));
    m_female = new QRadioButton(s(u"female"), this);
    m_female->setObjectName(u"genderFemale"_s);
    m_female->setAccessibleName(s(u"female"));
    for (QRadioButton *button : {m_male, m_female}) {
        button->setFont(AppFont::cairo(14, 600));
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);

    m_group = new QButtonGroup(this);
    m_group->addButton(m_male);
    m_group->addButton(m_female);
    m_male->setChecked(true);
}

GenderChoice::~GenderChoice() = default;

QString GenderChoice::gender() const
{
    return m_female->isChecked() ? u"female"_s : u"male"_s;
}

void GenderChoice::setGender(const QString &gender)
{
    (gender == u"female" ? m_female : m_male)->setChecked(true);
}

QRadioButton *GenderChoice::button(const QString &gender) const
{
    return gender == u"female" ? m_female : m_male;
}

void GenderChoice::setOnDarkPane(bool dark)
{
    if (dark) {
        m_label->setStyleSheet(u"QLabel { color: rgba(255, 255, 255, 0.7); }"_s);
        setStyleSheet(u"QRadioButton { color: #FFFFFF; }"_s);
    } else {
        m_label->setStyleSheet(QString());
        setStyleSheet(QString());
        setTextRole(m_label, TextRole::Body);
    }
}
