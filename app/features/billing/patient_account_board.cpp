#include "features/billing/patient_account_board.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/line_label.h"
#include "core/widgets/soft_card.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget *metric(Glyph glyph,
                const QString &label,
                const QString &value,
                const QString &shownValue,
                QRgb colour,
                const QString &name,
                QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setProperty("figure", value);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 18, box));
    auto *caption = new LineLabel(label, box);
    caption->setFont(AppFont::cairo(12, 400));
    setTextRole(caption, TextRole::Muted);
    head->addWidget(caption, 1);
    column->addLayout(head);
    auto *shown = new LineLabel(shownValue, box);
    shown->setObjectName(u"boardValue"_s);
    shown->setFont(AppFont::cairo(15, 700));
    shown->setStyleSheet(u"color: %1;"_s.arg(QColor::fromRgba(colour).name()));
    column->addWidget(shown);
    box->setAccessibleName(label + u": "_s + value);
    return box;
}

QWidget *board(const S &s, const BillingRules::CurrencyFigures &f, QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"accountCard"_s);
    card->setProperty("currency", f.currency);
    auto *title = new LineLabel(currencySection(s, f.currency), card);
    title->setFont(AppFont::cairo(15, 700));
    setTextRole(title, TextRole::Heading);
    card->contentLayout()->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const auto money = [&](Money value) { return moneyText(s, value, f.currency); };
    const auto shown = [&](Money value) { return moneyShownText(s, value, f.currency); };
    grid->addWidget(metric(DashboardGlyph::income,
                           s(u"income"),
                           money(f.paid),
                           shown(f.paid),
                           BillingRules::green,
                           u"paidFigure"_s,
                           card),
                    0,
                    0);
    grid->addWidget(metric(DashboardGlyph::lab,
                           s(u"labAccount"),
                           money(f.lab),
                           shown(f.lab),
                           BillingRules::red,
                           u"labFigure"_s,
                           card),
                    0,
                    1);
    grid->addWidget(metric(DashboardGlyph::debts,
                           s(u"debts"),
                           money(f.debt),
                           shown(f.debt),
                           BillingRules::amber,
                           u"debtFigure"_s,
                           card),
                    1,
                    0);
    grid->addWidget(metric(DashboardGlyph::net,
                           s(u"net"),
                           money(f.net),
                           shown(f.net),
                           f.netColour(),
                           u"netFigure"_s,
                           card),
                    1,
                    1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->contentLayout()->addLayout(grid);
    return card;
}

} // namespace

PatientAccountBoard::PatientAccountBoard(const S &strings,
                                         const QList<BillingRules::CurrencyFigures> &figures,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"patientAccountBoard"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const BillingRules::CurrencyFigures &f : figures)
        column->addWidget(board(strings, f, this));
    setVisible(!figures.isEmpty());
}

PatientAccountBoard::~PatientAccountBoard() = default;
