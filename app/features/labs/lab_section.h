#pragma once

#include "core/widgets/page_writes.h"
#include "features/billing/patient_money_tab.h"

#include <QStringList>

#include <memory>
#include <optional>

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
    // Sends a bill; once it is stored, its lab's name goes to `stored`.
    static QCoro::Task<Submitted> sendBill(QPointer<HttpClient> api,
                                           Write write,
                                           QString labName,
                                           std::shared_ptr<std::optional<QString>> stored);

    QList<int> recordsIn(const QString &currency) const override;
    QWidget *makeCard(QWidget *parent) override;
    void bindCard(QWidget *card, int record, const S &s) override;
    QString keyOf(int record) const override;
    int shapeOf(int record) const override;
    void refreshStatus() override;

    QStringList m_knownNames;
};
