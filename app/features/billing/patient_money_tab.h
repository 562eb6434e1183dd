#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/invoice.h"
#include "core/models/lab_bill.h"
#include "data/page_load.h"
#include "features/billing/billing_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class SessionView;
class DesktopWidthWatcher;
class HttpClient;
class LoadStatus;
class PageToolbar;
class RecycledList;

// What the invoices and the lab bills tabs of the patient file share: a toolbar with the add
// button, the patient's account board above one group per currency of the clinic, the load
// status around them, and the bookkeeping of their loads (a retry from the error panel, a
// silent reload when data changes, a rebuild when the session's language or clinic changes).
// Each tab reads the patient's invoices and lab bills in its own order, and makes its own cards.
// The board, the groups' titles and the cards are the rows of one recycled list: only the rows
// on screen are made, however many records the patient has, and a reload that brings the same
// records binds the rows on screen again.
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
    PatientMoneyTab(qint64 patientId, Frame frame, std::function<void()> onAdd, QWidget *parent);

    // The end of the tab's constructor: builds the content, then starts the first load.
    void start();

    S strings() const;
    // "/patients/<id>" followed by `tail`.
    QString patientPath(QStringView tail) const;
    // The end of the newest load, once its outcome is taken: the outcome is built.
    void finishLoad();
    void rebuild();

    // The indexes of the records in `currency`, in the order the tab lists them.
    template<typename T>
    static QList<int> inCurrency(const QList<T> &records, const QString &currency)
    {
        QList<int> shown;
        for (int index = 0; index < records.size(); ++index) {
            if (records.at(index).currency == currency)
                shown.append(index);
        }
        return shown;
    }

    // Begins with m_load.begin() and applies its outcome only while it is the newest.
    virtual QCoro::Task<> load(bool silent) = 0;
    // The records the tab lists in a currency (indexes into its own list), in order.
    virtual QList<int> recordsIn(const QString &currency) const = 0;
    // A card, made once with all its controls, then shown for one record after another.
    virtual QWidget *makeCard(QWidget *parent) = 0;
    virtual void bindCard(QWidget *card, int record, const S &s) = 0;
    // What names the record across reloads ("7"), and what decides its card's height: two
    // records of one shape (a small number of the tab's own) have cards of one height at a width.
    virtual QString keyOf(int record) const = 0;
    virtual int shapeOf(int record) const = 0;
    virtual void refreshStatus() = 0;

    QList<Invoice> m_invoices;
    QList<LabBill> m_labBills;
    PageLoad m_load;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    LoadStatus *m_status = nullptr;

    // The list of the board, the titles and the cards.
    RecycledList *list() const { return m_list; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class BoardRow;
    enum Kind { Board, Title, Card };
    struct Row
    {
        Kind kind = Card;
        QString currency; // of a title
        int record = -1;  // of a card
    };

    void buildList();
    void applyWidth();
    void bindRow(QWidget *row, int index);
    int rowHeight(int index, int width);
    int cardHeight(int record, int width);
    BoardRow *boardRow();
    QWidget *listBoardRow(QWidget *parent);
    QWidget *listCard(QWidget *parent);
    QString rowKey(int index) const;

    qint64 m_patientId = 0;
    Frame m_frame;

    PageToolbar *m_toolbar = nullptr;
    RecycledList *m_list = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    std::vector<Row> m_rows;
    QStringList m_currencies;
    QMargins m_margins;
    // The board's figures, summed once for the records of a load.
    QList<BillingRules::CurrencyFigures> m_figures;
    // A card never shown, bound to measure the height of a shape; the board's row, measured
    // and then handed to the list.
    QWidget *m_measure = nullptr;
    QString m_measureName; // the name it was made with
    bool m_laying = false; // the list is given its rows
    QPointer<BoardRow> m_boardRow;
    bool m_boardRowListed = false;
    // Measured heights, by width and shape (of a card) or number of currencies (of the board),
    // kept across loads of the same language; and a title's.
    QHash<quint64, int> m_cardHeights;
    QHash<quint64, int> m_boardHeights;
    std::optional<int> m_titleHeight;
    std::optional<bool> m_measuredArabic;
};
