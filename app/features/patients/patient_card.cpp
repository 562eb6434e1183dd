#include "features/patients/patient_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/soft_card.h"
#include "features/patients/patient_page_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using PatientPageParts::iconButton;

namespace {

constexpr QRgb whatsAppGreen = 0xFF25D366;
constexpr Glyph phoneGlyph{0xE0B0};
constexpr Glyph moreGlyph{0xE5D4};
constexpr Glyph editGlyph{0xE3C9};
constexpr Glyph deleteGlyph{0xE872};

// The chat logo: a round speech bubble with its tail at the lower left and a handset inside.
QIcon whatsAppIcon(int size)
{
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

QLabel *textLine(const QString &text,
                 const QString &objectName,
                 int size,
                 int weight,
                 int height,
                 Qt::Alignment alignment,
                 TextRole role,
                 QWidget *card)
{
    auto *label = new QLabel(text, card);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(size, weight));
    label->setAlignment(alignment);
    label->setFixedHeight(height);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(label, role);
    return label;
}

// Name, then age and gender when known. Lines start at the page's start, also for a name
// written in the other script. Fixed line heights keep a long list cheap to lay out (no
// height-for-width per card).
QVBoxLayout *textColumn(const Patient &patient,
                        const S &s,
                        Qt::LayoutDirection direction,
                        QWidget *card)
{
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    const Qt::Alignment start = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                                | Qt::AlignAbsolute | Qt::AlignVCenter;
    QLabel *name = textLine(patient.name, u"patientName"_s, 15, 700, 24, start, TextRole::Body, card);
    name->setMinimumWidth(0);
    text->addWidget(name);
    QStringList lines;
    if (patient.age)
        lines.append(s(u"age") + u": "_s + QString::number(*patient.age));
    if (patient.gender == u"male" || patient.gender == u"female")
        lines.append(s(u"gender") + u": "_s + s(*patient.gender));
    for (const QString &line : std::as_const(lines))
        text->addWidget(textLine(line, u"patientInfo"_s, 13, 400, 20, start, TextRole::Muted, card));
    return text;
}

// The card's menu, made when it is asked for: a long list would otherwise carry one per card.
void showMenu(QToolButton *more,
              const Patient &patient,
              const S &s,
              const PatientCard::Actions &actions)
{
    auto *menu = new QMenu(more);
    menu->setObjectName(u"patientMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *editAction = menu->addAction(glyphIcon(editGlyph, AppColors::fg(more), 18), s(u"edit"));
    editAction->setObjectName(u"editPatientAction"_s);
    QAction *deleteAction = menu->addAction(glyphIcon(deleteGlyph,
                                                      QColor::fromRgba(AppPalette::red),
                                                      18),
                                            s(u"delete"));
    deleteAction->setObjectName(u"deletePatientAction"_s);
    QObject::connect(editAction, &QAction::triggered, more, [edit = actions.edit, patient] {
        edit(patient);
    });
    QObject::connect(deleteAction, &QAction::triggered, more, [remove = actions.remove, patient] {
        remove(patient);
    });
    PatientPageParts::popUpUnder(menu, more);
}

} // namespace

namespace PatientCard {

QString digitsOf(const std::optional<QString> &phone)
{
    QString digits;
    for (const QChar c : phone.value_or(QString())) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

Icons Icons::make(const QWidget *context)
{
    return {whatsAppIcon(22),
            glyphIcon(phoneGlyph, QColor::fromRgba(AppPalette::gold), 22),
            glyphIcon(moreGlyph, AppColors::fgMuted(context), 22)};
}

QWidget *make(const Patient &patient,
              const S &s,
              const Icons &icons,
              Qt::LayoutDirection direction,
              const Actions &actions,
              QWidget *list)
{
    auto *card = new SoftCard(list);
    card->setObjectName(u"patientCard"_s);
    card->setProperty("patientId", patient.id);
    card->setPadding(QMargins(14, 12, 8, 12));
    card->setTappable(true);
    card->setAccessibleName(patient.name);
    QObject::connect(card, &SoftCard::tapped, card, [open = actions.open, patient] {
        open(patient);
    });

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new PatientAvatar(patient.name, 44, card), 0, Qt::AlignVCenter);
    row->addLayout(textColumn(patient, s, direction, card), 1);

    if (!digitsOf(patient.phone).isEmpty()) {
        auto *whatsApp = iconButton(u"whatsAppButton"_s, icons.whatsApp, s(u"whatsapp"), card);
        QObject::connect(whatsApp,
                         &QAbstractButton::clicked,
                         card,
                         [chat = actions.whatsApp, patient] { chat(patient); });
        row->addWidget(whatsApp, 0, Qt::AlignVCenter);
        auto *call = iconButton(u"callButton"_s, icons.call, s(u"call"), card);
        QObject::connect(call, &QAbstractButton::clicked, card, [dial = actions.call, patient] {
            dial(patient);
        });
        row->addWidget(call, 0, Qt::AlignVCenter);
    }

    auto *more = iconButton(u"patientMenuButton"_s, icons.more, s(u"more"), card);
    QObject::connect(more, &QAbstractButton::clicked, card, [more, patient, s, actions] {
        showMenu(more, patient, s, actions);
    });
    row->addWidget(more, 0, Qt::AlignVCenter);

    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace PatientCard
