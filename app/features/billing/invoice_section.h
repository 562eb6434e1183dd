#pragma once

#include "features/billing/invoice_dialogs.h"
#include "features/billing/patient_money_tab.h"

#include <QByteArray>

// The billing tab of the patient file: the patient's account board, then the invoices grouped
// by the clinic's currencies (owed first), each with its total, a paid/remaining bar, its
// payments and the actions to edit it and to take a payment; a toolbar button adds an invoice.
// It loads the invoices and the lab bills (for the board) itself, from the patient's id.
class InvoiceSection final : public PatientMoneyTab
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceSection)

public:
    explicit InvoiceSection(qint64 patientId, QWidget *parent = nullptr);
    ~InvoiceSection() override;

private:
    QCoro::Task<> load(bool silent) override;
    QCoro::Task<> addInvoice();
    QCoro::Task<> editInvoice(Invoice invoice);
    QCoro::Task<> openForm(InvoiceFormOptions options, QString path, QByteArray verb);
    QCoro::Task<> addPayment(Invoice invoice);

    QList<int> recordsIn(const QString &currency) const override;
    QWidget *makeCard(QWidget *parent) override;
    void bindCard(QWidget *card, int record, const S &s) override;
    QString keyOf(int record) const override;
    int shapeOf(int record) const override;
    void refreshStatus() override;
};
