#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/models/lab_bill.h"
#include "data/page_load.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <optional>

class SessionView;
class DesktopScrollBody;
class HttpClient;
class LoadStatus;
class PageToolbar;
class QVBoxLayout;

// What the invoices and the lab bills tabs of the patient file share: a toolbar with the add
// button, the patient's account board above one group per currency of the clinic, the load
// status around them, and the bookkeeping of their loads (a retry from the error panel, a
// silent reload when data changes, a rebuild when the session's language or clinic changes).
// Each tab reads the patient's invoices and lab bills in its own order, and makes its own cards.
class PatientMoneyTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientMoneyTab)

public:
    ~PatientMoneyTab() override;

    qint64 patientId() const { return m_patientId; }
    const QList<Invoice> &invoices() const { return m_invoices; }
    const QList<LabBill> &labBills() const { return m_labBills; }
    bool isLoading() const { return m_load.isLoading(); }

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

protected:
    // What tells one tab from the other.
    struct Frame
    {
        QString name; // of the toolbar, the body and the status: "invoices" gives invoicesToolbar
        QString addButtonName;
        QStringView addLabel;     // string-table key
        QStringView emptyMessage; // string-table key
        QString emptyPicture;     // none: the empty panel shows no picture
        QString groupName;
        int groupTitleWeight = 700;
        const char *loadName = ""; // for the log of a load that fails unexpectedly
    };
    // A currency's group: its title, then the cards the tab adds to the column.
    struct Group
    {
        QWidget *box = nullptr;
        QVBoxLayout *column = nullptr;
    };

    PatientMoneyTab(qint64 patientId, Frame frame, std::function<void()> onAdd, QWidget *parent);

    // The end of the tab's constructor: builds the content, then starts the first load.
    void start();

    S strings() const;
    // "/patients/<id>" followed by `tail`.
    QString patientPath(QStringView tail) const;
    // The end of the newest load, once its outcome is taken: the outcome is built.
    void finishLoad();
    void rebuild();
    Group currencyGroup(const S &s, const QString &currency, QWidget *parent) const;

    template<typename T>
    static QList<T> inCurrency(const QList<T> &records, const QString &currency)
    {
        QList<T> shown;
        for (const T &record : records) {
            if (record.currency == currency)
                shown.append(record);
        }
        return shown;
    }

    // Begins with m_load.begin() and applies its outcome only while it is the newest.
    virtual QCoro::Task<> load(bool silent) = 0;
    // The group of a currency, or none when the tab has nothing in it.
    virtual QWidget *group(const S &s, const QString &currency, QWidget *parent) = 0;
    virtual void refreshStatus() = 0;

    QList<Invoice> m_invoices;
    QList<LabBill> m_labBills;
    PageLoad m_load;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    LoadStatus *m_status = nullptr;

private:
    qint64 m_patientId = 0;
    Frame m_frame;

    PageToolbar *m_toolbar = nullptr;
    DesktopScrollBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
};
