#pragma once

#include "core/l10n/app_strings.h"
#include "features/billing/billing_rules.h"

#include <QList>
#include <QWidget>

// The summary at the top of the patient's money tabs: for each clinic currency in which the
// patient has an invoice or a lab bill, a card with what was paid, what the lab work cost, what
// is still owed and the difference of paid and lab cost (BillingRules::accountFigures). Nothing
// shows without such records.
class PatientAccountBoard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientAccountBoard)

public:
    PatientAccountBoard(const S &strings,
                        const QList<BillingRules::CurrencyFigures> &figures,
                        QWidget *parent = nullptr);
    ~PatientAccountBoard() override;
};
