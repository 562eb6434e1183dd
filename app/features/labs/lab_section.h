#pragma once

#include "features/billing/invoice_dialogs.h"
#include "features/billing/patient_money_tab.h"

#include <QStringList>

// The lab tab of the patient file: the patient's account board, then the patient's lab bills
// grouped by the clinic's currencies, with adding, editing and deleting; the dialog offers the
// names of labs the clinic has used. It loads the bills, the invoices (for the board) and the
// known lab names itself, from the patient's id, one after the other.
class LabSection final : public PatientMoneyTab
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabSection)

public:
    explicit LabSection(qint64 patientId, QWidget *parent = nullptr);
    ~LabSection() override;

    const QList<LabBill> &bills() const { return labBills(); }
    const QStringList &knownNames() const { return m_knownNames; }

private:
    QCoro::Task<> load(bool silent) override;
    QCoro::Task<> loadNames();
    QCoro::Task<> addBill();
    QCoro::Task<> editBill(LabBill bill);
    QCoro::Task<> deleteBill(LabBill bill);
    QCoro::Task<DialogOutcome> openDialog(QString title, std::optional<LabBill> bill);

    QWidget *group(const S &s, const QString &currency, QWidget *parent) override;
    QWidget *billCard(const S &s, const LabBill &bill, QWidget *parent);
    void refreshStatus() override;

    QStringList m_knownNames;
};
