#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "data/page_load.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class HttpClient;
class LoadStatus;
class PatientFileContext;
class SessionView;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace PatientFileParts {
class TabBar;
}

// The page of one patient ("/patients/:id"): the name in the header with the edit and delete
// actions, and five tabs (treatments, appointments, billing, lab, medical history). It loads the
// patient's record once and hands it to the treatments and appointments tabs; the other sections
// load their own data. A tab's page is built the first time the tab is opened. Every successful write elsewhere reloads it silently, and the tab pages
// keep their state; a reload a tab asks for shows the spinner and builds the pages afresh. The
// selected tab stays in both cases.
class PatientFileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientFileScreen)

public:
    enum Tab { Treatments, Appointments, Billing, Lab, Medical, TabCount };

    explicit PatientFileScreen(qint64 patientId, QWidget *parent = nullptr);
    ~PatientFileScreen() override;

    qint64 patientId() const { return m_patientId; }
    // The record of the last successful load: the patient's fields with its "treatments" and
    // "appointments" lists.
    const std::optional<QJsonObject> &patient() const { return m_patient; }
    bool isLoading() const { return m_load.isLoading(); }
    const std::optional<ApiException> &lastError() const { return m_load.error(); }

    int currentTab() const;
    void setCurrentTab(int index);
    // The page of a tab while the tabs are shown and that tab has been opened, else null.
    QWidget *tabPage(int index) const;

    // The reload a tab asks for after a change of its own: with the spinner, pages built afresh.
    void reload();
    // The session's language.
    S strings() const;

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();
    // A load has replaced the record while the tab pages stayed (a silent reload).
    void patientChanged();

private:
    QCoro::Task<> load(bool silent = false);
    QCoro::Task<> deletePatient();
    void editPatient();
    void openMenu();
    void leave();

    void buildHeader();
    void buildTabPages();
    void openTabPage(int index);
    void dropTabPages();
    void refreshBody();
    void retranslate();

    qint64 m_patientId = 0;
    std::optional<QJsonObject> m_patient;
    // What the treatments and appointments tabs see of this file.
    PatientFileContext *m_context = nullptr;
    PageLoad m_load{"patient file load", [this](bool silent) { return load(silent); }};

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QWidget *m_header = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_more = nullptr;
    PatientFileParts::TabBar *m_tabBar = nullptr;
    LoadStatus *m_status = nullptr;
    QStackedWidget *m_pages = nullptr;
    // The page in each tab's slot, once that tab has been opened.
    std::array<QPointer<QWidget>, TabCount> m_tabPages;
};
