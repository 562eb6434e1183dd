#include "features/billing/invoice_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"
#include "features/common/dashboard_tile.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph invoiceGlyph{0xEF6E}; // receipt
constexpr Glyph moreGlyph{0xE5D4};
constexpr Glyph addGlyph{0xE145};
constexpr int barHeight = 12;

// An amount as one left-to-right run, so a minus sign stays before its digits in Arabic.
QString ltr(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

StartLabel *text(const QString &value, int px, int weight, QWidget *parent)
{
    auto *label = new StartLabel(value, parent);
    label->setFont(AppFont::cairo(px, weight));
    return label;
}

void colour(QLabel *label, QRgb rgb)
{
    label->setStyleSheet(u"color: %1;"_s.arg(QColor::fromRgba(rgb).name()));
}

QWidget *header(const S &s, const Invoice &invoice, const std::function<void()> &edit, QWidget *card)
{
    auto *row = new QWidget(card);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *tile = new QLabel(row);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(glyphIcon(invoiceGlyph, QColor::fromRgba(AppPalette::darkGold), 22)
                        .pixmap(QSize(22, 22), tile->devicePixelRatioF()));
    tile->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(
        AppPalette::withOpacity(AppPalette::gold, 0.16).name(QColor::HexArgb)));
    line->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *label = text(s(u"invoiceTotal"), 12, 400, row);
    setTextRole(label, TextRole::Muted);
    texts->addWidget(label);
    auto *total = text(moneyShownText(s, invoice.totalAmount, invoice.currency), 18, 800, row);
    total->setObjectName(u"invoiceTotal"_s);
    setTextRole(total, TextRole::Heading);
    texts->addWidget(total);
    line->addLayout(texts, 1);
    const bool settled = invoice.remainingAmount <= Money();
    auto *badge = new StatusBadge(s(settled ? u"completed" : u"debt"),
                                  settled ? u"completed"_s : u"debt"_s,
                                  row);
    badge->setObjectName(u"invoiceStatus"_s);
    line->addWidget(badge, 0, Qt::AlignVCenter);
    auto *more = new QToolButton(row);
    more->setObjectName(u"invoiceMenuButton"_s);
    more->setAutoRaise(true);
    more->setIcon(glyphIcon(moreGlyph, AppColors::fgMuted(card), 22));
    more->setToolTip(s(u"more"));
    more->setAccessibleName(s(u"more"));
    auto *menu = new AppMenu(more);
    menu->setObjectName(u"invoiceMenu"_s);
    QAction *editAction = menu->addAction(s(u"edit"));
    editAction->setObjectName(u"editInvoiceAction"_s);
    QObject::connect(editAction, &QAction::triggered, row, edit);
    QObject::connect(more, &QAbstractButton::clicked, menu, [menu, more] {
        popupAtButton(menu, more, MenuEdge::End);
    });
    line->addWidget(more, 0, Qt::AlignVCenter);
    return row;
}

QWidget *legend(const S &s, const Invoice &invoice, QWidget *card)
{
    auto *row = new QWidget(card);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const auto swatch = [row](QRgb rgb) {
        auto *square = new QWidget(row);
        square->setFixedSize(8, 8);
        square->setStyleSheet(
            u"background: %1; border-radius: 2px;"_s.arg(QColor::fromRgba(rgb).name()));
        return square;
    };
    const auto entry = [&](QRgb rgb, const QString &value) {
        line->addWidget(swatch(rgb), 0, Qt::AlignVCenter);
        auto *label = text(value, 12, 700, row);
        setTextRole(label, TextRole::Muted);
        line->addWidget(label);
    };
    entry(BillingRules::green,
          s(u"paid") + u' ' + moneyShownText(s, invoice.paidAmount, invoice.currency));
    line->addStretch(1);
    entry(BillingRules::red,
          s(u"remaining") + u' ' + moneyShownText(s, invoice.remainingAmount, invoice.currency));
    return row;
}

QWidget *statTile(const QString &label,
                  const QString &value,
                  const QString &shownValue,
                  QRgb rgb,
                  const QString &name,
                  QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setObjectName(name);
    tile->setProperty("figure", value);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(u"QWidget#%1 { background: %2; border-radius: 12px; }"_s
                            .arg(name,
                                 QColor::fromRgba(AppColors::isDark(parent) ? AppPalette::darkField
                                                                            : AppPalette::sand)
                                     .name()));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    auto *caption = text(label, 12, 400, tile);
    setTextRole(caption, TextRole::Muted);
    column->addWidget(caption);
    auto *shown = text(shownValue, 15, 800, tile);
    colour(shown, rgb);
    column->addWidget(shown);
    return tile;
}

QWidget *tiles(const S &s, const Invoice &invoice, QWidget *card)
{
    auto *row = new QWidget(card);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    const bool settled = invoice.remainingAmount <= Money();
    line->addWidget(statTile(s(u"paid"),
                             moneyText(s, invoice.paidAmount, invoice.currency),
                             moneyShownText(s, invoice.paidAmount, invoice.currency),
                             BillingRules::green,
                             u"paidTile"_s,
                             row),
                    1);
    line->addWidget(statTile(s(u"remaining"),
                             moneyText(s, invoice.remainingAmount, invoice.currency),
                             moneyShownText(s, invoice.remainingAmount, invoice.currency),
                             settled ? BillingRules::green : BillingRules::red,
                             u"remainingTile"_s,
                             row),
                    1);
    return row;
}

QWidget *payments(const S &s, const Invoice &invoice, QWidget *card)
{
    auto *box = new QWidget(card);
    box->setObjectName(u"invoicePayments"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *divider = new QWidget(box);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1;"_s.arg(
        QColor::fromRgba(AppColors::isDark(card) ? AppPalette::darkLine : AppPalette::lightLine)
            .name()));
    column->addWidget(divider);
    for (const PaymentItem &payment : invoice.payments) {
        auto *row = new QWidget(box);
        row->setObjectName(u"paymentRow"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *check = new QLabel(row);
        check->setPixmap(appIcon(AppIconKind::Check, QColor::fromRgba(AppPalette::gold), 16)
                             .pixmap(QSize(16, 16), check->devicePixelRatioF()));
        line->addWidget(check);
        auto *date = text(ltr(payment.date), 13, 400, row);
        colour(date, AppColors::isDark(card) ? AppPalette::paleGrey : AppPalette::greyGreen);
        line->addWidget(date, 1);
        auto *amount = text(ltr(payment.amount.text()) + u' ' + currencyLabel(s, invoice.currency),
                            13,
                            700,
                            row);
        amount->setObjectName(u"paymentAmount"_s);
        setTextRole(amount, TextRole::Body);
        line->addWidget(amount);
        column->addWidget(row);
    }
    return box;
}

} // namespace

PayLineBar::PayLineBar(double fraction, int percent, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_percent(percent)
{
    setObjectName(u"payLine"_s);
    setFont(AppFont::cairo(12, 700));
    setMinimumHeight(sizeHint().height());
}

PayLineBar::~PayLineBar() = default;

QSize PayLineBar::sizeHint() const
{
    return {200, fontMetrics().height() + 4 + barHeight};
}

void PayLineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int textHeight = fontMetrics().height();
    const QRect labels(0, 0, width(), textHeight);
    p.setFont(font());
    const QColor green = QColor::fromRgba(BillingRules::green);
    const QColor red = QColor::fromRgba(BillingRules::red);
    const Qt::LayoutDirection dir = layoutDirection();
    p.setPen(green);
    p.drawText(labels,
               int(QStyle::visualAlignment(dir, Qt::AlignLeading | Qt::AlignVCenter)),
               QString::number(m_percent) + u'%');
    p.setPen(red);
    p.drawText(labels,
               int(QStyle::visualAlignment(dir, Qt::AlignTrailing | Qt::AlignVCenter)),
               QString::number(100 - m_percent) + u'%');
    const QRectF track(0, textHeight + 4, width(), barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    if (m_fraction <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(track.width() * m_fraction);
    if (dir == Qt::RightToLeft)
        fill.moveRight(track.right());
    QPainterPath clip;
    clip.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    p.setClipPath(clip);
    p.setBrush(green);
    p.drawRoundedRect(fill, barHeight / 2.0, barHeight / 2.0);
}

QWidget *makeInvoiceCard(const S &s,
                         const Invoice &invoice,
                         InvoiceCardActions actions,
                         QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"invoiceCard"_s);
    card->setProperty("invoiceId", invoice.id);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(10);
    column->addWidget(header(s, invoice, actions.edit, card));
    const BillingRules::PayLine line = BillingRules::payLine(invoice);
    column->addWidget(new PayLineBar(line.fraction, line.percent, card));
    column->addWidget(legend(s, invoice, card));
    column->addWidget(tiles(s, invoice, card));
    if (!invoice.payments.isEmpty())
        column->addWidget(payments(s, invoice, card));
    if (invoice.remainingAmount > Money()) {
        auto *pay = new OutlineBtn(s(u"addPayment"), std::nullopt, card);
        pay->setObjectName(u"addPaymentButton"_s);
        pay->setAccessibleName(s(u"addPayment"));
        pay->setIcon(glyphIcon(addGlyph, QColor::fromRgba(AppPalette::darkGold), 18));
        QObject::connect(pay, &QAbstractButton::clicked, card, actions.pay);
        column->addWidget(pay, 0, Qt::AlignLeading);
    }
    return card;
}
