#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/models/lab_bill.h"
#include "core/state/data_refresh.h"
#include "features/billing/invoice_dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class DesktopScrollBody;
class HttpClient;
class LoadStatus;
class PageToolbar;
class QVBoxLayout;
class SessionView;

// The lab tab of the patient file: the patient's account board, then the patient's lab bills
// grouped by the clinic's currencies, with adding, editing and deleting; the dialog offers the
// names of labs the clinic has used. It loads the bills, the invoices (for the board) and the
// known lab names itself, from the patient's id, one after the other.
class LabSection final : public QWidget, public ReloadsOnDataChange
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabSection)

public:
    explicit LabSection(qint64 patientId, QWidget *parent = nullptr);
    ~LabSection() override;

    qint64 patientId() const { return m_patientId; }
    const QList<LabBill> &bills() const { return m_bills; }
    const QList<Invoice> &invoices() const { return m_invoices; }
    const QStringList &knownNames() const { return m_knownNames; }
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
    QCoro::Task<> loadNames();
    QCoro::Task<> addBill();
    QCoro::Task<> editBill(LabBill bill);
    QCoro::Task<> deleteBill(LabBill bill);
    QCoro::Task<DialogOutcome> openDialog(QString title, std::optional<LabBill> bill);

    void rebuild();
    QWidget *group(const S &s, const QString &currency, QWidget *parent);
    QWidget *billCard(const S &s, const LabBill &bill, QWidget *parent);
    void refreshStatus();

    qint64 m_patientId = 0;
    QList<LabBill> m_bills;
    QList<Invoice> m_invoices;
    QStringList m_knownNames;
    bool m_loading = true;
    std::optional<ApiException> m_error;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    PageToolbar *m_toolbar = nullptr;
    LoadStatus *m_status = nullptr;
    DesktopScrollBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
};
