#pragma once

#include "core/l10n/app_strings.h"
#include "features/appointments/appointment_form_state.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppField;
class AppForm;
class ChoiceField;
class GoldButton;
class HttpClient;
class SessionView;
class QLabel;

// The form that books an appointment ("/appointments/new", with the patient, date and time its
// query gives) or moves one ("/appointments/:id/edit", with the appointment the list handed
// over): the patient, a treatment type offered by the patient's age, the date and time, which must
// lie in the future, and optional notes. A successful save goes to "/appointments".
class AppointmentFormScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentFormScreen)

public:
    explicit AppointmentFormScreen(AppointmentFormArgs args, QWidget *parent = nullptr);
    ~AppointmentFormScreen() override;

    const AppointmentFormState &state() const { return m_state; }
    bool isEdit() const { return m_args.id.has_value(); }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // The patients load has ended (also when it failed).
    void patientsLoaded();
    // A save has ended without leaving the page (it failed or was refused).
    void saveFailed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    S strings() const;
    bool isAr() const;
    QList<LookupItem> treatmentTypes() const;

    QCoro::Task<> loadPatients();
    QCoro::Task<> loadChosenPatient();
    QCoro::Task<> save();
    QCoro::Task<> pickStartDate();
    QCoro::Task<> pickStartTime();
    // To the appointments page; after a save, on the day of the booking.
    void leave(std::optional<QDate> bookedDay = std::nullopt);
    void setBusy(bool busy);

    void buildFields(QWidget *column);
    void buildChoices(QWidget *column);
    void buildMoment(QWidget *column);
    void retranslate();
    void refreshPatients();
    void refreshTypes();
    void refreshMoment();

    AppointmentFormArgs m_args;
    AppointmentFormState m_state;
    bool m_busy = false;

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    AppForm *m_form = nullptr;
    ChoiceField *m_patient = nullptr;
    ChoiceField *m_type = nullptr;
    AppField *m_date = nullptr;
    AppField *m_time = nullptr;
    AppField *m_notes = nullptr;
    GoldButton *m_save = nullptr;
};
