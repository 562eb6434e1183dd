#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "features/patients/patient_appointments_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <vector>

class DesktopClamp;
class DesktopWidthWatcher;
class FlowLayout;
class LoadStatus;
class OutlineBtn;
class PageToolbar;
class PatientFileContext;
class SessionView;
class RecycledList;
class QVBoxLayout;

// The patient file's appointments tab: the patient's appointments from the record the file
// loaded, grouped by day, narrowed by treatment type and day and ordered by date and time on the
// client, with the active filters as removable chips. It leads to the appointment form to add or
// edit one, deletes one itself, and asks the file to reload after each of these.
class PatientAppointmentsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientAppointmentsTab)

public:
    explicit PatientAppointmentsTab(PatientFileContext *file, QWidget *parent = nullptr);
    ~PatientAppointmentsTab() override;

    const PatientAppointmentFilters &filters() const { return m_filters; }
    void setFilters(const PatientAppointmentFilters &filters);
    // The groups on show: (stored date text, appointments), after the filters.
    const QList<PatientAppointments::Group> &groups() const { return m_groups; }

    // The heading of a group: its date text read as a day (today when it does not read), as
    // "Mon, Jan 5, 2026" in English and in the Arabic form of the same in Arabic.
    static QString headingFor(const QString &dateText, bool isAr, QDate today);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    S strings() const;
    QCoro::Task<> openFilters();
    void add();
    void edit(const Appointment &appointment);
    QCoro::Task<> remove(Appointment appointment);
    void reloadFile();

    void rebuild();
    void rebuildChips();
    void rebuildList();
    void retranslate();
    void buildList();
    void applyWidth();
    void bindRow(QWidget *row, int index);
    int rowHeight(int index, int width);
    void openMenu(const Appointment &appointment, class QToolButton *button);
    void changeFilters(PatientAppointmentFilters filters);

    QPointer<PatientFileContext> m_file;
    QPointer<SessionView> m_session;
    PatientAppointmentFilters m_filters;
    QList<Appointment> m_appointments;
    QList<PatientAppointments::Group> m_groups;

    PageToolbar *m_toolbar = nullptr;
    OutlineBtn *m_filterButton = nullptr;
    QWidget *m_chipRow = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    DesktopClamp *m_header = nullptr;
    LoadStatus *m_status = nullptr;
    // The days' headings and the cards are the rows of one recycled list.
    struct Row
    {
        bool card = false;
        int group = 0;
        int item = -1; // in the group, for a card
    };
    std::vector<Row> m_rows;
    QHash<QString, int> m_heights;
    RecycledList *m_list = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    QMargins m_margins;
};
