/*
 * Draws one patient in a list as a tappable card: avatar, name, age and gender lines, chat and
 * call buttons shown only when the phone has digits, and a menu button. The card is built once and
 * refilled by bind() for one patient after another, and the callbacks in Actions receive the
 * patient bound last. heightFor() derives the height from the same constants the layout uses, so a
 * list can size a row without building a card. Icons::make builds the icons, which are then passed
 * to each bind().
 */
#include "features/patients/patient_card.h"

#include "core/widgets/app_menu.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/soft_card.h"
#include "features/common/patient_page_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using PatientPageParts::iconButton;

namespace {

constexpr QRgb whatsAppGreen = 0xFF25D366;
constexpr Glyph phoneGlyph{0xE0B0};
constexpr Glyph moreGlyph{0xE5D4};

// These sizes feed both the layout and heightFor(); changing one here changes the card and the
// height reserved for it together.
constexpr int padding = 12;
constexpr int nameHeight = 24;
constexpr int lineHeight = 20;
constexpr int lineSpacing = 2;
constexpr int buttonSize = 44; // the avatar's size too

// The chat logo: a round speech bubble with its tail at the lower left and a handset inside.
QIcon whatsAppIcon(int size)
{
    // All coordinates are fractions of the side; at 22 px the ring is a 17.6 px circle at 2.64,
    // 1.76 with a 1.76 px pen, and the handset box is that circle shrunk by 3.74 on each side,
    // 10.12 px, drawn at 10 px. The tail is united with the circle into one outline, so the stroke
    // has no seam.
    return paintedIcon(size, [](QPainter &p, const QRectF &r) {
        const QColor green = QColor::fromRgba(whatsAppGreen);
        const qreal s = r.width();
        const QRectF circle(s * 0.12, s * 0.08, s * 0.8, s * 0.8);
        QPainterPath bubble;
        bubble.addEllipse(circle);
        QPainterPath tail;
        tail.moveTo(s * 0.2, s * 0.62);
        tail.lineTo(s * 0.08, s * 0.94);
        tail.lineTo(s * 0.42, s * 0.84);
        tail.closeSubpath();
        bubble = bubble.united(tail);
        p.setPen(QPen(green, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bubble);
        const QRectF handset = circle.adjusted(s * 0.17, s * 0.17, -s * 0.17, -s * 0.17);
        paintGlyph(p, phoneGlyph, handset, int(handset.height()), green);
    });
}

// Age appears whenever it is present, zero included; gender only when it is exactly "male" or
// "female", translated with its own value as key. heightFor counts lines by the same two tests, so
// the two must stay in step.
QStringList linesOf(const Patient &patient, const S &s)
{
    QStringList lines;
    if (patient.age)
        lines.append(s(u"age") + u": "_s + QString::number(*patient.age));
    if (patient.gender == u"male" || patient.gender == u"female")
        lines.append(s(u"gender") + u": "_s + s(*patient.gender));
    return lines;
}

void setButton(QToolButton *button, const QIcon &icon, const QString &tip)
{
    button->setIcon(icon);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

} // namespace

PatientCard::Icons PatientCard::Icons::make(const QWidget *context)
{
    return {whatsAppIcon(22),
            glyphIcon(phoneGlyph, QColor::fromRgba(AppPalette::gold), 22),
            glyphIcon(moreGlyph, AppColors::fgMuted(context), 22)};
}

// Keeps only the ASCII digits 0 to 9, in order, so "+20 10-12" gives "201012"; a missing phone or
// one without digits gives an empty string, which bind uses to hide the chat and call buttons.
QString PatientCard::digitsOf(const std::optional<QString> &phone)
{
    QString digits;
    for (const QChar c : phone.value_or(QString())) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// With both lines, 24 + 2 × (2 + 20) = 68 beats the 44 button, so 2 × 12 + 68 = 92; with neither
// it is 2 × 12 + max(44, 24) = 68.
int PatientCard::heightFor(const Patient &patient)
{
    const bool gender = patient.gender == u"male" || patient.gender == u"female";
    const int lines = int(patient.age.has_value()) + int(gender);
    return 2 * padding + std::max(buttonSize, nameHeight + lines * (lineSpacing + lineHeight));
}

// The outer layout has zero margins so the SoftCard fills the widget; all controls start empty and
// are filled by bind().
PatientCard::PatientCard(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new SoftCard(this);
    m_card->setObjectName(u"patientCard"_s);
    m_card->setPadding(QMargins(14, padding, 8, padding));
    m_card->setTappable(true);
    outer->addWidget(m_card);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_avatar = new PatientAvatar(QString(), buttonSize, m_card);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(lineSpacing);
    m_name = textLine(u"patientName"_s, 15, 700, nameHeight, false);
    text->addWidget(m_name);
    for (QLabel *&line : m_lines) {
        line = textLine(u"patientInfo"_s, 13, 400, lineHeight, true);
        text->addWidget(line);
    }
    row->addLayout(text, 1);
    m_whatsApp = iconButton(u"whatsAppButton"_s, QIcon(), QString(), m_card);
    m_call = iconButton(u"callButton"_s, QIcon(), QString(), m_card);
    m_more = iconButton(u"patientMenuButton"_s, QIcon(), QString(), m_card);
    for (QToolButton *button : {m_whatsApp, m_call, m_more})
        row->addWidget(button, 0, Qt::AlignVCenter);
    m_card->contentLayout()->addLayout(row);

    // The handlers read m_patient when clicked, so they act on the patient bound most recently.
    connect(m_card, &SoftCard::tapped, this, [this] { m_actions.open(m_patient); });
    connect(m_whatsApp, &QAbstractButton::clicked, this, [this] { m_actions.whatsApp(m_patient); });
    connect(m_call, &QAbstractButton::clicked, this, [this] { m_actions.call(m_patient); });
    connect(m_more, &QAbstractButton::clicked, this, [this] { showMenu(); });
}

// The fixed height keeps the card as tall as heightFor() says; the Ignored horizontal policy with
// zero minimum width lets a long text be cut rather than widen the card.
QLabel *PatientCard::textLine(const QString &objectName, int size, int weight, int height, bool muted)
{
    auto *label = new QLabel(m_card);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(size, weight));
    label->setFixedHeight(height);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(label, muted ? TextRole::Muted : TextRole::Body);
    return label;
}

void PatientCard::bind(const Patient &patient, const S &s, const Icons &icons)
{
    m_patient = patient;
    // Kept because showMenu builds its menu later with these strings.
    m_s = s;
    m_card->setProperty("patientId", patient.id);
    m_card->setAccessibleName(patient.name);
    m_avatar->setName(patient.name);
    // Lines start at the page's start, also for a name written in the other script.
    const Qt::Alignment start = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                                      : Qt::AlignLeft)
                                | Qt::AlignAbsolute | Qt::AlignVCenter;
    m_name->setText(patient.name);
    m_name->setAlignment(start);
    const QStringList texts = linesOf(patient, s);
    // Labels past the patient's lines are hidden and given empty text, so a reused card shows none
    // of the previous patient's lines.
    for (qsizetype i = 0; i < std::ssize(m_lines); ++i) {
        m_lines[i]->setVisible(i < texts.size());
        m_lines[i]->setText(texts.value(i));
        m_lines[i]->setAlignment(start);
    }
    const bool hasPhone = !digitsOf(patient.phone).isEmpty();
    m_whatsApp->setVisible(hasPhone);
    m_call->setVisible(hasPhone);
    setButton(m_whatsApp, icons.whatsApp, s(u"whatsapp"));
    setButton(m_call, icons.call, s(u"call"));
    setButton(m_more, icons.more, s(u"more"));
}

// The menu is made when it is asked for, for the patient the card shows then.
void PatientCard::showMenu()
{
    // The copy makes the edit and delete actions keep the patient the menu was opened for, even if
    // the card is rebound while the menu is open.
    const Patient patient = m_patient;
    openRecordMenu(
        m_more,
        m_s,
        {u"patientMenu"_s, u"editPatientAction"_s, u"deletePatientAction"_s},
        [this, patient] { m_actions.edit(patient); },
        [this, patient] { m_actions.remove(patient); });
}
