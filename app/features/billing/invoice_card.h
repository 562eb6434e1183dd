#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"

#include <QWidget>

#include <functional>

// One invoice of the invoices tab: its total and status, the paid/remaining bar, the legend,
// the paid and remaining tiles, its payments, and (while something is owed) the payment button.
struct InvoiceCardActions
{
    std::function<void()> edit;
    std::function<void()> pay;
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

    double fraction() const { return m_fraction; }
    int percent() const { return m_percent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    int m_percent = 0;
};
