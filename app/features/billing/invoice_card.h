#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/widgets/soft_card.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

// One invoice of the invoices tab: its total and status, the paid/remaining bar, the legend,
// the paid and remaining tiles, its payments, and (while something is owed) the payment button.
struct InvoiceCardActions
{
    std::function<void()> edit;
    std::function<void()> pay;
};

class AppMenu;
class OutlineBtn;
class PayLineBar;
class QAction;
class QLabel;
class QToolButton;
class QVBoxLayout;
class StatusBadge;

// The card as a row of a list: made once with all its controls, then shown for one invoice after
// another by bind(). The payment button stays made, hidden while nothing is owed.
class InvoiceCard final : public SoftCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceCard)

public:
    explicit InvoiceCard(QWidget *parent = nullptr);
    ~InvoiceCard() override;

    void bind(const S &s, const Invoice &invoice, InvoiceCardActions actions);

private:
    class StatTile;
    class Legend;
    class PaymentRow;
    class Divider;

    // One payment's line: a gold check, its date and its amount.
    struct PaymentLine
    {
        PaymentRow *row = nullptr;
        QLabel *amount = nullptr;
    };

    QWidget *buildHeader();
    PaymentLine makePaymentLine();
    void bindTexts(const S &s);
    void bindColours();
    void bindPayments(const S &s, const Invoice &invoice);

    InvoiceCardActions m_actions;
    // What the card shows now: a bind of the same invoice, language and theme changes nothing.
    std::optional<Invoice> m_shown;
    std::optional<bool> m_arabic;
    std::optional<bool> m_dark;
    QLabel *m_totalCaption = nullptr;
    QLabel *m_total = nullptr;
    StatusBadge *m_badge = nullptr;
    QToolButton *m_more = nullptr;
    AppMenu *m_menu = nullptr;
    QAction *m_editAction = nullptr;
    PayLineBar *m_bar = nullptr;
    Legend *m_legend = nullptr;
    StatTile *m_paidTile = nullptr;
    StatTile *m_remainingTile = nullptr;
    QWidget *m_payments = nullptr;
    QVBoxLayout *m_paymentColumn = nullptr;
    Divider *m_divider = nullptr;
    // Made as the payments need them and hidden when fewer are shown.
    QList<PaymentLine> m_paymentLines;
    OutlineBtn *m_pay = nullptr;
};

QWidget *makeInvoiceCard(const S &s,
                         const Invoice &invoice,
                         InvoiceCardActions actions,
                         QWidget *parent);

// The paid/remaining bar: the paid percentage at the start in green, the rest at the end in
// red, over a red track filled green from the start side by the paid fraction.
class PayLineBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayLineBar)

public:
    PayLineBar(double fraction, int percent, QWidget *parent = nullptr);
    ~PayLineBar() override;

    void setLine(double fraction, int percent);
    double fraction() const { return m_fraction; }
    int percent() const { return m_percent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    int m_percent = 0;
};
