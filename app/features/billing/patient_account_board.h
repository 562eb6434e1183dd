#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/models/lab_bill.h"

#include <QList>
#include <QStringList>
#include <QWidget>

// The summary at the top of the patient's money tabs: for each clinic currency in which the
// patient has an invoice or a lab bill, a card with what was paid, what the lab work cost, what
// is still owed and the difference of paid and lab cost. Nothing shows without such records.
class PatientAccountBoard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientAccountBoard)

public:
    PatientAccountBoard(const S &strings,
                        const QList<Invoice> &invoices,
                        const QList<LabBill> &labBills,
                        const QStringList &currencies,
                        QWidget *parent = nullptr);
    ~PatientAccountBoard() override;
};
