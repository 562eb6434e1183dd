#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "core/models/patient.h"
#include "data/page_load.h"
#include "data/server_reads.h"
#include "features/common/list_page.h"
#include "features/patients/patient_card.h"
#include "features/patients/patient_filters.h"

#include <QCoroTask>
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
class QVBoxLayout;
class RecycledList;

// The patients page ("/patients"): the clinic's patients as cards, searched on Enter, narrowed by
// gender, treatment type and date, ordered by one of five keys. A card opens the patient file,
// calls the patient, opens a WhatsApp chat, or leads to the edit form and the deletion.
//
// Every successful write elsewhere reloads it silently. Loads may overlap (a search while a
// reload runs); only the one started last is applied, so the rows always match the search box
// and the chips.
class PatientsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientsScreen)

public:
    explicit PatientsScreen(QWidget *parent = nullptr);
    ~PatientsScreen() override;

    const QList<Patient> &patients() const { return m_patients; }
    const PatientFilters &filters() const { return m_filters; }
    bool isLoading() const { return m_load.isLoading(); }

    // The link a card's buttons open for a stored phone, or nothing when it holds no digits.
    static std::optional<QString> telLink(const std::optional<QString> &phone);
    static std::optional<QString> whatsAppLink(const std::optional<QString> &phone);

Q_SIGNALS:
    // A load has ended and its outcome is on screen (a dropped, outdated load does not count).
    void loadFinished();

protected:
    void changeEvent(QEvent *event) override;

private:
    S strings() const;
    bool isAr() const;
    QList<LookupItem> treatmentTypes() const;

    void buildToolbar(QWidget *body, QVBoxLayout *column);
    void buildList(QWidget *body, QVBoxLayout *column);

    QCoro::Task<> load(bool silent = false);
    void showLoaded(Fetched<QList<Patient>> loaded);
    QCoro::Task<> openFilters();
    void clearFilters();
    void add();
    void edit(const Patient &patient);
    void openPatient(const Patient &patient);
    QCoro::Task<> deletePatient(Patient patient);

    void retranslate();
    void rebuildChips();
    void rebuildCards();
    void refreshStatus();
    void refreshFilterButton();
    void applyWidth();
    PatientCard::Actions cardActions();

    PatientFilters m_filters;
    QList<Patient> m_patients;
    PageLoad m_load{"patients load", [this](bool silent) { return load(silent); }};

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
    RecycledList *m_list = nullptr;
    PatientCard::Icons m_cardIcons;
    DesktopWidthWatcher *m_watcher = nullptr;
};
