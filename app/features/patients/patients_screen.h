#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/patient.h"
#include "core/state/data_refresh.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class DesktopWidthWatcher;
class FlowLayout;
class HttpClient;
class LoadStatus;
class OutlineBtn;
class PageToolbar;
class SessionView;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// What the list is narrowed and ordered by. It lives only in the page.
struct PatientFilters
{
    std::optional<QString> gender;         // "male", "female", or all
    std::optional<qint64> treatmentTypeId; // a treatment type's id, or all
    std::optional<QDate> date;
    QString sort = QStringLiteral("created_at");
    QString order = QStringLiteral("desc"); // "asc" or "desc"

    // Anything but the default state: a filter set, or another sort key or order.
    bool isActive() const;

    friend bool operator==(const PatientFilters &, const PatientFilters &) = default;
};

namespace PatientSort {
// The sort keys in the order the filter dialog offers them.
const QList<QString> &keys();
// The string-table key of a sort key's label; "date" for a key that is not one of them.
QStringView labelKey(QStringView key);
// The order choosing `key` leads to: the last treatment newest first, the nearest appointment
// soonest first; the other keys keep `current`.
QString orderAfterChoosing(QStringView key, const QString &current);
} // namespace PatientSort

// The patients page ("/patients"): the clinic's patients as cards, searched on Enter, narrowed by
// gender, treatment type and date, ordered by one of five keys. A card opens the patient file,
// calls the patient, opens a WhatsApp chat, or leads to the edit form and the deletion.
//
// Every successful write elsewhere reloads it silently. Loads may overlap (a search while a
// reload runs); only the one started last is applied, so the rows always match the search box
// and the chips.
class PatientsScreen final : public QWidget, public ReloadsOnDataChange
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientsScreen)

public:
    explicit PatientsScreen(QWidget *parent = nullptr);
    ~PatientsScreen() override;

    const QList<Patient> &patients() const { return m_patients; }
    const PatientFilters &filters() const { return m_filters; }
    bool isLoading() const { return m_loading; }

    // The link a card's buttons open for a stored phone, or nothing when it holds no digits.
    static std::optional<QString> telLink(const std::optional<QString> &phone);
    static std::optional<QString> whatsAppLink(const std::optional<QString> &phone);

Q_SIGNALS:
    // A load has ended and its outcome is on screen (a dropped, outdated load does not count).
    void loadFinished();

protected:
    void onDataChanged() override;
    void changeEvent(QEvent *event) override;

private:
    S strings() const;
    bool isAr() const;

    QCoro::Task<> load(bool silent = false);
    void startLoad(bool silent = false);
    QCoro::Task<> openFilters();
    void clearFilters();
    void add();
    void edit(const Patient &patient);
    void openPatient(const Patient &patient);
    QCoro::Task<> deletePatient(Patient patient);
    void openTel(const std::optional<QString> &phone);
    void openWhatsApp(const std::optional<QString> &phone);
    void launch(const QString &url);

    struct ActiveChip
    {
        QString label;
        QString objectName;
        void (*clear)(PatientFilters &);
    };
    QList<ActiveChip> activeChips(const S &s) const;
    QString sortLabel(const S &s, QStringView key) const;
    QString treatmentLabel(const S &s, qint64 id) const;
    QString genderLabel(const S &s, QStringView gender) const;

    void retranslate();
    void rebuildChips();
    void rebuildCards();
    void refreshStatus();
    void refreshFilterButton();
    void applyWidth();
    struct CardIcons
    {
        QIcon whatsApp;
        QIcon call;
        QIcon more;
    };
    QWidget *makeCard(const Patient &patient, const S &s, const CardIcons &icons, QWidget *list);
    QWidget *newList();

    PatientFilters m_filters;
    QList<Patient> m_patients;
    bool m_loading = true;
    std::optional<ApiException> m_error;
    quint64 m_loadSerial = 0;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    PageToolbar *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    OutlineBtn *m_filterButton = nullptr;
    QWidget *m_refreshButton = nullptr;
    QWidget *m_chipRow = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    LoadStatus *m_status = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
};
