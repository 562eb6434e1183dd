#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/models/lab_bill.h"
#include "core/state/data_refresh.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class DesktopScrollBody;
class HttpClient;
class LoadStatus;
class PageToolbar;
class QVBoxLayout;
class SessionView;

// The billing tab of the patient file: the patient's account board, then the invoices grouped
// by the clinic's currencies (owed first), each with its total, a paid/remaining bar, its
// payments and the actions to edit it and to take a payment; a toolbar button adds an invoice.
// It loads the invoices and the lab bills (for the board) itself, from the patient's id.
class InvoiceSection final : public QWidget, public ReloadsOnDataChange
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceSection)

public:
    explicit InvoiceSection(qint64 patientId, QWidget *parent = nullptr);
    ~InvoiceSection() override;

    qint64 patientId() const { return m_patientId; }
    const QList<Invoice> &invoices() const { return m_invoices; }
    const QList<LabBill> &labBills() const { return m_labBills; }
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

protected:
    void onDataChanged() override;

private:
    S strings() const;
    void startLoad(bool silent = false);
    QCoro::Task<> load(bool silent);
    QCoro::Task<> addInvoice();
    QCoro::Task<> editInvoice(Invoice invoice);
    QCoro::Task<> addPayment(Invoice invoice);

    void rebuild();
    QWidget *group(const S &s, const QString &currency, QWidget *parent);
    QWidget *invoiceCard(const S &s, const Invoice &invoice, QWidget *parent);
    void refreshStatus();

    qint64 m_patientId = 0;
    QList<Invoice> m_invoices;
    QList<LabBill> m_labBills;
    bool m_loading = true;
    std::optional<ApiException> m_error;
    quint64 m_loadSerial = 0;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    PageToolbar *m_toolbar = nullptr;
    LoadStatus *m_status = nullptr;
    DesktopScrollBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
};
