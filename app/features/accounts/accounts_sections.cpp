#include "features/accounts/accounts_sections.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/state_blocks.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"
#include "features/common/dashboard_tile.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph deleteGlyph{0xE872};
constexpr Glyph expandLess{0xE5CE};
constexpr Glyph expandMore{0xE5CF};

QString colourCss(QRgb colour)
{
    return u"color: %1;"_s.arg(QColor::fromRgba(colour).name());
}

QRgb mutedColour(const QWidget *context)
{
    return AppColors::isDark(context) ? AppPalette::paleGrey : AppPalette::greyGreen;
}

StartLabel *text(const QString &value, int size, int weight, QWidget *parent)
{
    auto *label = new StartLabel(value, parent);
    label->setFont(AppFont::cairo(size, weight));
    return label;
}

QWidget *metric(Glyph glyph,
                const S &s,
                const AccountsRules::Figure &figure,
                const QString &currency,
                QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"accountsMetric"_s);
    const QString value = moneyText(s, figure.value, currency, AccountsRules::moneyStyle);
    box->setProperty("member", QString(figure.member));
    box->setProperty("figure", value);
    box->setProperty("colour", figure.colour);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 18, box));
    auto *caption = text(s(figure.label), 12, 400, box);
    setTextRole(caption, TextRole::Muted);
    head->addWidget(caption, 1);
    column->addLayout(head);
    auto *shown = text(moneyShownText(s, figure.value, currency, AccountsRules::moneyStyle),
                       15,
                       700,
                       box);
    shown->setStyleSheet(colourCss(figure.colour));
    column->addWidget(shown);
    box->setAccessibleName(s(figure.label) + u": "_s + value);
    return box;
}

} // namespace

namespace AccountsSections {

QWidget *summaryBoard(const S &s, const QJsonObject &data, const QString &currency, QWidget *parent)
{
    static constexpr Glyph glyphs[] = {DashboardGlyph::income,
                                       DashboardGlyph::expenses,
                                       DashboardGlyph::lab,
                                       DashboardGlyph::debts,
                                       DashboardGlyph::net};
    auto *card = new SoftCard(parent);
    card->setObjectName(u"summaryBoard"_s);
    card->setProperty("currency", currency);
    auto *title = text(currencySection(s, currency), 16, 700, card);
    setTextRole(title, TextRole::Heading);
    card->contentLayout()->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const QList<AccountsRules::Figure> figures = AccountsRules::boardFigures(data, currency);
    for (int i = 0; i < figures.size(); ++i) {
        // Income and expenses, lab costs and debts, then the net profit alone.
        grid->addWidget(metric(glyphs[i], s, figures[i], currency, card),
                        i / 2,
                        i % 2,
                        1,
                        i < 4 ? 1 : 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->contentLayout()->addLayout(grid);
    return card;
}

QWidget *section(const QString &name,
                 Glyph glyph,
                 const QString &title,
                 const QList<QWidget *> &rows,
                 const QString &emptyMessage,
                 const QString &emptyPicture,
                 QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(name);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 22, card));
    auto *caption = text(title, 16, 800, card);
    caption->setObjectName(u"sectionTitle"_s);
    setTextRole(caption, TextRole::Heading);
    head->addWidget(caption, 1);
    column->addLayout(head);
    for (QWidget *row : rows) {
        row->setParent(card);
        column->addWidget(row);
    }
    if (rows.isEmpty()) {
        auto *empty = new EmptyState(emptyMessage, card);
        empty->setObjectName(u"sectionEmpty"_s);
        if (!emptyPicture.isEmpty())
            empty->setPicture(emptyPicture);
        column->addWidget(empty);
    }
    return card;
}

QWidget *line(const S &s,
              Glyph glyph,
              const AccountsRules::Line &row,
              std::function<void()> onDelete,
              QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"accountsLine"_s);
    const QString amount = moneyText(s, row.amount, row.currency, AccountsRules::moneyStyle);
    box->setProperty("title", row.title);
    box->setProperty("subtitle", row.subtitle);
    box->setProperty("amount", amount);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 20, box));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = text(row.title, 14, 700, box);
    setTextRole(title, TextRole::Body);
    texts->addWidget(title);
    auto *subtitle = text(row.shownSubtitle, 12, 400, box);
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::Muted);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *shown = text(moneyShownText(s, row.amount, row.currency, AccountsRules::moneyStyle),
                       14,
                       800,
                       box);
    shown->setStyleSheet(colourCss(row.colour));
    layout->addWidget(shown);
    if (onDelete) {
        auto *remove = new QToolButton(box);
        remove->setObjectName(u"deleteExpenseButton"_s);
        remove->setFixedSize(44, 44);
        remove->setAutoRaise(true);
        remove->setIcon(glyphIcon(deleteGlyph, QColor::fromRgba(AppPalette::red), 22));
        remove->setIconSize(QSize(22, 22));
        remove->setToolTip(s(u"delete"));
        remove->setAccessibleName(s(u"delete") + u' ' + row.title);
        QObject::connect(remove, &QToolButton::clicked, box, std::move(onDelete));
        layout->addWidget(remove);
    }
    box->setAccessibleName(row.title + u", "_s + amount);
    return box;
}

} // namespace AccountsSections

// --- a laboratory group ----------------------------------------------------------------------

LabGroupView::LabGroupView(const S &s, AccountsRules::LabGroup group, bool open, QWidget *parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_open(open)
{
    setObjectName(u"labGroup"_s);
    setProperty("key", m_group.key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);

    row->addWidget(buildHeader(s), 1);
    // Settling needs the lab's integer id for its path.
    if (m_group.labId)
        row->addWidget(buildSettle(s), 0, Qt::AlignVCenter);
    column->addLayout(row);
    m_panel = buildPanel(s);
    column->addWidget(m_panel);
    m_panel->setVisible(m_open);
    refreshChevron();
}

LabGroupView::~LabGroupView() = default;

QWidget *LabGroupView::buildHeader(const S &s)
{
    auto *header = new QPushButton(this);
    header->setObjectName(u"labGroupHeader"_s);
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setMinimumHeight(48);
    header->setStyleSheet(
        u"QPushButton { border: none; text-align: left; padding: 0; }"
        " QPushButton:focus { background: %1; border-radius: 10px; }"_s.arg(
            AppPalette::withOpacity(AppPalette::gold, 0.14).name(QColor::HexArgb)));
    auto *inside = new QHBoxLayout(header);
    inside->setContentsMargins(0, 2, 0, 2);
    inside->setSpacing(8);
    m_chevron = new QLabel(header);
    m_chevron->setFixedSize(22, 22);
    inside->addWidget(m_chevron);
    inside->addWidget(
        glyphLabel(DashboardGlyph::lab, QColor::fromRgba(AppPalette::gold), 22, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = text(m_group.name, 14, 800, header);
    setTextRole(name, TextRole::Body);
    texts->addWidget(name);
    auto *status = text(AccountsRules::labStatus(s, m_group, true), 12, 600, header);
    status->setObjectName(u"labGroupStatus"_s);
    status->setWordWrap(true);
    status->setStyleSheet(colourCss(m_group.settled ? BillingRules::green : BillingRules::red));
    texts->addWidget(status);
    inside->addLayout(texts, 1);
    for (QLabel *label : header->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString statusText = AccountsRules::labStatus(s, m_group, false);
    header->setProperty("status", statusText);
    header->setAccessibleName(m_group.name + u", "_s + statusText);
    connect(header, &QPushButton::clicked, this, [this] {
        setOpen(!m_open);
        Q_EMIT toggled(m_group.key);
    });
    m_header = header;
    return header;
}

QWidget *LabGroupView::buildSettle(const S &s)
{
    auto *button = new QPushButton(s(u"settle"), this);
    button->setObjectName(u"settleButton"_s);
    button->setMinimumSize(72, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::cairo(13, 800));
    button->setEnabled(!m_group.settled);
    button->setAccessibleName(s(u"settle") + u' ' + m_group.name);
    button->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
        " padding: 0 16px; } QPushButton:disabled { background: %3; color: %2; }"
        " QPushButton:focus { border: 2px solid %4; }"_s
            .arg(QColor::fromRgba(AppPalette::gold).name(),
                 QColor::fromRgba(AppPalette::darkestGreen).name(),
                 QColor::fromRgba(AppPalette::paleGold).name(),
                 QColor::fromRgba(AppPalette::darkGold).name()));
    connect(button, &QPushButton::clicked, this, [this] { Q_EMIT settle(m_group); });
    m_settle = button;
    return button;
}

void LabGroupView::setOpen(bool open)
{
    m_open = open;
    m_panel->setVisible(open);
    refreshChevron();
}

void LabGroupView::changeEvent(QEvent *event)
{
    if (m_chevron
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        refreshChevron();
    QWidget::changeEvent(event);
}

void LabGroupView::refreshChevron()
{
    m_chevron->setPixmap(
        glyphIcon(m_open ? expandLess : expandMore, QColor::fromRgba(AppPalette::darkGold), 22)
            .pixmap(QSize(22, 22), devicePixelRatioF()));
    m_header->setProperty("open", m_open);
}

QWidget *LabGroupView::buildPanel(const S &s)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(u"labGroupPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    const bool dark = AppColors::isDark(this);
    panel->setStyleSheet(
        u"QWidget#labGroupPanel { background: %1; border: 1px solid %2;"
        " border-radius: 12px; }"_s
            .arg(QColor::fromRgba(dark ? AppPalette::darkField : 0xFFF7F4EC).name(),
                 AppPalette::withOpacity(AppPalette::gold, 0.28).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    if (m_group.patients.isEmpty()) {
        auto *none = text(s(u"noPatientLabs"), 12, 400, panel);
        setTextRole(none, TextRole::Muted);
        column->addWidget(none);
    }
    for (const AccountsRules::LabPatient &patient : std::as_const(m_group.patients)) {
        auto *row = new QWidget(panel);
        row->setObjectName(u"labPatient"_s);
        const QString remaining = moneyText(s,
                                            patient.remaining,
                                            m_group.currency,
                                            AccountsRules::moneyStyle);
        row->setProperty("remaining", remaining);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = text(patient.name, 13, 700, row);
        setTextRole(name, TextRole::Body);
        line->addWidget(name, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(0);
        auto *owed = text(moneyShownText(s,
                                         patient.remaining,
                                         m_group.currency,
                                         AccountsRules::moneyStyle),
                          13,
                          800,
                          row);
        owed->setStyleSheet(colourCss(patient.colour));
        figures->addWidget(owed);
        if (patient.cost) {
            auto *cost = text(s(u"labCost") + u' '
                                  + moneyShownText(s,
                                                   *patient.cost,
                                                   m_group.currency,
                                                   AccountsRules::moneyStyle),
                              11,
                              400,
                              row);
            cost->setStyleSheet(colourCss(mutedColour(this)));
            figures->addWidget(cost);
        }
        line->addLayout(figures);
        row->setAccessibleName(patient.name + u", "_s + remaining);
        column->addWidget(row);
    }
    return panel;
}
